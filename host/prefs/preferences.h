// The Preferences command: a fresh sheet with the personal info, keyboard
// mapping and nodelist pages, run modally; the keyboard focus goes back to
// where it was when the sheet closes. Each page saves or restores its own
// state on OK and Cancel; the sheet's result is not used.
#pragma once

#include <memory>

class QWidget;

namespace korvina {
class NodelistCompiler;
class PluginHost;
}  // namespace korvina

namespace korvina::prefs {

class CPropertySheet;

// The sheet "Preferences" with its three pages, not yet shown.
std::unique_ptr<CPropertySheet> BuildPreferencesSheet(QWidget* parent, PluginHost& host,
                                                      NodelistCompiler& compiler);

void RunPreferencesCommand(QWidget* parent, PluginHost& host, NodelistCompiler& compiler);

}  // namespace korvina::prefs

// The texts of the preferences and the Plugin Manager, and the conversions
// between the host's 8-bit strings and the toolkit's.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/qt/ui.h"

namespace korvina::prefs {

// The caption of the host's own message boxes.
inline constexpr char kHostTitle[] = "Korvina";

// String table of the dialogs.
inline constexpr char kTextSelectPlugin[] = "Select some plugin to have description";  // 61204
inline constexpr char kTextNoDescription[] =
    "This DLL have no description and probably it isn't our plugin";  // 61205
inline constexpr char kTextNoTosserSource[] =
    "No crashmail or husky configuration is loaded. Add crashmailcfg.dll or fidoconfig.dll "
    "in System -> Plugin manager, and choose its file with Config.";
inline constexpr char kTextTosserUnreadable[] = "The tosser configuration could not be read:";
inline constexpr char kTextAkaLimit[] =
    "You can have only 16 aka in this version. \n"
    "If you want more just write to the author and tell:  why? :)";  // 61207

// Settings values, AKAs and plug-in descriptions are in the ANSI code page.
using platform::FromAnsi;
using platform::ToAnsi;

// File names and paths keep the bytes the file system gave them.
QString FromFileName(std::string_view name);
std::string ToFileName(const QString& name);

}  // namespace korvina::prefs

/*
 * Assembles the preferences sheet and runs it for one command, then destroys it before the focus
 * returns to its old widget.
 */
#include "host/prefs/preferences.h"

#include <QApplication>
#include <QPointer>

#include "host/prefs/kbmap_page.h"
#include "host/prefs/name_page.h"
#include "host/prefs/nodelist_page.h"
#include "host/prefs/property_sheet.h"

namespace korvina::prefs {

std::unique_ptr<CPropertySheet> BuildPreferencesSheet(QWidget* parent, PluginHost& host,
                                                      NodelistCompiler& compiler) {
    auto sheet = std::make_unique<CPropertySheet>("Preferences", parent);
    sheet->AddPage(new CNamePage(host));
    sheet->AddPage(new CKbMapPage(ActiveKeyMap()));
    sheet->AddPage(new CNodelistPage(compiler));
    return sheet;
}

void RunPreferencesCommand(QWidget* parent, PluginHost& host, NodelistCompiler& compiler) {
    // Taken before the sheet opens and moves the focus. A QPointer goes null if the widget dies
    // meanwhile, so the check below skips it.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    {
        const std::unique_ptr<CPropertySheet> sheet = BuildPreferencesSheet(parent, host, compiler);
        sheet->DoModal();
    }
    if (focus)
        focus->setFocus();
}

}  // namespace korvina::prefs

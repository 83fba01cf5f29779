#include "host/prefs/kbmap_page.h"

#include <QLabel>

#include "host/prefs/hotkey_ctrl.h"
#include "platform/qt/ui.h"

namespace korvina::prefs {

namespace {

struct HotKeyField {
    const char* id;
    const char* label;
    int column;
    int row;
};

constexpr HotKeyField kFields[] = {
    {"1017", "Move prev", 0, 0}, {"1018", "Move next", 0, 1},  {"1019", "Move first", 0, 2},
    {"1020", "Move last", 1, 0}, {"1021", "Enter echo", 1, 1}, {"1022", "Leave echo", 1, 2},
};

}  // namespace

CKbMapPage::CKbMapPage() : CPropertyPage(141, "Keyboard mapping") {
    const platform::DialogUnits du;
    setMinimumSize(du.Size(204, 55));
    for (const HotKeyField& field : kFields) {
        const int x = 7 + field.column * 100;
        const int y = 7 + field.row * 16;
        auto* label = new QLabel(field.label, this);
        platform::PlaceInDialogUnits(label, du, x, y + 2, 40, 8);
        auto* edit = new CHotKeyCtrl(this);
        edit->setObjectName(field.id);
        platform::PlaceInDialogUnits(edit, du, x + 42, y, 50, 12);
    }
}

}  // namespace korvina::prefs

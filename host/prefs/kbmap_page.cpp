/*
 * Edits a copy of the key mapping in six fields and puts it in force on OK. The fields themselves
 * are the working copy: ShowMap fills them from a mapping, typed keys pass through Accepts, and
 * OnOK gathers them into a new mapping. Until then the mapping in force is untouched.
 */
#include "host/prefs/kbmap_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "host/prefs/hotkey_ctrl.h"
#include "host/prefs/texts.h"
#include "platform/messagebox.h"

namespace korvina::prefs {

CKbMapPage::CKbMapPage(KeyMap& inForce)
    : CPropertyPage("keyboardMapping", "Keyboard mapping"), inForce_(inForce) {
    auto* grid = new QGridLayout(this);
    // Two columns of three, as the actions pair up: moves on the left,
    // first and last and the echo on the right.
    int index = 0;
    for (const KeyActionInfo& info : KeyActions()) {
        // A column here is a label with its field, so it takes two grid columns: index 4 gives
        // column 2 and row 1, with the field in column 3.
        const int column = (index / 3) * 2;
        const int row = index % 3;
        auto* field = new CHotKeyCtrl(this);
        field->setObjectName(QString::fromLatin1(info.settingKey));
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance("Ctrl+Shift+PgDown"));
        const KeyAction action = info.action;
        field->SetCheck(
            [this, action](std::optional<QKeyCombination> key) { return Accepts(action, key); });
        auto* label = new QLabel(QString::fromLatin1(info.label), this);
        label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
        // Stored by position in KeyActions() but read elsewhere by the action's number, so the
        // table must keep the order of the enum.
        fields_[static_cast<size_t>(index)] = field;
        ++index;
    }
    auto* note = new QLabel(
        "Click a field and press the new key; Backspace leaves the action without a key.", this);
    note->setWordWrap(true);
    auto* defaults = new QPushButton("&Default keys", this);
    defaults->setObjectName("defaults");
    defaults->setAutoDefault(false);
    grid->addWidget(note, 3, 0, 1, 3);
    grid->addWidget(defaults, 3, 3, Qt::AlignRight);
    grid->setRowStretch(4, 1);
    // This only refills the fields; the default keys take effect on OK like typed ones.
    connect(defaults, &QPushButton::clicked, this, [this] { ShowMap(KeyMap()); });
}

// SetHotKey does not ask the check. That matters here, because a field may for a moment get a key
// that another field still holds until its own turn comes.
void CKbMapPage::ShowMap(const KeyMap& map) {
    for (const KeyActionInfo& info : KeyActions())
        fields_[static_cast<size_t>(info.action)]->SetHotKey(map.Key(info.action));
}

void CKbMapPage::OnInitDialog() {
    ShowMap(inForce_);
}

bool CKbMapPage::Accepts(KeyAction action, std::optional<QKeyCombination> key) {
    // Several actions may be without a key at once, so none is never a clash.
    if (!key)
        return true;
    for (const KeyActionInfo& info : KeyActions()) {
        if (info.action == action || fields_[static_cast<size_t>(info.action)]->HotKey() != key)
            continue;
        const std::string text = KeyText(key).toStdString() + " is already the key of \"" +
                                 info.label + "\".\n\nGive \"" + info.label +
                                 "\" another key first.";
        platform::MessageBox(window(), ToAnsi(QString::fromStdString(text)), kHostTitle,
                             platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    return true;
}

void CKbMapPage::OnOK() {
    KeyMap map;
    for (const KeyActionInfo& info : KeyActions())
        map.SetKey(info.action, fields_[static_cast<size_t>(info.action)]->HotKey());
    inForce_ = map;
    inForce_.Save();
}

}  // namespace korvina::prefs

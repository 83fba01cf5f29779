#include "host/prefs/name_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/messagebox.h"
#include "platform/qt/ui.h"

namespace korvina::prefs {

CNamePage::CNamePage(PluginHost& host) : CPropertyPage(142, "Personal Info"), host_(host) {
    const platform::DialogUnits du;
    setMinimumSize(du.Size(204, 55));

    auto* nameLabel = new QLabel("Name", this);
    platform::PlaceInDialogUnits(nameLabel, du, 7, 10, 26, 8);
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("1013");
    platform::PlaceInDialogUnits(nameEdit_, du, 36, 8, 160, 12);

    auto* akaLabel = new QLabel("  AKA", this);
    platform::PlaceInDialogUnits(akaLabel, du, 7, 30, 26, 8);
    akas_ = new QComboBox(this);
    akas_->setObjectName("1016");
    akas_->setEditable(true);
    // The list is kept sorted by the page itself; the box must neither add
    // what is typed on Enter nor complete it into another AKA.
    akas_->setInsertPolicy(QComboBox::NoInsert);
    akas_->setCompleter(nullptr);
    akas_->setMaxVisibleItems(kMaxAkas);
    platform::PlaceInDialogUnits(akas_, du, 36, 28, 100, 12);

    auto* add = new QPushButton("Add", this);
    add->setObjectName("1018");
    platform::PlaceInDialogUnits(add, du, 142, 27, 25, 14);
    auto* del = new QPushButton("Del", this);
    del->setObjectName("1019");
    platform::PlaceInDialogUnits(del, du, 171, 27, 25, 14);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
}

void CNamePage::UpdateData(bool save) {
    if (save) {
        // A value that does not decode in the ANSI code page is shown with
        // replacement characters. While the user leaves it as shown it keeps
        // its own bytes: converting the shown text back would write the
        // replacement characters over the user's data, and Del would never
        // find the AKA the user picked from the list.
        const QString name = nameEdit_->text();
        if (name != FromAnsi(name_))
            name_ = ToAnsi(name);
        const QString aka = akas_->currentText();
        const int picked = akas_->currentIndex();
        if (picked >= 0 && aka == akas_->itemText(picked)) {
            aka_ = ItemText(*akas_, picked);
        } else if (aka != FromAnsi(aka_)) {
            aka_ = ToAnsi(aka);
        }
    } else {
        nameEdit_->setText(FromAnsi(name_));
        akas_->setEditText(FromAnsi(aka_));
    }
}

void CNamePage::OnInitDialog() {
    name_ = host_.UserName();
    akas_->clear();
    for (const std::string& aka : host_.Akas())
        AddSorted(*akas_, aka, TextKind::Ansi);
    aka_.clear();
    UpdateData(false);
}

void CNamePage::OnAdd() {
    if (akas_->count() >= kMaxAkas) {
        platform::MessageBox(window(), kTextAkaLimit, kHostTitle, platform::MB_OK);
        return;
    }
    UpdateData(true);
    if (FindExact(*akas_, aka_) < 0) {
        AddSorted(*akas_, aka_, TextKind::Ansi);
        // Adding to an empty box makes the new item current, which would
        // replace the typed text with the item's.
        UpdateData(false);
    }
}

void CNamePage::OnDel() {
    UpdateData(true);
    const int row = FindExact(*akas_, aka_);
    if (row >= 0) {
        akas_->removeItem(row);
        if (akas_->count() == 0)
            aka_.clear();
    }
    UpdateData(false);
}

void CNamePage::OnOK() {
    UpdateData(true);
    host_.UserName() = name_;
    std::vector<std::pair<std::string, std::string>> entries = {{"name", name_}};
    std::vector<std::string>& akas = host_.Akas();
    akas.clear();
    for (int position = 1; position <= kMaxAkas; ++position) {
        char key[16];
        std::snprintf(key, sizeof key, "aka%d", position);
        if (position <= akas_->count()) {
            akas.push_back(ItemText(*akas_, position - 1));
            entries.emplace_back(key, akas.back());
        } else {
            entries.emplace_back(key, "none");
        }
    }
    // One replacement of the file for the whole page, not one for each key.
    WriteSettings(entries);
}

}  // namespace korvina::prefs

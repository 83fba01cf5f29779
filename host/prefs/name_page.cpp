/*
 * Edits the user's name and AKA list in the page's controls and hands both to the host on OK.
 * OnInitDialog fills the controls from the host; adding, deleting and importing change the
 * controls alone, and OnOK copies them into the host's data and the settings file. AKAs are
 * compared and stored in their 8-bit form, which ItemText gives back for a listed item, while the
 * box shows decoded text.
 */
#include "host/prefs/name_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/prefs/ftn_address.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "host/prefs/tosser_import.h"
#include "platform/messagebox.h"

namespace korvina::prefs {

CNamePage::CNamePage(PluginHost& host)
    : CPropertyPage("personalInfo", "Personal Info"), host_(host) {
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("name");

    akas_ = new QComboBox(this);
    akas_->setObjectName("akas");
    akas_->setEditable(true);
    // The list is kept sorted by the page itself; the box must neither add
    // what is typed on Enter nor complete it into another AKA.
    akas_->setInsertPolicy(QComboBox::NoInsert);
    akas_->setCompleter(nullptr);
    akas_->setMaxVisibleItems(kMaxAkas);
    akas_->lineEdit()->setPlaceholderText("2:5020/1234.5");
    akas_->setMinimumContentsLength(22);

    auto* add = new QPushButton("&Add", this);
    add->setObjectName("addAka");
    add->setAutoDefault(false);
    auto* del = new QPushButton("&Del", this);
    del->setObjectName("delAka");
    del->setAutoDefault(false);

    auto* akaRow = new QHBoxLayout;
    akaRow->addWidget(akas_, 1);
    akaRow->addWidget(add);
    akaRow->addWidget(del);
    auto* form = new QFormLayout(this);
    form->addRow("&Name", nameEdit_);
    auto* akaLabel = new QLabel("A&KA", this);
    akaLabel->setBuddy(akas_);
    form->addRow(akaLabel, akaRow);

    auto* import = new QPushButton("&Import from the tosser configuration", this);
    import->setObjectName("import");
    import->setAutoDefault(false);
    form->addRow(QString(), import);

    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
}

std::string CNamePage::Name() const {
    const QString shown = nameEdit_->text();
    // Comparing the decoded form tells whether the user changed the name. If not, the bytes as
    // loaded are returned, since encoding the shown text again could lose some of them.
    return shown == FromAnsi(loadedName_) ? loadedName_ : ToAnsi(shown);
}

std::string CNamePage::TypedAka() const {
    const QString typed = akas_->currentText();
    const int picked = akas_->currentIndex();
    // The current index can still point to an item after the user has typed over its text, so the
    // index counts only while both texts agree. Otherwise the typed text is used, without blanks
    // around it: " 2:5020/1 " becomes "2:5020/1".
    if (picked >= 0 && typed == akas_->itemText(picked))
        return ItemText(*akas_, picked);
    return ToAnsi(typed.trimmed());
}

void CNamePage::OnInitDialog() {
    loadedName_ = host_.UserName();
    nameEdit_->setText(FromAnsi(loadedName_));
    akas_->clear();
    for (const std::string& aka : host_.Akas())
        AddSorted(*akas_, aka, TextKind::Ansi);
    // Filling the list can leave an item's text in the edit line; the page starts with that line
    // empty.
    akas_->setEditText(QString());
}

void CNamePage::OnAdd() {
    // The limit is tested before the duplicate, so with sixteen AKAs listed even a listed one
    // brings this message.
    if (akas_->count() >= kMaxAkas) {
        platform::MessageBox(window(), kTextAkaLimit, kHostTitle, platform::MB_OK);
        return;
    }
    const std::string aka = TypedAka();
    // An AKA already listed is passed over without a message.
    if (FindExact(*akas_, aka) >= 0)
        return;
    if (!IsFtnAddress(aka)) {
        const std::string text = "\"" + aka + "\" is not an FTN address.\n\n" + kTextAkaFormat;
        platform::MessageBox(window(), text, kHostTitle,
                             platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    const QString typed = akas_->currentText();
    AddSorted(*akas_, aka, TextKind::Ansi);
    // Adding to an empty box makes the new item current, which would
    // replace the typed text with the item's.
    akas_->setEditText(typed);
}

void CNamePage::OnDel() {
    const int row = FindExact(*akas_, TypedAka());
    if (row < 0)
        return;
    akas_->removeItem(row);
    // Removing the current item makes the box move on to a neighbour and show it. Clearing the
    // index and the text keeps a second press of Del from removing that one too.
    akas_->setCurrentIndex(-1);
    akas_->setEditText(QString());
}

void CNamePage::OnImport() {
    const TosserIdentity found = ReadTosserIdentity(host_);
    if (!found.sourceLoaded) {
        platform::MessageBox(window(), kTextNoTosserSource, kHostTitle, platform::MB_OK);
        return;
    }
    // Sources are loaded but none of their files could be read, so the message names the files
    // that failed.
    if (found.files.empty()) {
        std::string text = kTextTosserUnreadable;
        for (const std::string& file : found.unreadable)
            text += "\n" + file;
        platform::MessageBox(window(), text.c_str(), kHostTitle, platform::MB_OK);
        return;
    }
    // A configuration without a name leaves the one on the page.
    if (!found.name.empty())
        nameEdit_->setText(FromAnsi(found.name));
    const QString typed = akas_->currentText();
    bool full = false;
    for (const std::string& address : found.addresses) {
        // Duplicates are skipped before the limit is tested, so the limit message comes only when
        // a new address had to be left out. With 15 listed, one duplicate and one new address fit
        // without it.
        if (FindExact(*akas_, address) >= 0)
            continue;
        if (akas_->count() >= kMaxAkas) {
            full = true;
            break;
        }
        AddSorted(*akas_, address, TextKind::Ansi);
    }
    // Adding to an empty box makes the new item current; what the user
    // typed stays.
    akas_->setEditText(typed);
    if (full)
        platform::MessageBox(window(), kTextAkaLimit, kHostTitle, platform::MB_OK);
}

void CNamePage::OnOK() {
    const std::string name = Name();
    host_.UserName() = name;
    std::vector<std::pair<std::string, std::string>> entries = {{"name", name}};
    std::vector<std::string>& akas = host_.Akas();
    akas.clear();
    // All sixteen keys are written each time. With three AKAs, aka4 to aka16 become "none", so
    // entries of an earlier, longer list do not come back.
    for (int position = 1; position <= kMaxAkas; ++position) {
        char key[16];
        std::snprintf(key, sizeof key, "aka%d", position);
        if (position <= akas_->count()) {
            // Keys count from 1 and rows from 0, so aka1 comes from row 0.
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

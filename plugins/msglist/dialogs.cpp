/*
 * Asks the user what to search messages for, and looks up nodes by address or sysop name in a
 * nodelist listing. The search dialog fills its widgets from the last query, AskSearch runs it
 * modally, and Query turns the widgets back into a new query. The node dialog loads its listing
 * while it is being built, so each Find uses that one listing without loading it again. Find needs
 * both the widgets and the load result, which is why the constructor looks up a start text last.
 */
#include "plugins/msglist/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::msglist {

SearchDialog::SearchDialog(QWidget* parent, const SearchQuery& last, bool inArea)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Search messages"));
    setObjectName(QStringLiteral("searchDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    text_ = new QLineEdit(last.text, this);
    text_->setObjectName(QStringLiteral("searchText"));
    form->addRow(QStringLiteral("&Find:"), text_);
    layout->addLayout(form);

    auto* where = new QGroupBox(QStringLiteral("Look in"), this);
    auto* whereLayout = new QHBoxLayout(where);
    // The order of both arrays is the order of the bits in SearchQuery::fields. A last query with
    // fields 5 (bits 0 and 2) ticks From and Subject. Query counts the same way, so moving an
    // entry changes what its bit means.
    static const char* const kFieldNames[] = {"F&rom", "&To", "&Subject", "Te&xt"};
    static const char* const kFieldObjects[] = {"searchFrom", "searchTo", "searchSubject",
                                                "searchBody"};
    for (int i = 0; i < 4; ++i) {
        fields_[i] = new QCheckBox(QString::fromLatin1(kFieldNames[i]), where);
        fields_[i]->setObjectName(QString::fromLatin1(kFieldObjects[i]));
        fields_[i]->setChecked((last.fields & (1u << i)) != 0);
        whereLayout->addWidget(fields_[i]);
    }
    layout->addWidget(where);

    auto* scope = new QGroupBox(QStringLiteral("Areas"), this);
    auto* scopeLayout = new QHBoxLayout(scope);
    thisArea_ = new QRadioButton(QStringLiteral("This &area"), scope);
    thisArea_->setObjectName(QStringLiteral("searchThisArea"));
    everyArea_ = new QRadioButton(QStringLiteral("&Every area"), scope);
    everyArea_->setObjectName(QStringLiteral("searchEveryArea"));
    // Without a current area "Every area" is ticked even when the last query was for one area, so
    // the disabled button is not the selected one.
    thisArea_->setEnabled(inArea);
    (inArea && !last.everyArea ? thisArea_ : everyArea_)->setChecked(true);
    scopeLayout->addWidget(thisArea_);
    scopeLayout->addWidget(everyArea_);
    layout->addWidget(scope);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Search"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SearchQuery SearchDialog::Query() const {
    SearchQuery q;
    q.text = text_->text();
    // Cleared first so that only ticked boxes count, whatever a new SearchQuery starts with. To
    // and Text ticked give 2 | 8 = 10.
    q.fields = 0;
    for (int i = 0; i < 4; ++i)
        if (fields_[i]->isChecked())
            q.fields |= 1u << i;
    q.everyArea = everyArea_->isChecked();
    return q;
}

std::optional<SearchQuery> AskSearch(QWidget* parent, const SearchQuery& last, bool inArea) {
    SearchDialog dialog(parent, last, inArea);
    if (platform::ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    SearchQuery q = dialog.Query();
    // Accepting with no text or no ticked field counts as a cancel, so the caller gets only
    // queries with something to look for and somewhere to look.
    if (q.text.isEmpty() || q.fields == 0)
        return std::nullopt;
    return q;
}

NodeLookupDialog::NodeLookupDialog(QWidget* parent, const std::string& listingPath,
                                   const QString& start)
    : QDialog(parent), path_(listingPath) {
    setWindowTitle(QStringLiteral("Node look-up"));
    setObjectName(QStringLiteral("nodeLookupDialog"));
    resize(760, 360);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("&Address or sysop name:"), this));
    query_ = new QLineEdit(start, this);
    query_->setObjectName(QStringLiteral("nodeQuery"));
    row->addWidget(query_, 1);
    auto* find = new QPushButton(QStringLiteral("&Find"), this);
    find->setObjectName(QStringLiteral("nodeFind"));
    find->setDefault(true);
    row->addWidget(find);
    layout->addLayout(row);
    results_ = new QTreeWidget(this);
    results_->setObjectName(QStringLiteral("nodeResults"));
    results_->setRootIsDecorated(false);
    results_->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("System"),
                               QStringLiteral("Place"), QStringLiteral("Sysop"),
                               QStringLiteral("Phone"), QStringLiteral("Flags")});
    layout->addWidget(results_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("nodeStatus"));
    // The status can show a file path; plain text keeps Qt from reading it as markup.
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(find, &QPushButton::clicked, this, &NodeLookupDialog::Find);
    connect(query_, &QLineEdit::returnPressed, this, &NodeLookupDialog::Find);

    // Loaded after the widgets exist, because the outcome goes into status_. After a failure the
    // dialog still opens, but Find only clears the results.
    loaded_ = listing_.Load(path_);
    if (!loaded_) {
        status_->setText(QStringLiteral("The nodelist listing %1 could not be read: compile the "
                                        "nodelist in System \u2192 Preferences \u2192 Nodelist.")
                             .arg(platform::FromAnsi(path_)));
    } else {
        status_->setText(QStringLiteral("%1 systems listed.").arg(listing_.size()));
    }
    // Find replaces the status text, so it comes after the count. When the load failed it returns
    // early and the error stays readable.
    if (!start.isEmpty())
        Find();
}

int NodeLookupDialog::ResultCount() const {
    return results_->topLevelItemCount();
}

void NodeLookupDialog::Find() {
    results_->clear();
    if (!loaded_)
        return;
    const std::string query = platform::ToAnsi(query_->text().trimmed());
    std::vector<const ftn::NodeEntry*> found;
    // "net/node" without a zone looks in every zone.
    std::optional<FtnAddress> address = ftn::ParseAddress(query);
    // The parser is given a zone to work with: "5020/100" is parsed as "1:5020/100", then the
    // borrowed zone is set to 0. Text that still does not parse goes on to the sysop search.
    if (!address && query.find(':') == std::string::npos && query.find('/') != std::string::npos) {
        if ((address = ftn::ParseAddress("1:" + query)))
            address->zone = 0;
    }
    if (address) {
        if (const ftn::NodeEntry* e = listing_.Find(*address))
            found.push_back(e);
    } else if (query.size() >= 2) {
        // A single character is not searched for and ends as "Nothing found."; an empty query
        // leaves the status blank.
        found = listing_.FindSysop(query);
    }
    for (const ftn::NodeEntry* e : found) {
        auto* item = new QTreeWidgetItem(results_);
        // In the order of the column headings after Address: texts[0] goes to column 1, System.
        const std::string* texts[] = {&e->system, &e->place, &e->sysop, &e->phone, &e->flags};
        item->setText(0, QString::fromStdString(ftn::FormatAddress(e->address)));
        for (int i = 0; i < 5; ++i)
            item->setText(i + 1, platform::FromAnsi(*texts[i]));
    }
    // Flags, the last column, is left out because a tree view's header stretches its last section
    // by default.
    for (int i = 0; i < 5; ++i)
        results_->resizeColumnToContents(i);
    if (found.empty())
        status_->setText(query.empty() ? QString() : QStringLiteral("Nothing found."));
    else
        status_->setText(QStringLiteral("%1 found.").arg(found.size()));
    if (QTreeWidgetItem* first = results_->topLevelItem(0))
        results_->setCurrentItem(first);
}

}  // namespace korvina::msglist

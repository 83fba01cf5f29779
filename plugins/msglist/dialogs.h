// The two dialogs of the message list: what to search for, and the node
// look-up. Both run through the platform's modal seam.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "plugins/ftninfo/node_listing.h"
#include "plugins/msglist/search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace korvina::msglist {

class SearchDialog : public QDialog {
  public:
    // `inArea`: an area is current, so "this area" can be chosen.
    SearchDialog(QWidget* parent, const SearchQuery& last, bool inArea);
    SearchQuery Query() const;

  private:
    QLineEdit* text_;
    QCheckBox* fields_[4];
    QRadioButton* thisArea_;
    QRadioButton* everyArea_;
};

// Nullopt when the user cancelled or asked for nothing.
std::optional<SearchQuery> AskSearch(QWidget* parent, const SearchQuery& last, bool inArea);

class NodeLookupDialog : public QDialog {
  public:
    // `listingPath` is read when the dialog opens; `start` is looked up at
    // once when not empty.
    NodeLookupDialog(QWidget* parent, const std::string& listingPath, const QString& start);
    void Find();
    int ResultCount() const;

  private:
    ftn::NodeListing listing_;
    bool loaded_ = false;
    std::string path_;
    QLineEdit* query_;
    QTreeWidget* results_;
    QLabel* status_;
};

}  // namespace korvina::msglist

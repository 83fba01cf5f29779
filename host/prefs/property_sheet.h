// A modal property sheet: tabs of pages with one OK and one Cancel.
//
// A page is initialised when its tab is first shown; only pages that were
// initialised hear OK or Cancel, so a page the user never opened neither
// saves nor restores anything.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QTabWidget;

namespace korvina::prefs {

class CPropertyPage : public QWidget {
  public:
    // `templateId` becomes the page's object name, so that a test finds the
    // page, and then its controls by their ids, however the tabs are built.
    CPropertyPage(int templateId, const QString& caption);

    const QString& Caption() const { return caption_; }
    bool Initialised() const { return initialised_; }

    virtual void OnInitDialog() {}
    virtual void OnOK() {}
    virtual void OnCancel() {}

  private:
    friend class CPropertySheet;
    QString caption_;
    bool initialised_ = false;
};

// The sheet's OK and Cancel buttons are named "1" and "2", its tab widget
// "tabs".
class CPropertySheet : public QDialog {
  public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr);

    // The sheet owns the page from now on.
    void AddPage(CPropertyPage* page);
    int PageCount() const;
    CPropertyPage* Page(int index) const;
    CPropertyPage* ActivePage() const;

    // Shows the first page and runs the sheet through the modal seam.
    int DoModal();

    void accept() override;
    void reject() override;

  private:
    void Activate(int index);

    QTabWidget* tabs_;
    std::vector<CPropertyPage*> pages_;
};

}  // namespace korvina::prefs

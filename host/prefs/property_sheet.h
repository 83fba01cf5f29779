// A modal sheet of pages: a tab widget with one OK and one Cancel.
//
// A page is initialised when its tab is first shown; only pages that were
// initialised hear OK or Cancel, so a page the user never opened neither
// saves nor restores anything.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace korvina::prefs {

class CPropertyPage : public QWidget {
  public:
    // `name` becomes the page's object name.
    CPropertyPage(const char* name, const QString& caption);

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

class CPropertySheet : public QDialog {
  public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr);

    // The sheet owns the page from now on.
    void AddPage(CPropertyPage* page);
    int PageCount() const;
    CPropertyPage* Page(int index) const;
    CPropertyPage* ActivePage() const;
    QTabWidget* Tabs() const { return tabs_; }

    // Shows the first page and runs the sheet through the modal seam.
    int DoModal();

    void accept() override;
    void reject() override;

  private:
    void Activate(int index);

    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    std::vector<CPropertyPage*> pages_;
};

}  // namespace korvina::prefs

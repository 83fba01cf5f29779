/*
 * Drives a set of pages through initialising, OK and Cancel. A tab change leads to Activate, which
 * initialises the page once, and accept or reject then passes the outcome to the initialised
 * pages. The order of pages_ must match the tabs, since a tab index is used to look up the page.
 */
#include "host/prefs/property_sheet.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <string>

#include "host/core/settings.h"
#include "host/prefs/texts.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"

namespace korvina::prefs {

CPropertyPage::CPropertyPage(const char* name, const QString& caption) : caption_(caption) {
    setObjectName(QString::fromLatin1(name));
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    tabs_ = new QTabWidget(this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons_, &QDialogButtonBox::rejected, this, [this] { reject(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { Activate(index); });
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // Recorded first: adding the first tab makes it current and emits currentChanged at once, and
    // Activate must already find the page.
    pages_.push_back(page);
    tabs_->addTab(page, page->Caption());
}

int CPropertySheet::PageCount() const {
    return static_cast<int>(pages_.size());
}

CPropertyPage* CPropertySheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::ActivePage() const {
    return Page(tabs_->currentIndex());
}

void CPropertySheet::Activate(int index) {
    CPropertyPage* page = Page(index);
    if (!page || page->initialised_)
        return;
    // Set before the call, so a tab change from inside OnInitDialog cannot initialise the page
    // twice.
    page->initialised_ = true;
    page->OnInitDialog();
}

int CPropertySheet::DoModal() {
    if (PageCount() > 0) {
        tabs_->setCurrentIndex(0);
        // Selecting the current tab emits no signal, hence the direct call; it does nothing if the
        // page is already initialised.
        Activate(0);
    }
    return platform::ExecModal(*this);
}

void CPropertySheet::accept() {
    // Every page's settings go to the file in one replacement: a kill in
    // between can never leave one page's new values with another's old.
    SettingsBatch batch;
    for (CPropertyPage* page : pages_) {
        if (page->initialised_)
            page->OnOK();
    }
    // After a failure the next OK runs the same OnOK calls again, so pages must bear repeated
    // calls.
    if (!batch.Commit()) {
        // The sheet stays open with everything the user typed, to try again
        // or to cancel.
        const std::string text = SettingsWriteFailure(errno);
        platform::MessageBox(this, text, kHostTitle, platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

void CPropertySheet::reject() {
    // Escape and the window's close button also end here.
    for (CPropertyPage* page : pages_) {
        if (page->initialised_)
            page->OnCancel();
    }
    QDialog::reject();
}

}  // namespace korvina::prefs

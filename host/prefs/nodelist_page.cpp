/*
 * Collects nodelist files in a list and runs the compiler over them, then reports the outcome in a
 * label. OnAdd stores a lower-case path in a row and shows it in another form, and OnCompile reads
 * the stored paths back through ItemText. The current directory is noted in OnInitDialog and put
 * back by both OnOK and OnCancel, so OnInitDialog has to run before either.
 */
#include "host/prefs/nodelist_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "host/nodelist/nodelist_compiler.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/dospath.h"
#include "platform/qt/dialogs.h"
#include "platform/strings.h"

namespace korvina::prefs {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without this, a button in a dialog can become the one that Enter presses.
    button->setAutoDefault(false);
    return button;
}

// A path shown with its file name first, so that a narrow list still tells
// the files apart (they often share a long folder).
void ShowNameFirst(QListWidgetItem& item, const std::string& path) {
    // Only the text and the tooltip change here. The path stored in the row stays, and FindExact
    // and ItemText depend on it.
    const std::string_view folder = platform::DirectoryPart(path);
    const std::string_view name = platform::FileNamePart(path);
    item.setText(FromFileName(name) + "    " + FromFileName(folder));
    item.setToolTip(FromFileName(path));
}

}  // namespace

CNodelistPage::CNodelistPage(NodelistCompiler& compiler)
    : CPropertyPage("nodelist", "Nodelist "), compiler_(compiler) {
    files_ = new QListWidget(this);
    files_->setObjectName("files");
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    files_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    files_->setTextElideMode(Qt::ElideRight);
    files_->setMinimumWidth(files_->fontMetrics().horizontalAdvance('x') * 36);

    auto* add = MakeButton(this, "addFile", "&Add");
    auto* del = MakeButton(this, "deleteFile", "&Delete");
    auto* compile = MakeButton(this, "compile", "&Compile");

    result_ = new QLabel(this);
    result_->setObjectName("result");
    result_->setWordWrap(true);
    result_->setTextFormat(Qt::PlainText);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tree");
    tree_->setHeaderHidden(true);
    tree_->setMaximumWidth(tree_->fontMetrics().horizontalAdvance('x') * 24);

    auto* grid = new QGridLayout(this);
    grid->addWidget(files_, 0, 0, 1, 2);
    grid->addWidget(add, 1, 0);
    grid->addWidget(del, 1, 1);
    grid->addWidget(compile, 2, 0, 1, 2);
    grid->addWidget(result_, 3, 0, 1, 2);
    grid->addWidget(tree_, 0, 2, 4, 1);
    grid->setRowStretch(0, 1);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(compile, &QPushButton::clicked, this, [this] { OnCompile(); });
}

void CNodelistPage::OnInitDialog() {
    // OK and Cancel both return to this directory, whatever changed it while the sheet was open.
    savedCurrentDirectory_ = platform::CurrentDirectory();
    lastNodelistFolder_ = kDefaultNodelistFolder;
}

void CNodelistPage::OnAdd() {
    const QString chosen = platform::GetOpenFileName(
        this, "Open", FromFileName(platform::HostPath(lastNodelistFolder_)), kNodelistFilter);
    if (chosen.isEmpty())
        return;
    // Lower case makes one file chosen with different spellings the same entry, so the duplicate
    // test below finds it.
    const std::string path = platform::ToLower(ToFileName(chosen));
    if (FindExact(*files_, path) >= 0)
        return;
    // The row is sorted in by its full path first and gets its other text afterwards, so the order
    // follows the folders and not the file names shown.
    const int row = AddSorted(*files_, path, TextKind::FileName);
    ShowNameFirst(*files_->item(row), path);
    // The next Add starts in the folder of the file just added. A cancelled dialog or a duplicate
    // returns earlier and leaves the folder as it was.
    lastNodelistFolder_ = std::string(platform::DirectoryPart(path));
}

void CNodelistPage::OnDelete() {
    const int row = SelectedRow(*files_);
    // takeItem gives the item to the caller, so it must be deleted here.
    if (row >= 0)
        delete files_->takeItem(row);
}

void CNodelistPage::OnCompile() {
    result_->setText("Compiling...");
    // The compile runs inside this click, so a normal update would wait until it is over; repaint
    // draws the text at once.
    result_->repaint();
    compiler_.BeginCompile();
    // The count is read again after every file: a message box shown for a
    // file that cannot be opened runs events while the list is on screen.
    int read = 0;
    int listed = 0;
    for (int row = 0; row < files_->count(); ++row, ++listed) {
        // Only a result of 1 counts as a file read; listed counts the others too, so that the
        // message can show the difference.
        if (compiler_.CompileFile(ItemText(*files_, row)) == 1)
            ++read;
    }
    // The count is taken before the listing is written and the compile is ended, as the message
    // needs it to tell a failed write from an empty result.
    const size_t entries = compiler_.EntryCount();
    const int written = compiler_.WriteListing();
    compiler_.EndCompile();

    const std::string listing = compiler_.ListingPath();
    std::string text;
    // Nothing written is a failure only when there were entries to write. An empty list gives
    // "Compiled 0 files: 0 entries written to" and the path.
    if (written <= 0 && entries > 0) {
        text = "The listing " + listing + " could not be written.";
    } else {
        text = "Compiled " + std::to_string(read) + (read == 1 ? " file" : " files");
        // With two of three files read and one entry, the text is "Compiled 2 files of 3: 1 entry
        // written to" and the path.
        if (read != listed)
            text += " of " + std::to_string(listed);
        text += ": " + std::to_string(written) + (written == 1 ? " entry" : " entries") +
                " written to " + listing + ".";
    }
    result_->setText(FromFileName(text));
}

void CNodelistPage::OnOK() {
    platform::SetCurrentDirectory(savedCurrentDirectory_);
}

void CNodelistPage::OnCancel() {
    platform::SetCurrentDirectory(savedCurrentDirectory_);
}

}  // namespace korvina::prefs

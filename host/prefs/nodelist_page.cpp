#include "host/prefs/nodelist_page.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "host/nodelist/nodelist_compiler.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/dospath.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"
#include "platform/strings.h"

namespace korvina::prefs {

CNodelistPage::CNodelistPage(NodelistCompiler& compiler)
    : CPropertyPage(144, "Nodelist "), compiler_(compiler) {
    const platform::DialogUnits du;
    setMinimumSize(du.Size(224, 117));

    files_ = new QListWidget(this);
    files_->setObjectName("1029");
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    files_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    platform::PlaceInDialogUnits(files_, du, 7, 7, 107, 68);

    auto* add = new QPushButton("Add", this);
    add->setObjectName("1030");
    platform::PlaceInDialogUnits(add, du, 7, 79, 50, 13);
    auto* del = new QPushButton("Delete", this);
    del->setObjectName("1031");
    platform::PlaceInDialogUnits(del, du, 64, 79, 50, 13);
    auto* compile = new QPushButton("Compile", this);
    compile->setObjectName("1033");
    platform::PlaceInDialogUnits(compile, du, 7, 98, 107, 12);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("1034");
    tree_->setHeaderHidden(true);
    platform::PlaceInDialogUnits(tree_, du, 120, 7, 97, 103);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(compile, &QPushButton::clicked, this, [this] { OnCompile(); });
}

void CNodelistPage::OnInitDialog() {
    savedCurrentDirectory_ = platform::CurrentDirectory();
    lastNodelistFolder_ = kDefaultNodelistFolder;
}

void CNodelistPage::OnAdd() {
    const QString chosen = platform::GetOpenFileName(
        this, "Open", FromFileName(platform::HostPath(lastNodelistFolder_)), kNodelistFilter);
    if (chosen.isEmpty())
        return;
    const std::string path = platform::ToLower(ToFileName(chosen));
    if (FindExact(*files_, path) >= 0)
        return;
    AddSorted(*files_, path, TextKind::FileName);
    lastNodelistFolder_ = std::string(platform::DirectoryPart(path));
}

void CNodelistPage::OnDelete() {
    const int row = SelectedRow(*files_);
    if (row >= 0)
        delete files_->takeItem(row);
}

void CNodelistPage::OnCompile() {
    compiler_.BeginCompile();
    // The count is read again after every file: a message box shown for a
    // file that cannot be opened runs events while the list is on screen.
    for (int row = 0; row < files_->count(); ++row) {
        compiler_.CompileFile(ItemText(*files_, row));
    }
    compiler_.WriteListing();
    compiler_.EndCompile();
}

void CNodelistPage::OnOK() {
    platform::SetCurrentDirectory(savedCurrentDirectory_);
}

void CNodelistPage::OnCancel() {
    platform::SetCurrentDirectory(savedCurrentDirectory_);
}

}  // namespace korvina::prefs

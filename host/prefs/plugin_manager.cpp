/*
 * Lets the user choose which plug-in libraries load and in what order, and reloads them when that
 * changed. The dialog moves names between an available and an active list; the host's records
 * supply the descriptions, load errors and Config calls. Two flags collect what happened: changed_
 * makes OnOK write the list file and return Accepted, while configured_ makes it refresh the host.
 * RunPluginManagerCommand wraps the dialog and does the reload only after Accepted, when the new
 * list is on disk.
 */
#include "host/prefs/plugin_manager.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::prefs {

namespace {

QListWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setToolTip(tip);
    return button;
}

QLabel* Heading(const QString& text, QListWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

CPluginManagerDlg::CPluginManagerDlg(PluginHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setWindowTitle("Plugin Manager");

    available_ = MakeList(this, "available");
    active_ = MakeList(this, "active");
    auto* moveAll = MakeButton(this, "addAll", ">>", "Load every library");
    auto* moveOne = MakeButton(this, "add", ">", "Load the selected library");
    auto* returnOne = MakeButton(this, "remove", "<", "Do not load the selected library");
    auto* returnAll = MakeButton(this, "removeAll", "<<", "Load no library");
    config_ = MakeButton(this, "config", "Config", "Settings of the selected plug-in");
    // Config, Up and Down act on the selected active library, and at the start there is none.
    config_->setEnabled(false);
    up_ = MakeButton(this, "up", "&Up", "Load the selected library earlier");
    down_ = MakeButton(this, "down", "&Down", "Load the selected library later");
    up_->setEnabled(false);
    down_->setEnabled(false);

    descriptionLabel_ = new QLabel(this);
    descriptionLabel_->setObjectName("description");
    descriptionLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel_->setTextFormat(Qt::PlainText);
    descriptionLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    descriptionLabel_->setMinimumHeight(descriptionLabel_->fontMetrics().lineSpacing() * 4);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* button : {moveAll, moveOne, returnOne, returnAll})
        moves->addWidget(button);
    moves->addSpacing(12);
    moves->addWidget(config_);
    moves->addStretch();
    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(up_);
    order->addWidget(down_);
    order->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(Heading("A&vailable", available_, this), 0, 0);
    grid->addWidget(Heading("Active, in load &order", active_, this), 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(active_, 1, 2);
    grid->addLayout(order, 1, 3);
    grid->addWidget(descriptionLabel_, 2, 0, 1, 4);
    grid->addWidget(buttons_, 3, 0, 1, 4);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    const QFontMetrics metrics(font());
    available_->setMinimumSize(metrics.horizontalAdvance('x') * 22, metrics.lineSpacing() * 12);
    active_->setMinimumSize(available_->minimumSize());

    connect(available_, &QListWidget::itemSelectionChanged, this,
            [this] { OnSelChangeAvailable(); });
    connect(active_, &QListWidget::itemSelectionChanged, this, [this] { OnSelChangeActive(); });
    connect(moveAll, &QPushButton::clicked, this, [this] { OnMoveAll(); });
    connect(moveOne, &QPushButton::clicked, this, [this] { OnMoveOne(); });
    connect(returnOne, &QPushButton::clicked, this, [this] { OnReturnOne(); });
    connect(returnAll, &QPushButton::clicked, this, [this] { OnReturnAll(); });
    connect(up_, &QPushButton::clicked, this, [this] { OnShift(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { OnShift(+1); });
    connect(config_, &QPushButton::clicked, this, [this] { OnConfig(); });
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons_, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

int CPluginManagerDlg::DoModal() {
    // The lists are filled before the dialog runs, and both flags are reset there, so a second
    // DoModal starts afresh.
    OnInitDialog();
    return platform::ExecModal(*this);
}

void CPluginManagerDlg::AddActive(const std::string& name) {
    // Row -1 puts the name at the end, because the order of this list is the load order. AddSorted
    // would lose it.
    const int row = InsertAt(*active_, -1, name, TextKind::FileName);
    const int index = host_.FindRecord(name);
    if (index >= 0 && !host_.Record(index).IsLoaded()) {
        QListWidgetItem* item = active_->item(row);
        // Only the shown text gets the mark. Names are read back through ItemText, so the mark
        // does not reach the list file.
        item->setText(item->text() + " (not loaded)");
        item->setForeground(QColor(0xB0, 0, 0));
    }
}

void CPluginManagerDlg::OnInitDialog() {
    const std::string dir = PluginDirectory() + '\\';
    changed_ = false;
    configured_ = false;

    // Filling the lists would otherwise run the selection handlers on half-filled lists. The
    // blockers hold until the method returns, so the description and the shift buttons are set by
    // hand at its end.
    const QSignalBlocker blockAvailable(available_);
    const QSignalBlocker blockActive(active_);
    available_->clear();
    active_->clear();
    // The active list keeps the order of the list file: it is the load order,
    // which decides which base serves an area that two of them can open and
    // which panel comes first.
    for (int i = 0; i < host_.RecordCount(); ++i) {
        const std::string& name = host_.RecordName(i);
        // The host also has records of libraries that are not in the list file, such as those
        // loaded below only to be described; they stay out of the active list. A name that has two
        // records is shown once.
        if (host_.InListNames(name) && FindExact(*active_, name) < 0)
            AddActive(name);
    }
    for (const std::string& file : platform::FindFiles(dir + "*.dll")) {
        AddSorted(*available_, file, TextKind::FileName);
    }
    // Every library on offer gets a record, so that it can be described and
    // configured before it is made active. These are loaded without Init.
    for (int row = 0; row < available_->count();) {
        // This is a copy, as the item it comes from may be deleted before the name is used for the
        // last time.
        const std::string name = ItemText(*available_, row);
        if (FindExact(*active_, name) >= 0) {
            // The next item moves into this row when one is taken out, so the row number goes up
            // only when nothing was removed.
            delete available_->takeItem(row);
        } else {
            ++row;
        }
        if (!host_.InTable(name))
            host_.LoadPlugin(name.c_str());
    }
    SetDescription(kTextSelectPlugin);
    UpdateShiftButtons();
}

int CPluginManagerDlg::DescribeSelection(const QListWidget& list) {
    // Returns the record's index, or -1 when nothing is selected or the host has no record of the
    // name. OnSelChangeActive uses it to decide about Config.
    const int row = SelectedRow(list);
    if (row < 0) {
        SetDescription(kTextSelectPlugin);
        return -1;
    }
    const int index = host_.FindRecord(ItemText(list, row));
    // A library that failed to load is dealt with first, so its functions are not asked for and
    // the user sees the reason for the failure.
    if (index >= 0 && !host_.Record(index).IsLoaded()) {
        SetDescription(LoadFailureText(host_.Record(index)));
    } else if (index >= 0 && host_.Record(index).GetDescription) {
        int kind = 0;
        const char* text = host_.Record(index).GetDescription(&kind);
        // A plug-in may return null here, which cannot be made into a string, so it becomes an
        // empty description.
        SetDescription(text ? text : "");
    } else {
        SetDescription(kTextNoDescription);
    }
    return index;
}

void CPluginManagerDlg::SetDescription(const std::string& ansiText) {
    // The plug-in's own bytes are kept beside the decoded text that the label shows.
    description_ = ansiText;
    descriptionLabel_->setText(FromAnsi(description_));
}

void CPluginManagerDlg::OnSelChangeAvailable() {
    DescribeSelection(*available_);
}

void CPluginManagerDlg::OnSelChangeActive() {
    const int index = DescribeSelection(*active_);
    // Without a selected row the button keeps its state; the methods that move libraries out of
    // this list turn it off themselves, and OnConfig tests the selection again.
    if (SelectedRow(*active_) >= 0) {
        config_->setEnabled(index >= 0 && host_.Record(index).Config != nullptr);
    }
    UpdateShiftButtons();
}

void CPluginManagerDlg::UpdateShiftButtons() {
    const int row = SelectedRow(*active_);
    // No selection gives -1, which disables both. With three rows, row 0 allows only Down and row
    // 2 only Up.
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row + 1 < active_->count());
}

void CPluginManagerDlg::MoveRow(QListWidget& from, int row, QListWidget& to) {
    // Adding, taking and clearing would each run the selection handlers while the name is in both
    // lists or in neither. As they are blocked, the caller runs the fitting handler once all its
    // moves are done.
    const QSignalBlocker blockFrom(&from);
    const QSignalBlocker blockTo(&to);
    // Copied before the item is deleted.
    const std::string name = ItemText(from, row);
    // A library that becomes active goes to the end of the load order; one that is returned goes
    // to its sorted place.
    if (&to == active_) {
        AddActive(name);
    } else {
        AddSorted(to, name, TextKind::FileName);
    }
    delete from.takeItem(row);
    from.clearSelection();
    to.clearSelection();
    UpdateShiftButtons();
}

void CPluginManagerDlg::OnShift(int step) {
    // With no selection the row is -1, and a step of +1 would give 0, a valid target. That is why
    // the row is tested as well as the target.
    const int row = SelectedRow(*active_);
    const int target = row + step;
    if (row < 0 || target < 0 || target >= active_->count())
        return;
    {
        const QSignalBlocker block(active_);
        QListWidgetItem* item = active_->takeItem(row);
        // The target counts in the list without the taken item, which is right for a step of one
        // in both directions. Moving a down in a, b, c leaves b, c, and inserting at 1 gives b, a,
        // c.
        active_->insertItem(target, item);
        active_->setCurrentRow(target, QItemSelectionModel::ClearAndSelect);
    }
    changed_ = true;
    // The handler was blocked during the move, so it is called here to set Up and Down for the new
    // row.
    OnSelChangeActive();
}

void CPluginManagerDlg::OnMoveAll() {
    changed_ = true;
    // Each move takes row 0 out, so the next library is at row 0 again. They join the active list
    // in their sorted order, after those already there.
    while (available_->count() > 0)
        MoveRow(*available_, 0, *active_);
    OnSelChangeActive();
}

void CPluginManagerDlg::OnMoveOne() {
    const int row = SelectedRow(*available_);
    if (row >= 0) {
        MoveRow(*available_, row, *active_);
        // Set only when a library was really moved, so a press without a selection does not cause
        // a reload.
        changed_ = true;
    }
    OnSelChangeActive();
}

void CPluginManagerDlg::OnReturnOne() {
    const int row = SelectedRow(*active_);
    if (row >= 0) {
        MoveRow(*active_, row, *available_);
        changed_ = true;
    }
    // MoveRow clears both selections, so after a move there is no library left for Config to act
    // on.
    if (SelectedRow(*active_) < 0)
        config_->setEnabled(false);
    OnSelChangeAvailable();
}

void CPluginManagerDlg::OnReturnAll() {
    config_->setEnabled(false);
    changed_ = true;
    // Taking row 0 until the list is empty needs no row count that changes along the way.
    while (active_->count() > 0)
        MoveRow(*active_, 0, *available_);
    OnSelChangeAvailable();
}

void CPluginManagerDlg::OnConfig() {
    const int row = SelectedRow(*active_);
    if (row < 0)
        return;
    const int index = host_.FindRecord(ItemText(*active_, row));
    // The button's state can be older than the selection, so the record and its function are
    // tested again before the call.
    if (index < 0 || !host_.Record(index).Config)
        return;
    host_.Record(index).Config();
    // Kept apart from changed_: a changed setting needs a refresh on OK, but neither a new list
    // file nor a reload.
    configured_ = true;
}

void CPluginManagerDlg::OnOK() {
    // OK can be pressed again after a failed write, so the names are gathered anew each time and
    // not added to the earlier ones.
    names_.clear();
    for (int row = 0; row < active_->count(); ++row)
        names_.push_back(ItemText(*active_, row));
    // The file is written only when the list changed. If the write fails without an error number,
    // EIO stands in, so that the message does not give "Success" as the reason.
    if (changed_ && !WritePluginList(PluginListPath(), names_)) {
        // The dialog stays as the user left it, to try again or to cancel.
        const std::string text = "The plug-in list could not be saved to " + PluginListPath() +
                                 ": " + std::strerror(errno != 0 ? errno : EIO) + ".";
        platform::MessageBox(this, text, kHostTitle, platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    if (configured_)
        host_.Refresh(KORVINA_REFRESH_ALL);
    // Accepted means here that the list changed, not just that OK was pressed. After OK with
    // nothing moved the caller sees Rejected and skips the reload.
    done(changed_ ? QDialog::Accepted : QDialog::Rejected);
}

std::string LoadFailureText(const PluginRecord& record) {
    std::string text = record.name + " could not be loaded";
    const std::string& why = record.LoadError();
    // Without a known reason the sentence ends after "could not be loaded", with no colon.
    if (!why.empty())
        text += ": " + why;
    return text;
}

std::string ListedLoadFailures(const PluginHost& host) {
    std::string text;
    for (int i = 0; i < host.RecordCount(); ++i) {
        const PluginRecord& record = host.Record(i);
        // Libraries that are not in the list file are passed over, even when they failed to load
        // for the dialog. The result is empty when every listed record is loaded.
        if (host.InListNames(record.name) && !record.IsLoaded())
            text += LoadFailureText(record) + "\n";
    }
    return text;
}

bool WritePluginList(const std::string& path, const std::vector<std::string>& names) {
    std::string contents;
    for (const std::string& name : names) {
        // One name to a line, in load order. With no names the file is replaced by an empty one.
        contents += name;
        contents += '\n';
    }
    return platform::ReplaceFileAtomically(path, contents);
}

void RunPluginManagerCommand(QWidget* parent, PluginHost& host, const PluginReloadSteps& steps) {
    // The widget may be destroyed while the dialog is open; the guarded pointer is then null and
    // the focus is left alone.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    bool accepted = false;
    {
        // The inner block destroys the dialog before the host unloads the plug-ins whose records
        // it worked with.
        CPluginManagerDlg dialog(host, parent);
        accepted = dialog.DoModal() == QDialog::Accepted;
    }
    if (!accepted) {
        if (focus)
            focus->setFocus();
        return;
    }
    // The dialog's OK has written the list the reload below reads.
    host.Unload();
    // The menu and the status bar are reset after the unload and before the load, so the reset
    // cannot remove anything the newly loaded plug-ins add to them. Each step is optional and
    // skipped when not set.
    if (steps.resetPluginMenu)
        steps.resetPluginMenu();
    if (steps.resetStatusBar)
        steps.resetStatusBar();
    host.Load(PluginDirectory().c_str());
    if (steps.relayoutFrame)
        steps.relayoutFrame();
    if (steps.clientSize) {
        // Asked only after the frame has been laid out again, since that can change the client
        // area; the host then gets the size that the new plug-ins have to fill.
        const QSize size = steps.clientSize();
        host.Size(size.width(), size.height());
    }
}

}  // namespace korvina::prefs

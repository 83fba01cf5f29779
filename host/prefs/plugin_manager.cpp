#include "host/prefs/plugin_manager.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "host/prefs/sorted_list.h"
#include "host/prefs/texts.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/ui.h"

namespace korvina::prefs {

namespace {

QListWidget* MakeList(QWidget* parent, const char* id, const platform::DialogUnits& du, int x) {
    auto* list = new QListWidget(parent);
    list->setObjectName(id);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    platform::PlaceInDialogUnits(list, du, x, 5, 75, 140);
    return list;
}

QPushButton* MakeButton(QWidget* parent, const char* id, const char* text,
                        const platform::DialogUnits& du, int x, int y, int w, int h) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(id);
    button->setAutoDefault(false);
    platform::PlaceInDialogUnits(button, du, x, y, w, h);
    return button;
}

}  // namespace

CPluginManagerDlg::CPluginManagerDlg(PluginHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setObjectName("133");
    setWindowTitle("Plugin Manager");
    const platform::DialogUnits du;
    setFixedSize(du.Size(224, 210));

    available_ = MakeList(this, "1001", du, 10);
    active_ = MakeList(this, "1002", du, 135);
    auto* moveAll = MakeButton(this, "1003", ">>", du, 90, 10, 40, 15);
    auto* moveOne = MakeButton(this, "1004", ">", du, 90, 30, 40, 15);
    auto* returnOne = MakeButton(this, "1005", "<", du, 90, 65, 40, 15);
    auto* returnAll = MakeButton(this, "1006", "<<", du, 90, 85, 40, 15);
    config_ = MakeButton(this, "1008", "Config", du, 90, 125, 40, 15);
    config_->setEnabled(false);

    descriptionLabel_ = new QLabel(this);
    descriptionLabel_->setObjectName("1007");
    descriptionLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel_->setTextFormat(Qt::PlainText);
    platform::PlaceInDialogUnits(descriptionLabel_, du, 10, 150, 200, 35);

    auto* ok = MakeButton(this, "1", "OK", du, 140, 190, 65, 14);
    ok->setAutoDefault(true);
    ok->setDefault(true);
    auto* cancel = MakeButton(this, "2", "Cancel", du, 15, 190, 65, 14);

    connect(available_, &QListWidget::itemSelectionChanged, this,
            [this] { OnSelChangeAvailable(); });
    connect(active_, &QListWidget::itemSelectionChanged, this, [this] { OnSelChangeActive(); });
    connect(moveAll, &QPushButton::clicked, this, [this] { OnMoveAll(); });
    connect(moveOne, &QPushButton::clicked, this, [this] { OnMoveOne(); });
    connect(returnOne, &QPushButton::clicked, this, [this] { OnReturnOne(); });
    connect(returnAll, &QPushButton::clicked, this, [this] { OnReturnAll(); });
    connect(config_, &QPushButton::clicked, this, [this] { OnConfig(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

int CPluginManagerDlg::DoModal() {
    OnInitDialog();
    return platform::ExecModal(*this);
}

void CPluginManagerDlg::OnInitDialog() {
    std::string dir = ReadSetting("pluginspath", "plugins\\");
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    changed_ = false;
    configured_ = false;

    const QSignalBlocker blockAvailable(available_);
    const QSignalBlocker blockActive(active_);
    available_->clear();
    active_->clear();
    for (int i = 0; i < host_.RecordCount(); ++i) {
        const std::string& name = host_.RecordName(i);
        if (host_.InListNames(name))
            AddSorted(*active_, name, TextKind::FileName);
    }
    for (const std::string& file : platform::FindFiles(dir + "*.dll")) {
        AddSorted(*available_, file, TextKind::FileName);
    }
    // Every library on offer gets a record, so that it can be described and
    // configured before it is made active. These are loaded without Init.
    for (int row = 0; row < available_->count();) {
        const std::string name = ItemText(*available_, row);
        if (FindExact(*active_, name) >= 0) {
            delete available_->takeItem(row);
        } else {
            ++row;
        }
        if (!host_.InTable(name))
            host_.LoadPlugin(name.c_str());
    }
    SetDescription(kTextSelectPlugin);
}

int CPluginManagerDlg::DescribeSelection(const QListWidget& list) {
    const int row = SelectedRow(list);
    if (row < 0) {
        SetDescription(kTextSelectPlugin);
        return -1;
    }
    const int index = host_.FindRecord(ItemText(list, row));
    if (index >= 0 && host_.Record(index).GetDescription) {
        int kind = 0;
        const char* text = host_.Record(index).GetDescription(&kind);
        SetDescription(text ? text : "");
    } else {
        SetDescription(kTextNoDescription);
    }
    return index;
}

void CPluginManagerDlg::SetDescription(const std::string& ansiText) {
    description_ = ansiText;
    descriptionLabel_->setText(FromAnsi(description_));
}

void CPluginManagerDlg::OnSelChangeAvailable() {
    DescribeSelection(*available_);
}

void CPluginManagerDlg::OnSelChangeActive() {
    const int index = DescribeSelection(*active_);
    if (SelectedRow(*active_) >= 0) {
        config_->setEnabled(index >= 0 && host_.Record(index).Config != nullptr);
    }
}

void CPluginManagerDlg::MoveRow(QListWidget& from, int row, QListWidget& to) {
    const QSignalBlocker blockFrom(&from);
    const QSignalBlocker blockTo(&to);
    const std::string name = ItemText(from, row);
    AddSorted(to, name, TextKind::FileName);
    delete from.takeItem(row);
    from.clearSelection();
    to.clearSelection();
}

void CPluginManagerDlg::OnMoveAll() {
    changed_ = true;
    while (available_->count() > 0)
        MoveRow(*available_, 0, *active_);
    OnSelChangeActive();
}

void CPluginManagerDlg::OnMoveOne() {
    const int row = SelectedRow(*available_);
    if (row >= 0) {
        MoveRow(*available_, row, *active_);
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
    if (SelectedRow(*active_) < 0)
        config_->setEnabled(false);
    OnSelChangeAvailable();
}

void CPluginManagerDlg::OnReturnAll() {
    config_->setEnabled(false);
    changed_ = true;
    while (active_->count() > 0)
        MoveRow(*active_, 0, *available_);
    OnSelChangeAvailable();
}

void CPluginManagerDlg::OnConfig() {
    const int row = SelectedRow(*active_);
    if (row < 0)
        return;
    const int index = host_.FindRecord(ItemText(*active_, row));
    if (index < 0 || !host_.Record(index).Config)
        return;
    host_.Record(index).Config();
    configured_ = true;
}

void CPluginManagerDlg::OnOK() {
    names_.clear();
    for (int row = 0; row < active_->count(); ++row)
        names_.push_back(ItemText(*active_, row));
    if (configured_)
        host_.Refresh(15);
    done(changed_ ? QDialog::Accepted : QDialog::Rejected);
}

bool WritePluginList(const std::string& path, const std::vector<std::string>& names) {
    std::string contents;
    for (const std::string& name : names) {
        contents += name;
        contents += '\n';
    }
    return platform::ReplaceFileAtomically(path, contents);
}

void RunPluginManagerCommand(QWidget* parent, PluginHost& host, const PluginReloadSteps& steps) {
    const QPointer<QWidget> focus = QApplication::focusWidget();
    std::vector<std::string> names;
    bool accepted = false;
    {
        CPluginManagerDlg dialog(host, parent);
        accepted = dialog.DoModal() == QDialog::Accepted;
        if (accepted)
            names = dialog.NameList();
    }
    if (!accepted) {
        if (focus)
            focus->setFocus();
        return;
    }
    // A list file that cannot be replaced keeps its old content; the reload
    // below then simply reads that again.
    const std::string listFile = ReadSetting("plugins", "plugins.cfg");
    WritePluginList(listFile, names);
    host.Unload();
    if (steps.resetPluginMenu)
        steps.resetPluginMenu();
    if (steps.resetStatusBar)
        steps.resetStatusBar();
    host.Load("plugins");
    if (steps.relayoutFrame)
        steps.relayoutFrame();
    if (steps.clientSize) {
        const QSize size = steps.clientSize();
        host.Size(size.width(), size.height());
    }
}

}  // namespace korvina::prefs

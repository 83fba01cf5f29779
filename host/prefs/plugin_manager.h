// The Plugin Manager: which libraries of the plug-in directory the host loads.
//
// The dialog offers every *.dll of the plug-in directory, lets the user move
// libraries between the available and the active list, shows descriptions
// and opens a plug-in's own settings. After OK with a changed choice the list
// file is rewritten and every plug-in is unloaded and loaded again.
#pragma once

#include <QDialog>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace korvina {
class PluginHost;
}

namespace korvina::prefs {

// Dialog 133. Controls carry their ids as object names: "1001" available,
// "1002" active, "1003" ">>", "1004" ">", "1005" "<", "1006" "<<",
// "1008" Config, "1007" description, "1" OK, "2" Cancel.
class CPluginManagerDlg : public QDialog {
  public:
    CPluginManagerDlg(PluginHost& host, QWidget* parent = nullptr);

    // Fills the lists (loading, without Init, every offered library that the
    // host does not know yet) and runs the dialog through the modal seam.
    // Accepted only when OK was pressed after the choice changed.
    int DoModal();

    // The active list as it stood when OK was pressed, top to bottom.
    const std::vector<std::string>& NameList() const { return names_; }
    bool Changed() const { return changed_; }
    bool Configured() const { return configured_; }

  private:
    void OnInitDialog();
    void OnSelChangeAvailable();
    void OnSelChangeActive();
    void OnMoveAll();
    void OnMoveOne();
    void OnReturnOne();
    void OnReturnAll();
    void OnConfig();
    void OnOK();

    // Shows the description of the library selected in `list`, and returns
    // its record's index, or -1 when nothing or nothing known is selected.
    int DescribeSelection(const QListWidget& list);
    void SetDescription(const std::string& ansiText);
    // Moves a row from one list to the other; neither keeps a selection.
    void MoveRow(QListWidget& from, int row, QListWidget& to);

    PluginHost& host_;
    std::vector<std::string> names_;
    std::string description_;
    bool changed_ = false;
    bool configured_ = false;

    QListWidget* available_;
    QListWidget* active_;
    QPushButton* config_;
    QLabel* descriptionLabel_;
};

// The window steps that follow a reload, in the order they run.
struct PluginReloadSteps {
    std::function<void()> resetPluginMenu;
    std::function<void()> resetStatusBar;
    std::function<void()> relayoutFrame;
    std::function<QSize()> clientSize;
};

// Writes the plug-in list file: one name per line, each ended by a line end.
// The file is replaced atomically; false (and the old file kept) on failure.
bool WritePluginList(const std::string& path, const std::vector<std::string>& names);

// The Plugin Manager command: the dialog, then, after OK with a change, the
// list file, Unload, the menu and status bar resets, Load("plugins"), the
// frame's layout and Size. Without a change the focus goes back where it was.
void RunPluginManagerCommand(QWidget* parent, PluginHost& host, const PluginReloadSteps& steps);

}  // namespace korvina::prefs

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

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace korvina {
class PluginHost;
class PluginRecord;
}  // namespace korvina

namespace korvina::prefs {

// The available list is sorted; the active list is in load order, the order
// of the list file, which the user changes with Up and Down. Controls by
// object name: "available", "active", "addAll", "add", "remove",
// "removeAll", "up", "down", "config", "description"; OK and Cancel are the
// button box's.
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
    // Moves the selected active library one place towards the top (-1) or
    // the bottom (+1) of the load order.
    void OnShift(int step);
    void OnConfig();
    void OnOK();

    // Shows the description of the library selected in `list` (or why it
    // could not be loaded), and returns its record's index, or -1 when
    // nothing or nothing known is selected.
    int DescribeSelection(const QListWidget& list);
    void SetDescription(const std::string& ansiText);
    // Moves a row to the available list (at its sorted place) or to the end
    // of the active list; neither keeps a selection.
    void MoveRow(QListWidget& from, int row, QListWidget& to);
    // Adds a row to the active list, marked when its library did not load.
    void AddActive(const std::string& name);
    void UpdateShiftButtons();

    PluginHost& host_;
    std::vector<std::string> names_;
    std::string description_;
    bool changed_ = false;
    bool configured_ = false;

    QListWidget* available_;
    QListWidget* active_;
    QPushButton* config_;
    QPushButton* up_;
    QPushButton* down_;
    QLabel* descriptionLabel_;
    QDialogButtonBox* buttons_;
};

// Why a record's library is not loaded, for the user: its name and the
// loader's own words.
std::string LoadFailureText(const PluginRecord& record);

// The libraries of the list file that could not be loaded, one line each,
// or an empty string when every one loaded.
std::string ListedLoadFailures(const PluginHost& host);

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

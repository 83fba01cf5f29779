// The main frame: menu 128, a hidden empty tool bar in place of a rebar, a
// status bar with one text part, and the client window in between. Its size
// and place, and where the bars docked in it are, outlive the run.
#pragma once

#include <QMainWindow>

class QToolBar;

namespace korvina::gui {

class CPluginView;

class CMainFrame : public QMainWindow {
  public:
    CMainFrame();
    // Runs the destruction of the client window (unloading every plug-in)
    // while the frame is still whole, if closing has not done it already.
    ~CMainFrame() override;

    // Builds menu 128 and the title, then creates the windows, the
    // PluginHost with every plug-in, the nodelist compiler and the timer.
    // False when the client window or the status bar could not be made.
    bool Create();

    // Command routing: the client window first, then the frame itself,
    // then the application's commands. True when someone handled `id`.
    bool OnCommand(int id);

    CPluginView* Client() const { return client_; }
    QToolBar* Rebar() const { return rebar_; }
    // The action of a command of menu 128, or null.
    QAction* CommandAction(int id) const;

    // Tells the user, in one message box, which libraries of the plug-in list
    // could not be loaded and why; nothing when all of them loaded. The
    // program does this once, right after start-up.
    void ReportLoadFailures();

    // Lets the frame lay its bars and the client window out again now.
    void RecalcLayout();

    // As the application's main window, closing the frame ends the event
    // loop even when a plug-in left a window of its own open.
    void SetEndsApplication(bool ends) { endsApplication_ = ends; }

  protected:
    // Closing hides the frame at once; the plug-ins are unloaded (and the
    // application ended) when control is back in the event loop.
    void closeEvent(QCloseEvent* event) override;

    // Settings keys of the window's size and place and of its bars.
    static constexpr char kGeometryKey[] = "windowGeometry";
    static constexpr char kStateKey[] = "windowState";

  private:
    void BuildMenu();
    void RestoreWindowState();
    void SaveWindowState();
    // Commands 32771 and 32773: the Plugin Manager and the preferences sheet.
    void BindSystemCommands();
    QAction* AddCommand(QMenu* menu, const char* text, int id);
    void Destroy();

    CPluginView* client_ = nullptr;
    QToolBar* rebar_ = nullptr;
    bool destroyed_ = false;
    bool teardownPending_ = false;
    bool endsApplication_ = false;
};

}  // namespace korvina::gui

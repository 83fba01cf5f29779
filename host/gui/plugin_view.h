// The client window: the widget that panel plug-ins fill.
//
// It owns the Plugins menu that plug-ins build through HostAddMenuItem, the
// key filter that turns a few keys into host operations before every key
// goes to the panels, and the one-second idle timer. Its destruction (or an
// earlier Teardown) stops the timer, empties the Plugins menu and unloads
// every plug-in.
#pragma once

#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "korvina/plugin.h"

class QMenu;
class QMenuBar;

namespace korvina::gui {

class CMainFrame;

class CPluginView : public QWidget {
  public:
    // Stores itself as hwndClient, installs itself as the Plugins menu
    // builder, and empties the Plugins popup of `frame`'s menu bar (which
    // must already hold menu 128).
    explicit CPluginView(CMainFrame* frame);
    ~CPluginView() override;

    // Offers a command to the client window; true when it handled it.
    bool OnCommand(int id);

    // The Plugins menu builder. `popup` names a popup of the Plugins menu
    // (found without regard to case, made when missing); a null `item` adds a
    // separator; `position` counts from 0, -1 (or any position past the end)
    // appends. Texts are in the ANSI code page.
    void AddPluginMenuItem(const char* popup, const char* item, int position,
                           MenuHandlerProc handler);
    // Removes every item of the Plugins menu and forgets every handler.
    void ResetPluginMenu();

    // The key table: runs the host operation bound to `virtualKey`, if any,
    // then hands the key to the panels.
    void OnKeyDown(int virtualKey);
    // One idle tick: the seconds since 1970 to every grouped plug-in; none
    // while a modal dialog is open.
    void OnTimer();

    // What the Plugin Manager's reload needs besides ResetPluginMenu.
    void ResetStatusBar();
    void RecalcFrameLayout();
    QSize ClientSize() const { return size(); }

    // Commands 32771 and 32773; empty hooks leave the items without effect.
    void SetPluginManagerCommand(std::function<void()> command);
    void SetPreferencesCommand(std::function<void()> command);

    void StartTimer();
    bool TimerActive() const { return timer_.isActive(); }

    // The destruction steps, run once: stop the timer, empty the Plugins
    // menu, unload every plug-in and delete the PluginHost.
    void Teardown();

    QMenu* PluginsMenu() const { return pluginsMenu_; }
    const std::vector<MenuHandlerProc>& Handlers() const { return handlers_; }
    int NextCommandId() const { return nextCommandId_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class KeyFilter;

    QMenu* FindPluginsMenu() const;
    QMenu* FindOrAddPopup(const QString& title);
    void RouteCommand(int id);

    CMainFrame* frame_;
    QMenu* pluginsMenu_ = nullptr;
    std::vector<MenuHandlerProc> handlers_;
    int nextCommandId_;
    QTimer timer_;
    std::unique_ptr<KeyFilter> keyFilter_;
    std::function<void()> pluginManagerCommand_;
    std::function<void()> preferencesCommand_;
    bool tornDown_ = false;
};

}  // namespace korvina::gui

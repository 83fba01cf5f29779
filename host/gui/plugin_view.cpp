#include "host/gui/plugin_view.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSizeGrip>
#include <QStatusBar>

#include "host/core/plugin_host.h"
#include "host/core/services.h"
#include "host/gui/host_globals.h"
#include "host/gui/main_frame.h"
#include "host/gui/resources.h"
#include "host/prefs/keymap.h"
#include "platform/clock.h"
#include "platform/qt/ui.h"
#include "platform/vkeys.h"

namespace korvina::gui {

namespace {

bool InEcho(const PluginHost& host) {
    const char* echo = host.CurrentEchoName();
    return echo != nullptr && *echo != '\0';
}

bool IsInside(const QWidget* widget, const QWidget* root) {
    return widget == root || root->isAncestorOf(widget);
}

}  // namespace

// Sees every key-down addressed to the client window or a widget inside it,
// exactly once, before the widget itself does.
//
// It watches the whole application because a key goes to the focus widget,
// which may be any panel's child. Qt hands an ignored key on to the parents
// with the same event object, and the filter sees every one of those steps;
// only the first step is the key-down itself. Every fresh key press is
// announced by a ShortcutOverride for it, so the first widget step after one
// is the key-down; a press that comes without one (during a multi-key
// shortcut) counts when it is a different event object from the last one.
class CPluginView::KeyFilter : public QObject {
  public:
    explicit KeyFilter(CPluginView* view) : view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            fresh_ = true;
            return false;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const bool first = fresh_ || event != last_;
        fresh_ = false;
        last_ = event;
        if (!first || !IsInside(static_cast<QWidget*>(watched), view_))
            return false;
        // While a message is being written the keys are the editor's: none
        // is a host operation or a panel's key, and no mapping changes them
        // (a mapped letter must still type that letter).
        if (const PluginHost* host = Globals().host; host != nullptr && host->IsCreating())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key-downs with Alt are the system's (menus, window commands), unless
        // Ctrl is held too, as it is for the characters typed with AltGr.
        const bool alt = (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_Alt;
        if (alt && !(key->modifiers() & Qt::ControlModifier))
            return false;

        if (!translating_) {
            // The user's key mapping: a mapped key goes on as the key the
            // host and the panels know its action by, with that key's
            // modifiers; an action's own key that the user moved elsewhere
            // goes nowhere.
            const std::optional<QKeyCombination> meant =
                prefs::ActiveKeyMap().Translate(key->keyCombination());
            if (!meant)
                return true;
            if (*meant != prefs::Normalised(key->keyCombination())) {
                QKeyEvent standIn(
                    QEvent::KeyPress, meant->key(), meant->keyboardModifiers(),
                    meant->key() == Qt::Key_Return ? QStringLiteral("\r") : QString());
                const platform::HeldModifiers held(meant->keyboardModifiers());
                translating_ = true;
                QCoreApplication::sendEvent(watched, &standIn);
                translating_ = false;
                fresh_ = false;
                last_ = event;
                return true;
            }
        }

        QPointer<QObject> receiver(watched);
        view_->OnKeyDown(platform::VirtualKeyFromEvent(*key));
        // A plug-in may have sent keys of its own meanwhile; the steps Qt has
        // still to take with this one must not look fresh.
        fresh_ = false;
        last_ = event;
        // Nothing is swallowed, but a widget that a plug-in destroyed while
        // handling the key must not receive it any more.
        return receiver.isNull();
    }

  private:
    CPluginView* view_;
    bool translating_ = false;
    bool fresh_ = false;
    const QEvent* last_ = nullptr;
};

CPluginView::CPluginView(CMainFrame* frame)
    : QWidget(frame), frame_(frame), nextCommandId_(ID_FIRST_PLUGIN_COMMAND) {
    setObjectName(QStringLiteral("client"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });

    Services().hwndClient = this;
    SetMenuItemAdder(
        [this](const char* popup, const char* item, int position, MenuHandlerProc handler) {
            AddPluginMenuItem(popup, item, position, handler);
        });
    keyFilter_ = std::make_unique<KeyFilter>(this);
    qApp->installEventFilter(keyFilter_.get());
    ResetPluginMenu();
}

CPluginView::~CPluginView() {
    Teardown();
}

void CPluginView::Teardown() {
    if (tornDown_)
        return;
    tornDown_ = true;
    timer_.stop();
    ResetPluginMenu();
    // An item added from a Done would outlive its library in a menu that
    // nobody empties any more.
    SetMenuItemAdder(nullptr);
    if (PluginHost* host = Globals().host)
        host->Unload();
    DeletePluginHost();
    qApp->removeEventFilter(keyFilter_.get());
    if (Services().hwndClient == this)
        Services().hwndClient = nullptr;
}

QMenu* CPluginView::FindPluginsMenu() const {
    const QList<QAction*> popups = frame_->menuBar()->actions();
    if (popups.size() <= kPluginsPopup)
        return nullptr;
    return popups[kPluginsPopup]->menu();
}

void CPluginView::ResetPluginMenu() {
    pluginsMenu_ = FindPluginsMenu();
    if (pluginsMenu_ != nullptr) {
        // A plug-in's menu handler may be what asked for the reset, with its
        // action still on the call stack: the objects go once that is over.
        for (QAction* action : pluginsMenu_->actions()) {
            pluginsMenu_->removeAction(action);
            if (QMenu* popup = action->menu()) {
                popup->deleteLater();
            } else if (action->parent() == pluginsMenu_) {
                action->deleteLater();
            }
        }
    }
    nextCommandId_ = ID_FIRST_PLUGIN_COMMAND;
    handlers_.clear();
}

QMenu* CPluginView::FindOrAddPopup(const QString& title) {
    for (QAction* action : pluginsMenu_->actions()) {
        if (action->menu() != nullptr && action->text().compare(title, Qt::CaseInsensitive) == 0) {
            return action->menu();
        }
    }
    auto* popup = new QMenu(title, pluginsMenu_);
    pluginsMenu_->addMenu(popup);
    return popup;
}

void CPluginView::AddPluginMenuItem(const char* popup, const char* item, int position,
                                    MenuHandlerProc handler) {
    if (popup == nullptr || pluginsMenu_ == nullptr)
        return;
    QMenu* target = FindOrAddPopup(platform::FromAnsi(popup));

    QAction* action = nullptr;
    if (item == nullptr) {
        action = new QAction(target);
        action->setSeparator(true);
        action->setEnabled(false);
    } else {
        const int id = nextCommandId_++;
        action = new QAction(platform::FromAnsi(item), target);
        action->setData(id);
        handlers_.push_back(handler);
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    }
    const QList<QAction*> items = target->actions();
    if (position >= 0 && position < items.size()) {
        target->insertAction(items[position], action);
    } else {
        target->addAction(action);
    }
}

void CPluginView::RouteCommand(int id) {
    if (frame_ != nullptr) {
        frame_->OnCommand(id);
    } else {
        OnCommand(id);
    }
}

bool CPluginView::OnCommand(int id) {
    if (id >= ID_FIRST_PLUGIN_COMMAND && id <= ID_LAST_PLUGIN_COMMAND) {
        const size_t index = static_cast<size_t>(id - ID_FIRST_PLUGIN_COMMAND);
        if (index < handlers_.size() && handlers_[index] != nullptr)
            handlers_[index]();
        return true;
    }
    switch (id) {
        case ID_PLUGIN_MANAGER:
            if (pluginManagerCommand_)
                pluginManagerCommand_();
            return true;
        case ID_PREFERENCES:
            if (preferencesCommand_)
                preferencesCommand_();
            return true;
        default:
            return false;
    }
}

void CPluginView::SetPluginManagerCommand(std::function<void()> command) {
    pluginManagerCommand_ = std::move(command);
}

void CPluginView::SetPreferencesCommand(std::function<void()> command) {
    preferencesCommand_ = std::move(command);
}

void CPluginView::OnKeyDown(int virtualKey) {
    PluginHost* host = Globals().host;
    if (host == nullptr)
        return;
    // Results are not shown: a refused operation simply has no effect.
    switch (virtualKey) {
        case platform::VK_ESCAPE:
            if (!host->IsCreating())
                host->SelectEcho(nullptr);
            break;
        case platform::VK_LEFT:
            if (InEcho(*host))
                host->Move(0, KORVINA_MOVE_PREV);
            break;
        case platform::VK_RIGHT:
            if (InEcho(*host))
                host->Move(0, KORVINA_MOVE_NEXT);
            break;
        case platform::VK_INSERT:
            host->BeginCreateMessage();
            break;
        case platform::VK_DELETE:
            if (InEcho(*host) && !host->IsCreating()) {
                host->DeleteMessage(host->CurrentMessageNumber(nullptr));
            }
            break;
        default:
            break;
    }
    // Keys without a virtual-key code mean nothing to a panel.
    if (virtualKey != 0 && Globals().host != nullptr)
        Globals().host->KeyPressed(virtualKey);
}

void CPluginView::OnTimer() {
    // While a modal dialog runs, some plug-in (or the host) is waiting inside
    // a call for the user; ticks then are dropped rather than delivered into
    // the middle of that call.
    if (QApplication::activeModalWidget() != nullptr)
        return;
    if (PluginHost* host = Globals().host) {
        host->Idle(static_cast<int>(platform::SecondsSince1970()));
    }
}

void CPluginView::StartTimer() {
    timer_.start();
}

void CPluginView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PluginHost* host = Globals().host;
    if (host != nullptr && host->HasPanelGroup())
        host->Size(width(), height());
}

void CPluginView::ResetStatusBar() {
    QStatusBar* status = frame_->statusBar();
    status->clearMessage();
    // One part across the whole width: whatever a plug-in put in the bar
    // leaves the layout (the plug-in owns and deletes its widgets).
    for (QWidget* child : status->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QSizeGrip*>(child) == nullptr)
            status->removeWidget(child);
    }
}

void CPluginView::RecalcFrameLayout() {
    frame_->RecalcLayout();
}

}  // namespace korvina::gui

#include "host/gui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <cstdio>

#include "host/core/plugin_host.h"
#include "host/core/services.h"
#include "host/core/settings.h"
#include "host/gui/about_dlg.h"
#include "host/gui/app_icon.h"
#include "host/gui/host_globals.h"
#include "host/gui/keys_help.h"
#include "host/gui/plugin_view.h"
#include "host/gui/resources.h"
#include "host/prefs/keymap.h"
#include "host/prefs/plugin_manager.h"
#include "host/prefs/preferences.h"
#include "platform/messagebox.h"

namespace korvina::gui {

CMainFrame::CMainFrame() {
    setObjectName(QStringLiteral("mainframe"));
    setMinimumSize(300, 200);
    // The client window asks for no size of its own; start at a size a
    // reader can work with, as the platform's default window size would.
    QSize initial(800, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        initial = initial.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    resize(initial.expandedTo(minimumSize()));
}

CMainFrame::~CMainFrame() {
    Destroy();
}

QAction* CMainFrame::AddCommand(QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

void CMainFrame::BuildMenu() {
    QMenuBar* bar = menuBar();
    QMenu* system = bar->addMenu(QStringLiteral("&System"));
    AddCommand(system, "Plugin &manager", ID_PLUGIN_MANAGER);
    AddCommand(system, "&Preferences", ID_PREFERENCES);
    system->addSeparator();
    AddCommand(system, "E&xit", ID_APP_EXIT);
    QMenu* plugins = bar->addMenu(QStringLiteral("&Plugins"));
    AddCommand(plugins, "Empty", ID_PLUGINS_EMPTY);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddCommand(help, "&Keys...", ID_HELP_KEYS);
    AddCommand(help, "&About Korvina...", ID_APP_ABOUT);
}

void CMainFrame::BindSystemCommands() {
    CPluginView* view = client_;
    view->SetPluginManagerCommand([this, view] {
        if (Globals().host == nullptr)
            return;
        const prefs::PluginReloadSteps steps{
            [view] { view->ResetPluginMenu(); },
            [view] { view->ResetStatusBar(); },
            [view] { view->RecalcFrameLayout(); },
            [view] { return view->ClientSize(); },
        };
        prefs::RunPluginManagerCommand(this, *Globals().host, steps);
    });
    view->SetPreferencesCommand([this] {
        if (Globals().host == nullptr || Globals().nodelist == nullptr)
            return;
        prefs::RunPreferencesCommand(this, *Globals().host, *Globals().nodelist);
    });
}

bool CMainFrame::Create() {
    BuildMenu();
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowIcon(AppIcon());

    // The client window empties the Plugins popup as it is made, so the
    // menu has to exist first.
    client_ = new CPluginView(this);
    setCentralWidget(client_);
    Globals().client = client_;
    BindSystemCommands();

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("status"));
    setStatusBar(status);

    // A tool bar stands where the rebar would. Nothing puts bands on it, so
    // it stays hidden rather than take a strip of the window.
    rebar_ = new QToolBar(this);
    rebar_->setObjectName(QStringLiteral("rebar"));
    rebar_->setMovable(false);
    rebar_->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, rebar_);
    rebar_->hide();

    // The size and place of the window, and where the bars that plug-ins
    // dock in it were, as the last run left them. Restored before the
    // plug-ins load, so that a bar they add finds its place
    // (QMainWindow::restoreDockWidget).
    RestoreWindowState();

    Globals().frame = this;
    Services().hwndMain = this;
    Services().hwndStatus = status;

    prefs::ActiveKeyMap().Load();
    // Panels make their windows inside the client window while they are
    // initialised, so they exist before the frame is first shown.
    CreatePluginHost()->Load(PluginDirectory().c_str());
    CreateNodelistCompiler();
    client_->StartTimer();

    // The focus belongs in the client window: the frame hands it on (its
    // proxy). A panel that gave it to one of its widgets while loading keeps
    // it, so that the keyboard works there from the start.
    setFocusProxy(client_);
    QWidget* focus = focusWidget();
    if (focus == nullptr || !client_->isAncestorOf(focus))
        client_->setFocus();
    return true;
}

void CMainFrame::ReportLoadFailures() {
    if (Globals().host == nullptr)
        return;
    const std::string failures = prefs::ListedLoadFailures(*Globals().host);
    if (failures.empty())
        return;
    // Also on standard error, for whoever started the program from a shell.
    size_t start = 0;
    for (size_t end; (end = failures.find('\n', start)) != std::string::npos; start = end + 1)
        std::fprintf(stderr, "korvina: %.*s\n", int(end - start), failures.c_str() + start);
    const std::string text = "Some plug-ins of the list file " + PluginListSource() +
                             " could not be loaded:\n\n" + failures +
                             "\nSystem → Plugin manager shows the plug-ins on offer.";
    platform::MessageBox(this, text, kTitle, platform::MB_OK | platform::MB_ICONWARNING);
}

QAction* CMainFrame::CommandAction(int id) const {
    for (QAction* popup : menuBar()->actions()) {
        if (popup->menu() == nullptr)
            continue;
        for (QAction* action : popup->menu()->actions()) {
            if (!action->isSeparator() && action->data().toInt() == id)
                return action;
        }
    }
    return nullptr;
}

bool CMainFrame::OnCommand(int id) {
    if (client_ != nullptr && client_->OnCommand(id))
        return true;
    switch (id) {
        case ID_APP_EXIT:
            close();
            return true;
        case ID_HELP_KEYS:
            platform::MessageBox(this, KeysHelpText(), "Keys",
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
            return true;
        case ID_APP_ABOUT:
            // The application's own command; the frame is its only window.
            ShowAboutBox(this);
            return true;
        default:
            return false;
    }
}

void CMainFrame::RecalcLayout() {
    if (QLayout* frameLayout = layout())
        frameLayout->activate();
}

void CMainFrame::RestoreWindowState() {
    const QByteArray geometry = QByteArray::fromBase64(ReadSetting(kGeometryKey, ""));
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray state = QByteArray::fromBase64(ReadSetting(kStateKey, ""));
    if (!state.isEmpty())
        restoreState(state);
}

void CMainFrame::SaveWindowState() {
    WriteSettings({{kGeometryKey, saveGeometry().toBase64().toStdString()},
                   {kStateKey, saveState().toBase64().toStdString()}});
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || destroyed_ || teardownPending_)
        return;
    // While the plug-ins' bars are still docked in the frame.
    SaveWindowState();
    // The close may come from a plug-in's own code (a timer, a button, a
    // menu handler). Unloading the libraries here would free the code that
    // called close() before it returns, so the teardown waits until control
    // is back in the event loop. Should the loop end first, the frame's
    // destructor does it.
    teardownPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            Destroy();
            if (endsApplication_)
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void CMainFrame::Destroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    if (client_ != nullptr)
        client_->Teardown();
    DeleteNodelistCompiler();
    if (Services().hwndMain == this)
        Services().hwndMain = nullptr;
    if (Services().hwndStatus == statusBar())
        Services().hwndStatus = nullptr;
    if (Globals().frame == this)
        Globals().frame = nullptr;
    if (Globals().client == client_)
        Globals().client = nullptr;
}

}  // namespace korvina::gui

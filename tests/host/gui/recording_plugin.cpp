// A plug-in that records every call the host makes into it.
//
// Built five times with different roles (GUITEST_ROLE_*): an area source
// with two echoes, a message base that serves every echo with five
// messages, a hook, and two panels. Panel A makes a small widget tree inside
// the client window and takes part in message creation; both panels add
// items to the Plugins menu in Init.
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvina/plugin.h"
#include "tests/support/recorder.h"

namespace {

HostServices services;
QPointer<QWidget> container;
int current = 0;  // the base's current message, 0 when no echo is open

[[maybe_unused]] constexpr int kTotal = 5;

void Log(const std::string& event) {
    recorder::Append(std::string(GUITEST_NAME) + ":" + event);
}

[[maybe_unused]] std::string Text(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "null";
}

#if defined(GUITEST_ROLE_PANEL_A)
void KORVINA_CALL HandleFirst() {
    Log("Menu(First)");
}
#endif
#if defined(GUITEST_ROLE_PANEL_B)
void KORVINA_CALL HandleSecond() {
    Log("Menu(Second)");
}
void KORVINA_CALL HandleOnly() {
    Log("Menu(Only)");
}
#endif

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    *kind = GUITEST_KIND;
    return "recording test plug-in " GUITEST_NAME;
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* host) {
    std::memcpy(&services, host, sizeof services);
    current = 0;
    Log("Init");
#if defined(GUITEST_ROLE_PANEL_A)
    // Two levels below the client window: a plain widget that leaves keys
    // to its parents, and an edit field that takes them itself.
    auto* client = static_cast<QWidget*>(services.hwndClient);
    container = new QWidget(client);
    container->setObjectName("panelA");
    auto* layout = new QVBoxLayout(container);
    auto* plain = new QWidget(container);
    plain->setObjectName("panelA.plain");
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setMinimumSize(40, 20);
    auto* edit = new QLineEdit(container);
    edit->setObjectName("panelA.edit");
    layout->addWidget(plain);
    layout->addWidget(edit);
    container->show();

    services.HostAddMenuItem("Tools", "&First", -1, HandleFirst);
    services.HostAddMenuItem("Tools", nullptr, -1, nullptr);
    services.HostAddMenuItem(nullptr, "Ghost", -1, HandleFirst);
#endif
#if defined(GUITEST_ROLE_PANEL_B)
    // On request, a careless window of its own that outlives the plug-in.
    if (std::getenv("GUITEST_STRAY_WINDOW") != nullptr) {
        auto* stray = new QWidget();
        stray->setWindowTitle("stray");
        stray->show();
    }
    // On request, the plug-in closes the main window from its own code, as
    // a timer or a button of a panel may; the host must not unload this
    // library before that call has returned into it.
    if (std::getenv("GUITEST_CLOSE_FROM_TIMER") != nullptr) {
        QTimer::singleShot(100, static_cast<QObject*>(services.hwndMain), [] {
            static_cast<QWidget*>(services.hwndMain)->close();
            Log("closed the main window");
        });
    }
    services.HostAddMenuItem("TOOLS", "Second", 0, HandleSecond);
    services.HostAddMenuItem("Other", "Only", -1, HandleOnly);
#endif
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    Log("Done");
#if defined(GUITEST_ROLE_PANEL_B)
    // Too late: nothing may be added any more.
    services.HostAddMenuItem("Late", "x", -1, HandleOnly);
#endif
    delete container.data();
}

KORVINA_EXPORT void KORVINA_CALL OnIdle(int time) {
    Log("OnIdle(" + std::to_string(time) + ")");
}

#if defined(GUITEST_ROLE_AREAS)
KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {
    return 2;
}
KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int index, EchoInfo* out) {
    std::memset(out, 0, sizeof *out);
    std::strcpy(out->name, index == 0 ? "ECHO.ONE" : "ECHO.TWO");
    std::strcpy(out->path, index == 0 ? "one" : "two");
    return 1;
}
#endif

#if defined(GUITEST_ROLE_BASE)
KORVINA_EXPORT int KORVINA_CALL MsgBaseSetCurrentEcho(const EchoInfo* echo) {
    if (echo != nullptr)
        current = 1;
    return 1;
}
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetTotalMessageNumber() {
    return current ? kTotal : -1;
}
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetCurrentMessageNumber() {
    return current ? current : -1;
}
KORVINA_EXPORT int KORVINA_CALL MsgBaseMove(int number, int how) {
    int next = -1;
    if (how == 0 && number >= 1 && number <= kTotal)
        next = number;
    if (how == 1 && current < kTotal)
        next = current + 1;
    if (how == 2 && current > 1)
        next = current - 1;
    if (next != -1)
        current = next;
    Log("MsgBaseMove(" + std::to_string(number) + "," + std::to_string(how) +
        ")=" + std::to_string(next));
    return next;
}
KORVINA_EXPORT int KORVINA_CALL MsgBaseDeleteMessage(int number) {
    Log("MsgBaseDeleteMessage(" + std::to_string(number) + ")");
    return 1;
}
#endif

#if defined(GUITEST_ROLE_HOOK) || defined(GUITEST_ROLE_PANEL_A) || defined(GUITEST_ROLE_PANEL_B)
KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    Log("OnMove(" + std::to_string(result) + ")");
}
KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    Log("OnSetCurrentEcho(" + Text(name) + ")");
#if defined(GUITEST_ROLE_PANEL_A)
    // Like a list of areas, the panel takes the focus whenever no echo is
    // current (also at the end of every load).
    if (name == nullptr && container != nullptr) {
        container->findChild<QWidget*>("panelA.edit")->setFocus();
    }
#endif
}
KORVINA_EXPORT int KORVINA_CALL OnDeleteMessage(int number) {
    Log("OnDeleteMessage(" + std::to_string(number) + ")");
    return 1;
}
KORVINA_EXPORT void KORVINA_CALL OnRefresh() {
    Log("OnRefresh");
}
#endif

#if defined(GUITEST_ROLE_PANEL_A) || defined(GUITEST_ROLE_PANEL_B)
KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    Log("OnSize(" + std::to_string(cx) + "," + std::to_string(cy) + ")");
}
KORVINA_EXPORT void KORVINA_CALL OnKeyPressed(int key) {
    Log("OnKeyPressed(" + std::to_string(key) + ")");
#if defined(GUITEST_ROLE_PANEL_B)
    // K destroys the widget called "doomed", as a panel may destroy the
    // window that has the focus while it handles a key.
    if (key == 'K') {
        auto* client = static_cast<QWidget*>(services.hwndClient);
        delete client->findChild<QWidget*>("doomed");
    }
#endif
}
#endif

#if defined(GUITEST_ROLE_PANEL_A)
KORVINA_EXPORT void KORVINA_CALL OnBeginCreateMessage() {
    Log("OnBeginCreateMessage");
}
#endif

// A plug-in that logs every call it receives, with its arguments, into the
// shared recorder ("<tag>.<Export>(<arguments>)"), and answers as the test
// told it through recorder::Of(tag). Built once for each plug-in a test
// loads:
//   RECORDER_TAG names the copy and RECORDER_KIND is its default kind;
//   without a role it has every export, and RECORDER_DESCRIPTION_ONLY,
//   RECORDER_NO_DESCRIPTION, RECORDER_NOTHING or RECORDER_READ_ONLY (a base
//   without total, move, delete, save and attributes) leave some out;
//   a role (RECORDER_ROLE_AREAS, _BASE, _HOOK, _PANEL_A, _PANEL_B) gives it
//   only the exports a plug-in of that kind has, the answers of that kind
//   from its Init on, and for the panels a widget tree and menu items
//   (built with Qt): what the window tests need.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvina/plugin.h"
#include "tests/support/recorder.h"

#if defined(RECORDER_ROLE_PANEL_A) || defined(RECORDER_ROLE_PANEL_B)
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#define RECORDER_PANEL 1
#endif

// The groups of exports.
#if defined(RECORDER_ROLE_AREAS)
#define RECORDER_AREAS 1
#elif defined(RECORDER_ROLE_BASE)
#define RECORDER_BASE 1
#elif defined(RECORDER_ROLE_HOOK)
#define RECORDER_EVENTS 1
#elif defined(RECORDER_PANEL)
#define RECORDER_EVENTS 1
#define RECORDER_PANEL_EVENTS 1
#else
// Every export: the host core's plug-ins.
#define RECORDER_AREAS 1
#define RECORDER_BASE 1
#define RECORDER_EVENTS 1
#define RECORDER_PANEL_EVENTS 1
#define RECORDER_ALL 1
#endif

#if !defined(RECORDER_NOTHING) && !defined(RECORDER_NO_DESCRIPTION)
#define RECORDER_WITH_DESCRIPTION 1
#endif
#if !defined(RECORDER_NOTHING) && !defined(RECORDER_DESCRIPTION_ONLY)
#define RECORDER_WITH_REST 1
#endif

namespace {

const std::string kTag = RECORDER_TAG;

recorder::Behaviour& Me() {
    return recorder::Of(kTag);
}

[[maybe_unused]] HostServices g_services;
[[maybe_unused]] MessageRecord g_message;
[[maybe_unused]] std::string g_text;

// `answer`, when given, follows the call as "=<answer>".
[[maybe_unused]] void Log(const std::string& call, const std::string& args = "",
                          const std::string& answer = "") {
    recorder::Append(kTag + "." + call + "(" + args + ")" + (answer.empty() ? "" : "=" + answer));
    if (Me().react)
        Me().react(call, g_services);
}

[[maybe_unused]] std::string Name(const char* name) {
    return name != nullptr ? name : "null";
}

#if defined(RECORDER_PANEL)
QPointer<QWidget> g_container;
#endif

#if defined(RECORDER_ROLE_PANEL_A)
void KORVINA_CALL HandleFirst() {
    Log("Menu", "First");
}
#endif
#if defined(RECORDER_ROLE_PANEL_B)
void KORVINA_CALL HandleSecond() {
    Log("Menu", "Second");
}
void KORVINA_CALL HandleOnly() {
    Log("Menu", "Only");
}
#endif

// What a window test's plug-in answers, set anew at each Init as a freshly
// loaded plug-in would: the area source has two echoes, the base serves
// every echo with five messages.
[[maybe_unused]] void TakeRole() {
#if defined(RECORDER_ROLE_AREAS)
    Me().areas = {{"ECHO.ONE", "one"}, {"ECHO.TWO", "two"}};
#elif defined(RECORDER_ROLE_BASE)
    Me().accepts = {"*"};
    Me().total = 5;
    Me().current = 0;
    Me().opensAtFirst = true;
#endif
}

#if defined(RECORDER_ROLE_PANEL_A)
// Two levels below the client window: a plain widget that leaves keys to
// its parents, and an edit field that takes them itself.
void BuildPanelA() {
    auto* client = static_cast<QWidget*>(g_services.hwndClient);
    g_container = new QWidget(client);
    g_container->setObjectName("panelA");
    auto* layout = new QVBoxLayout(g_container);
    auto* plain = new QWidget(g_container);
    plain->setObjectName("panelA.plain");
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setMinimumSize(40, 20);
    auto* edit = new QLineEdit(g_container);
    edit->setObjectName("panelA.edit");
    layout->addWidget(plain);
    layout->addWidget(edit);
    g_container->show();

    g_services.HostAddMenuItem("Tools", "&First", -1, HandleFirst);
    g_services.HostAddMenuItem("Tools", nullptr, -1, nullptr);
    g_services.HostAddMenuItem(nullptr, "Ghost", -1, HandleFirst);
}
#endif

#if defined(RECORDER_ROLE_PANEL_B)
void StartPanelB() {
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
        QTimer::singleShot(100, static_cast<QObject*>(g_services.hwndMain), [] {
            static_cast<QWidget*>(g_services.hwndMain)->close();
            Log("ClosedTheMainWindow");
        });
    }
    g_services.HostAddMenuItem("TOOLS", "Second", 0, HandleSecond);
    g_services.HostAddMenuItem("Other", "Only", -1, HandleOnly);
}
#endif

}  // namespace

#ifdef RECORDER_WITH_DESCRIPTION
KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    Log("GetDescription");
    const int k = Me().kind >= 0 ? Me().kind : RECORDER_KIND;
    if (Me().storeKind && kind != nullptr)
        *kind = k;
    static const std::string text = "recorder " + kTag;
    return text.c_str();
}
#endif

#ifdef RECORDER_WITH_REST
KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    std::memcpy(&g_services, services, sizeof g_services);
    TakeRole();
    Log("Init");
#if defined(RECORDER_ROLE_PANEL_A)
    BuildPanelA();
#elif defined(RECORDER_ROLE_PANEL_B)
    StartPanelB();
#endif
    return Me().initResult;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    Log("Done");
#if defined(RECORDER_ROLE_PANEL_B)
    // Too late: nothing may be added any more.
    g_services.HostAddMenuItem("Late", "x", -1, HandleOnly);
#endif
#if defined(RECORDER_PANEL)
    delete g_container.data();
#endif
}

KORVINA_EXPORT void KORVINA_CALL OnIdle(int time) {
    Log("OnIdle", std::to_string(time));
}

#ifdef RECORDER_PANEL_EVENTS
KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    Log("OnSize", std::to_string(cx) + "," + std::to_string(cy));
}

KORVINA_EXPORT void KORVINA_CALL OnKeyPressed(int key) {
    Log("OnKeyPressed", std::to_string(key));
#if defined(RECORDER_ROLE_PANEL_B)
    // K destroys the widget called "doomed", as a panel may destroy the
    // window that has the focus while it handles a key.
    if (key == 'K') {
        auto* client = static_cast<QWidget*>(g_services.hwndClient);
        delete client->findChild<QWidget*>("doomed");
    }
#endif
}
#endif

#ifdef RECORDER_EVENTS
KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    Log("OnMove", std::to_string(result));
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    Log("OnSetCurrentEcho", Name(name));
#if defined(RECORDER_ROLE_PANEL_A)
    // Like a list of areas, the panel takes the focus whenever no echo is
    // current (also at the end of every load).
    if (name == nullptr && g_container != nullptr)
        g_container->findChild<QWidget*>("panelA.edit")->setFocus();
#endif
}

KORVINA_EXPORT int KORVINA_CALL OnDeleteMessage(int number) {
    Log("OnDeleteMessage", std::to_string(number));
    return Me().deleteAnswer;
}

KORVINA_EXPORT void KORVINA_CALL OnRefresh() {
    Log("OnRefresh");
}
#endif

#if defined(RECORDER_ALL) || defined(RECORDER_ROLE_PANEL_A)
KORVINA_EXPORT void KORVINA_CALL OnBeginCreateMessage() {
    Log("OnBeginCreateMessage");
}
#endif

#ifdef RECORDER_ALL
KORVINA_EXPORT void KORVINA_CALL Config() {
    Log("Config");
}

KORVINA_EXPORT void KORVINA_CALL OnGetMessage(const MessageRecord* record) {
    Log("OnGetMessage", record != nullptr ? record->subject : "null");
}

KORVINA_EXPORT int KORVINA_CALL OnSaveMessage(const MessageRecord* record) {
    Me().savedRecordPointer = record;
    Me().savedTextPointer = record->text;
    Me().savedText = record->text != nullptr ? record->text : "null";
    Log("OnSaveMessage", record->subject);
    return Me().saveAnswer;
}

KORVINA_EXPORT void KORVINA_CALL OnError() {
    Log("OnError");
}
#endif

#ifdef RECORDER_AREAS
KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {
    Log("CfgGetEchoesNumber");
    return static_cast<int>(Me().areas.size());
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int index, EchoInfo* out) {
    Log("CfgGetEchoInfo", std::to_string(index));
    if (index < 0 || static_cast<size_t>(index) >= Me().areas.size())
        return 0;
    const recorder::Area& area = Me().areas[static_cast<size_t>(index)];
    std::snprintf(out->name, sizeof out->name, "%s", area.name.c_str());
    std::snprintf(out->path, sizeof out->path, "%s", area.path.c_str());
    std::snprintf(out->description, sizeof out->description, "area %d of %s", index, kTag.c_str());
    return 1;
}
#endif

#ifdef RECORDER_BASE
KORVINA_EXPORT int KORVINA_CALL MsgBaseSetCurrentEcho(const EchoInfo* echo) {
    if (echo == nullptr) {
        Log("MsgBaseSetCurrentEcho", "null");
        return 0;
    }
    Log("MsgBaseSetCurrentEcho", std::string(echo->name) + "|" + echo->path);
    for (const std::string& path : Me().accepts) {
        if (path == "*" || path == echo->path) {
            if (Me().opensAtFirst)
                Me().current = 1;
            return 1;
        }
    }
    return 0;
}

// With opensAtFirst, no echo is open until one is chosen, and the base
// says so with -1.
[[maybe_unused]] bool NoEchoOpen() {
    return Me().opensAtFirst && Me().current == 0;
}

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetTotalMessageNumber() {
    Log("MsgBaseGetTotalMessageNumber");
    return NoEchoOpen() ? -1 : Me().total;
}
#endif

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetCurrentMessageNumber() {
    Log("MsgBaseGetCurrentMessageNumber");
    return NoEchoOpen() ? -1 : Me().current;
}

#ifndef RECORDER_READ_ONLY
// Logged with its answer, so that a test sees where the base went.
KORVINA_EXPORT int KORVINA_CALL MsgBaseMove(int number, int how) {
    recorder::Behaviour& me = Me();
    int next = -1;
    if (how == KORVINA_MOVE_TO && number >= 1 && number <= me.total)
        next = number;
    if (how == KORVINA_MOVE_NEXT && me.current < me.total)
        next = me.current + 1;
    if (how == KORVINA_MOVE_PREV && me.current > 1)
        next = me.current - 1;
    if (next != -1)
        me.current = next;
    Log("MsgBaseMove", std::to_string(number) + "," + std::to_string(how), std::to_string(next));
    return next;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseDeleteMessage(int number) {
    Log("MsgBaseDeleteMessage", std::to_string(number));
    return Me().baseDeleteAnswer;
}
#endif
#endif  // RECORDER_BASE

#ifdef RECORDER_ALL
KORVINA_EXPORT MessageRecord* KORVINA_CALL MsgBaseGetMessage(int number, int withText) {
    Log("MsgBaseGetMessage", std::to_string(number) + "," + std::to_string(withText));
    const int n = number <= 0 ? Me().current : number;
    if (n < 1 || n > Me().total)
        return nullptr;
    std::memset(&g_message, 0, sizeof g_message);
    std::snprintf(g_message.subject, sizeof g_message.subject, "message %d", n);
    g_text = "body " + std::to_string(n) + "\r";
    g_message.text = withText != 0 ? g_text.data() : nullptr;
    return &g_message;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseMovePrev() {
    Log("MsgBaseMovePrev");
    return -1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseMoveNext() {
    Log("MsgBaseMoveNext");
    return -1;
}

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseSaveMessage(const MessageRecord* record, int mode) {
    Me().savedRecordPointer = record;
    Me().savedTextPointer = record->text;
    Me().savedText = record->text != nullptr ? record->text : "null";
    Log("MsgBaseSaveMessage", std::string(record->subject) + "," + std::to_string(mode));
    return Me().baseSaveAnswer;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetAttr(int a) {
    Log("MsgBaseGetAttr", std::to_string(a));
    return Me().attrAnswer;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseSetAttr(int a, int b) {
    Log("MsgBaseSetAttr", std::to_string(a) + "," + std::to_string(b));
    return Me().attrAnswer;
}

// Contract 1.2. The read-only base stands for a base that predates it.
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetMessageInfo(int number, MessageInfo* out) {
    Log("MsgBaseGetMessageInfo", std::to_string(number));
    const int n = number <= 0 ? Me().current : number;
    if (n < 1 || n > Me().total)
        return 0;
    MessageInfo info{};
    info.number = 100 + n;
    info.position = n;
    info.count = Me().total;
    info.attributes = KORVINA_MSG_PRIVATE;
    std::snprintf(info.msgid, sizeof info.msgid, "2:5020/1 %08x", static_cast<unsigned>(n));
    std::snprintf(info.charset, sizeof info.charset, "%s", kTag.c_str());
    return KorvinaFillRecord(out, &info, Me().infoSize);
}
#endif

KORVINA_EXPORT int KORVINA_CALL CfgGetAreaInfo(int index, AreaInfo* out) {
    Log("CfgGetAreaInfo", std::to_string(index));
    if (index < 0 || static_cast<size_t>(index) >= Me().areas.size())
        return 0;
    AreaInfo info{};
    info.kind = KORVINA_AREA_ECHO;
    info.address = FtnAddress{2, 5020, static_cast<uint16_t>(index), 0};
    std::snprintf(info.charset, sizeof info.charset, "%s", kTag.c_str());
    std::snprintf(info.baseType, sizeof info.baseType, "JAM");
    return KorvinaFillRecord(out, &info, Me().areaInfoSize);
}
#endif  // RECORDER_ALL
#endif  // RECORDER_WITH_REST

#ifdef RECORDER_NOTHING
// A library must hold something; nothing of it is exported.
int RecorderNothing() {
    return 0;
}
#endif

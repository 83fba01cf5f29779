// A plug-in that logs every call it receives, with its arguments, and
// answers as the test told it through recorder::Of(tag). Built several times:
// RECORDER_TAG names the copy, RECORDER_KIND is its default kind, and
// RECORDER_DESCRIPTION_ONLY, RECORDER_NO_DESCRIPTION, RECORDER_NOTHING or
// RECORDER_READ_ONLY (a base without total, move, delete, save and attributes)
// leave exports out.
#include <cstdio>
#include <cstring>
#include <string>

#include "korvina/plugin.h"
#include "tests/support/recorder.h"

#if !defined(RECORDER_NOTHING) && !defined(RECORDER_NO_DESCRIPTION)
// Both halves are exported unless a flag removes one: RECORDER_NO_DESCRIPTION keeps only the rest,
// RECORDER_DESCRIPTION_ONLY keeps only GetDescription, and RECORDER_NOTHING removes both.
#define RECORDER_WITH_DESCRIPTION 1
#endif
#if !defined(RECORDER_NOTHING) && !defined(RECORDER_DESCRIPTION_ONLY)
#define RECORDER_WITH_REST 1
#endif

namespace {

const std::string kTag = RECORDER_TAG;

// Looks the behaviour up on each call and returns a reference, so a test can change an answer
// after loading, and state changed here, such as the current message, is visible to the test.
recorder::Behaviour& Me() {
    return recorder::Of(kTag);
}

// Static storage makes this all zeroes until Init copies the host's table, so a reaction to a call
// made before Init, such as GetDescription, must not use the services. Some builds leave out the
// code that uses these variables and helpers, hence maybe_unused.
[[maybe_unused]] HostServices g_services;
// The one record MsgBaseGetMessage hands out, overwritten by its next successful call; its text
// points into g_text.
[[maybe_unused]] MessageRecord g_message;
[[maybe_unused]] std::string g_text;

// Writes the entry first and only then runs the test's reaction. A reaction may call back into the
// host through g_services, and whatever that logs then follows the call that caused it. OnSize(80,
// 25) in a copy tagged panel1 gives "panel1.OnSize(80,25)".
[[maybe_unused]] void Log(const std::string& call, const std::string& args = "") {
    recorder::Append(kTag + "." + call + "(" + args + ")");
    if (Me().react)
        Me().react(call, g_services);
}

// A std::string must not be built from a null pointer, so null is logged as a word.
[[maybe_unused]] std::string Name(const char* name) {
    return name != nullptr ? name : "null";
}

}  // namespace

#ifdef RECORDER_WITH_DESCRIPTION
KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    Log("GetDescription");
    // A negative kind in the behaviour selects the copy's own default; 0 already counts as an
    // override.
    const int k = Me().kind >= 0 ? Me().kind : RECORDER_KIND;
    // With storeKind off the caller's variable keeps what it held, as with a plug-in that does not
    // report its kind.
    if (Me().storeKind && kind != nullptr)
        *kind = k;
    // Static, because the returned pointer must stay valid after this call.
    static const std::string text = "recorder " + kTag;
    return text.c_str();
}
#endif

#ifdef RECORDER_WITH_REST
KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    // Copied before logging, so a reaction to Init already has the services. It is a snapshot:
    // later changes to the table passed in do not reach it.
    std::memcpy(&g_services, services, sizeof g_services);
    Log("Init");
    return Me().initResult;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    Log("Done");
}

KORVINA_EXPORT void KORVINA_CALL OnSize(int cx, int cy) {
    Log("OnSize", std::to_string(cx) + "," + std::to_string(cy));
}

KORVINA_EXPORT void KORVINA_CALL OnMove(int result) {
    Log("OnMove", std::to_string(result));
}

KORVINA_EXPORT void KORVINA_CALL Config() {
    Log("Config");
}

KORVINA_EXPORT void KORVINA_CALL OnSetCurrentEcho(const char* name) {
    Log("OnSetCurrentEcho", Name(name));
}

KORVINA_EXPORT void KORVINA_CALL OnGetMessage(const MessageRecord* record) {
    Log("OnGetMessage", record != nullptr ? record->subject : "null");
}

KORVINA_EXPORT void KORVINA_CALL OnBeginCreateMessage() {
    Log("OnBeginCreateMessage");
}

KORVINA_EXPORT int KORVINA_CALL OnSaveMessage(const MessageRecord* record) {
    // Stored before logging so that a reaction can look at them. The pointers keep the addresses,
    // while savedText is a copy that stays readable after the caller's buffer is gone. The record
    // must not be null; only its text may be.
    Me().savedRecordPointer = record;
    Me().savedTextPointer = record->text;
    Me().savedText = record->text != nullptr ? record->text : "null";
    Log("OnSaveMessage", record->subject);
    return Me().saveAnswer;
}

KORVINA_EXPORT int KORVINA_CALL OnDeleteMessage(int number) {
    Log("OnDeleteMessage", std::to_string(number));
    return Me().deleteAnswer;
}

KORVINA_EXPORT void KORVINA_CALL OnIdle(int time) {
    Log("OnIdle", std::to_string(time));
}

KORVINA_EXPORT void KORVINA_CALL OnRefresh() {
    Log("OnRefresh");
}

KORVINA_EXPORT void KORVINA_CALL OnError() {
    Log("OnError");
}

KORVINA_EXPORT void KORVINA_CALL OnKeyPressed(int key) {
    Log("OnKeyPressed", std::to_string(key));
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoesNumber() {
    Log("CfgGetEchoesNumber");
    return static_cast<int>(Me().areas.size());
}

KORVINA_EXPORT int KORVINA_CALL CfgGetEchoInfo(int index, EchoInfo* out) {
    // Logged before the range check, so refused indexes show up too. A refused call returns 0 and
    // leaves *out untouched.
    Log("CfgGetEchoInfo", std::to_string(index));
    if (index < 0 || static_cast<size_t>(index) >= Me().areas.size())
        return 0;
    const recorder::Area& area = Me().areas[static_cast<size_t>(index)];
    // snprintf cuts a long name to the field and still terminates it.
    std::snprintf(out->name, sizeof out->name, "%s", area.name.c_str());
    std::snprintf(out->path, sizeof out->path, "%s", area.path.c_str());
    std::snprintf(out->description, sizeof out->description, "area %d of %s", index, kTag.c_str());
    return 1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseSetCurrentEcho(const EchoInfo* echo) {
    if (echo == nullptr) {
        Log("MsgBaseSetCurrentEcho", "null");
        return 0;
    }
    Log("MsgBaseSetCurrentEcho", std::string(echo->name) + "|" + echo->path);
    // An area is taken if its path equals an entry exactly, case included, or if the list holds
    // "*". An empty list refuses every area.
    for (const std::string& path : Me().accepts)
        if (path == "*" || path == echo->path)
            return 1;
    return 0;
}

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetTotalMessageNumber() {
    Log("MsgBaseGetTotalMessageNumber");
    return Me().total;
}
#endif

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetCurrentMessageNumber() {
    Log("MsgBaseGetCurrentMessageNumber");
    return Me().current;
}

KORVINA_EXPORT MessageRecord* KORVINA_CALL MsgBaseGetMessage(int number, int withText) {
    Log("MsgBaseGetMessage", std::to_string(number) + "," + std::to_string(withText));
    // Zero or a negative number means the current message. With current 3 and total 5, number 0
    // gives "message 3" and number 6 gives null. The total limits the read-only build too,
    // although that build does not export it.
    const int n = number <= 0 ? Me().current : number;
    if (n < 1 || n > Me().total)
        return nullptr;
    std::memset(&g_message, 0, sizeof g_message);
    std::snprintf(g_message.subject, sizeof g_message.subject, "message %d", n);
    g_text = "body " + std::to_string(n) + "\r";
    // The text is built either way, but a caller who did not ask for it gets a null pointer. The
    // pointer holds until the next successful call changes g_text.
    g_message.text = withText != 0 ? g_text.data() : nullptr;
    return &g_message;
}

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseMove(int number, int how) {
    Log("MsgBaseMove", std::to_string(number) + "," + std::to_string(how));
    recorder::Behaviour& me = Me();
    // how selects the move: 0 goes to a given number, 1 one forward, 2 one back. The answer is the
    // new current message. With total 3 and current 3, a step forward falls through to -1 and
    // current stays 3.
    if (how == 0 && number >= 1 && number <= me.total)
        return me.current = number;
    if (how == 1 && me.current < me.total)
        return ++me.current;
    if (how == 2 && me.current > 1)
        return --me.current;
    return -1;
}
#endif

KORVINA_EXPORT int KORVINA_CALL MsgBaseMovePrev() {
    Log("MsgBaseMovePrev");
    // Refuses without touching the current message; in this plug-in only MsgBaseMove changes it.
    return -1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseMoveNext() {
    Log("MsgBaseMoveNext");
    return -1;
}

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseDeleteMessage(int number) {
    Log("MsgBaseDeleteMessage", std::to_string(number));
    return Me().baseDeleteAnswer;
}
#endif

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseSaveMessage(const MessageRecord* record, int mode) {
    Me().savedRecordPointer = record;
    Me().savedTextPointer = record->text;
    Me().savedText = record->text != nullptr ? record->text : "null";
    Log("MsgBaseSaveMessage", std::string(record->subject) + "," + std::to_string(mode));
    return Me().baseSaveAnswer;
}
#endif

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetAttr(int a) {
    Log("MsgBaseGetAttr", std::to_string(a));
    return Me().attrAnswer;
}
#endif

#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseSetAttr(int a, int b) {
    Log("MsgBaseSetAttr", std::to_string(a) + "," + std::to_string(b));
    return Me().attrAnswer;
}
#endif

// Contract 1.2. The read-only base stands for a base that predates it.
#ifndef RECORDER_READ_ONLY
KORVINA_EXPORT int KORVINA_CALL MsgBaseGetMessageInfo(int number, MessageInfo* out) {
    Log("MsgBaseGetMessageInfo", std::to_string(number));
    const int n = number <= 0 ? Me().current : number;
    if (n < 1 || n > Me().total)
        return 0;
    MessageInfo info{};
    // Number and position differ, 102 and 2 for the second message, so a test can tell which of
    // them it received.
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
    // The tag in the character set field shows which copy answered.
    std::snprintf(info.charset, sizeof info.charset, "%s", kTag.c_str());
    std::snprintf(info.baseType, sizeof info.baseType, "JAM");
    return KorvinaFillRecord(out, &info, Me().areaInfoSize);
}
#endif

#ifdef RECORDER_NOTHING
// A library must hold something; nothing of it is exported.
int RecorderNothing() {
    return 0;
}
#endif

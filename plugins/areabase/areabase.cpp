// The areabase plug-in: the message base for echo areas kept as JAM bases.
//
// It keeps the user's last-read record up to date as messages are shown,
// deletes messages when asked and appends new ones (jam_append.h); every
// change is made under the lock tossers take.

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "korvina/plugin.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "plugins/areabase/jam_append.h"
#include "plugins/areabase/jam_base_cache.h"
#include "plugins/ftninfo/not_deleted.h"

using korvina::jam::CJamBaseCache;
using korvina::jam::DeleteResult;
using korvina::jam::Message;

namespace {

HostServices g_services;
std::unique_ptr<CJamBaseCache> g_cache;
// Handed-out messages stay valid until the next call into the plug-in; the
// one before the newest is kept too, so that two calls in a row never give
// the same address.
std::deque<std::unique_ptr<Message>> g_handedOut;

korvina::jam::CJamBase* Current() {
    return g_cache ? g_cache->Current() : nullptr;
}

std::string UserName() {
    const char* name = g_services.HostGetUserName ? g_services.HostGetUserName() : nullptr;
    return name ? std::string(name) : std::string();
}

const char* WhyNotDeleted(DeleteResult result) {
    switch (result) {
        case DeleteResult::Missing:
            return "its message base is no longer there.";
        case DeleteResult::ReadOnly:
            return "its message base is read-only.";
        case DeleteResult::Busy:
            return "another program (a tosser?) keeps its message base locked. Try again in a "
                   "moment.";
        case DeleteResult::Changed:
            return "another program has changed its message base since it was opened. Enter the "
                   "area again and retry.";
        default:
            return "its message base could not be read or written.";
    }
}

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = MessageBase;
    return "Jam base message reader.";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (services)
        std::memcpy(&g_services, services, sizeof g_services);
    g_cache = std::make_unique<CJamBaseCache>(&UserName, korvina::jam::CountCache::DefaultFile());
    g_handedOut.clear();
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    g_handedOut.clear();
    if (g_cache)
        g_cache->Counts().Save();
    g_cache.reset();
}

// The open area follows a tosser running beside the reader: once a second
// its base is looked at, and read again when it changed. What the counts
// learned is written once counting has rested a while, not after each count.
KORVINA_EXPORT void KORVINA_CALL OnIdle(int /*time*/) {
    if (auto* base = Current())
        base->Refresh();
    constexpr int64_t kRestSeconds = 5;
    if (g_cache && g_cache->Counts().Changed() &&
        korvina::platform::SecondsSince1970() - g_cache->Counts().LastChange() >= kRestSeconds)
        g_cache->Counts().Save();
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseSetCurrentEcho(const EchoInfo* echo) {
    return g_cache && g_cache->SetCurrentEcho(echo) ? 1 : 0;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetTotalMessageNumber() {
    auto* base = Current();
    return base ? static_cast<int>(base->MessageCount()) : -1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetCurrentMessageNumber() {
    auto* base = Current();
    return base ? static_cast<int>(base->CurrentPosition()) : -1;
}

KORVINA_EXPORT MessageRecord* KORVINA_CALL MsgBaseGetMessage(int number, int withText) {
    auto* base = Current();
    if (!base)
        return nullptr;
    auto message = base->ReadMessage(number, withText != 0);
    if (!message)
        return nullptr;
    // The current message asked for with its text is the one being shown,
    // unless the caller says it only reads it (a search).
    const auto position = base->CurrentPosition();
    if (withText != KORVINA_TEXT_NONE && withText != KORVINA_TEXT_UNSHOWN &&
        (number <= 0 || static_cast<uint32_t>(number) == position))
        base->MarkRead(position);
    while (g_handedOut.size() >= 2)
        g_handedOut.pop_front();
    g_handedOut.push_back(std::move(message));
    return &g_handedOut.back()->record;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetUnreadMessageNumber() {
    auto* base = Current();
    return base ? static_cast<int>(base->UnreadCount()) : -1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseMove(int number, int how) {
    auto* base = Current();
    if (!base)
        return KORVINA_MOVE_REFUSED;
    const int position = static_cast<int>(base->CurrentPosition());
    int target = number;
    if (how == KORVINA_MOVE_NEXT)
        target = position + 1;
    if (how == KORVINA_MOVE_PREV)
        target = position - 1;
    return base->SetPosition(target);
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseDeleteMessage(int number) {
    auto* base = Current();
    if (!base)
        return 0;
    const uint32_t position = number <= 0 ? base->CurrentPosition() : static_cast<uint32_t>(number);
    const DeleteResult result = base->Delete(position);
    if (result == DeleteResult::Deleted)
        return 1;
    if (result != DeleteResult::NoMessage)
        korvina::ftn::ReportNotDeleted(g_services.hwndMain, WhyNotDeleted(result));
    return 0;
}

// What failed is told to the user here, where it is known; the host hands
// the caller only the failure.
KORVINA_EXPORT int KORVINA_CALL MsgBaseSaveMessage(const MessageRecord* record, int mode) {
    auto* base = Current();
    if (!base || !record)
        return 0;
    korvina::jam::AppendOptions options;
    options.now = static_cast<std::time_t>(korvina::platform::SecondsSince1970());
    const korvina::jam::AppendResult result = korvina::jam::AppendMessage(
        base->BasePath(), *record, static_cast<uint32_t>(mode), options);
    if (!result.error.empty()) {
        korvina::platform::MessageBox(g_services.hwndMain, result.error, "Message not saved",
                                      korvina::platform::MB_OK | korvina::platform::MB_ICONERROR);
        return 0;
    }
    // Read the base again, so that the new message is there to be shown.
    const EchoInfo echo = base->Echo();
    base->Open(&echo, UserName(), base->Counts());
    return 1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetMessageInfo(int number, MessageInfo* out) {
    auto* base = Current();
    MessageInfo info;
    if (!base || !out || !base->ReadInfo(number, info))
        return 0;
    return KorvinaFillRecord(out, &info, sizeof info);
}

// Each export has exactly the type the host calls it through.
KORVINA_CHECK_TYPE(GetDescription)
KORVINA_CHECK_TYPE(Init)
KORVINA_CHECK_TYPE(Done)
KORVINA_CHECK_TYPE(OnIdle)
KORVINA_CHECK_TYPE(MsgBaseSetCurrentEcho)
KORVINA_CHECK_TYPE(MsgBaseGetTotalMessageNumber)
KORVINA_CHECK_TYPE(MsgBaseGetCurrentMessageNumber)
KORVINA_CHECK_TYPE(MsgBaseGetMessage)
KORVINA_CHECK_TYPE(MsgBaseMove)
KORVINA_CHECK_TYPE(MsgBaseDeleteMessage)
KORVINA_CHECK_TYPE(MsgBaseSaveMessage)
KORVINA_CHECK_TYPE(MsgBaseGetMessageInfo)
KORVINA_CHECK_TYPE(MsgBaseGetUnreadMessageNumber)

// The areabase plug-in: a read-only message base for echo areas kept as JAM
// bases. Deleting and saving are refused; no file of a base is written.

#include <cstring>
#include <deque>
#include <memory>

#include "korvina/plugin.h"
#include "plugins/areabase/jam_base_cache.h"

using korvina::jam::CJamBaseCache;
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

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = MessageBase;
    return "Jam base message reader. Read only mode.";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (services)
        std::memcpy(&g_services, services, sizeof g_services);
    g_cache = std::make_unique<CJamBaseCache>();
    g_handedOut.clear();
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    g_handedOut.clear();
    g_cache.reset();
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
    while (g_handedOut.size() >= 2)
        g_handedOut.pop_front();
    g_handedOut.push_back(std::move(message));
    return &g_handedOut.back()->record;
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

KORVINA_EXPORT int KORVINA_CALL MsgBaseDeleteMessage(int) {
    return 0;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseSaveMessage(const MessageRecord*, int) {
    return 0;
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
KORVINA_CHECK_TYPE(MsgBaseSetCurrentEcho)
KORVINA_CHECK_TYPE(MsgBaseGetTotalMessageNumber)
KORVINA_CHECK_TYPE(MsgBaseGetCurrentMessageNumber)
KORVINA_CHECK_TYPE(MsgBaseGetMessage)
KORVINA_CHECK_TYPE(MsgBaseMove)
KORVINA_CHECK_TYPE(MsgBaseDeleteMessage)
KORVINA_CHECK_TYPE(MsgBaseSaveMessage)
KORVINA_CHECK_TYPE(MsgBaseGetMessageInfo)

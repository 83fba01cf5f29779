// postbox: the message base plug-in for netmail directories of *.msg files.
//
// A reader only: it never creates, changes or deletes a message. The one
// file it writes is an existing lastread file, and only its first two bytes.
#include <korvina/plugin.h>

#include <cstring>
#include <memory>

#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/netmail_area.h"

namespace {

HostServices g_services;
// Made at Init and dropped at Done: it owns the message buffers.
std::unique_ptr<korvina::postbox::NetmailArea> g_area;

}  // namespace

KORVINA_EXPORT const char* KORVINA_CALL GetDescription(int* kind) {
    if (kind)
        *kind = MessageBase;
    return "This is a simple plugin for msg-mail management";
}

KORVINA_EXPORT int KORVINA_CALL Init(const HostServices* services) {
    if (services)
        std::memcpy(&g_services, services, sizeof g_services);
    g_area = std::make_unique<korvina::postbox::NetmailArea>();
    return 1;
}

KORVINA_EXPORT void KORVINA_CALL Done() {
    g_area.reset();
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseSetCurrentEcho(const EchoInfo* echo) {
    // Null only tells that the host is done with the area it just probed.
    if (!echo)
        return 1;
    return g_area && g_area->Select(*echo) ? 1 : 0;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetTotalMessageNumber() {
    return g_area ? g_area->Total() : 0;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetCurrentMessageNumber() {
    return g_area ? g_area->StoredNumber() : 0;
}

KORVINA_EXPORT MessageRecord* KORVINA_CALL MsgBaseGetMessage(int number, int /*withText*/) {
    return g_area ? g_area->Get(number) : nullptr;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseMove(int number, int how) {
    return g_area ? g_area->Move(number, how) : -1;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetMessageInfo(int number, MessageInfo* out) {
    MessageInfo info;
    if (!g_area || !out || !korvina::postbox::ReadStoredInfo(*g_area, number, info))
        return 0;
    return KorvinaFillRecord(out, &info, sizeof info);
}

// Kept for plug-ins that look for it; nothing is ever written.
KORVINA_EXPORT int KORVINA_CALL MsgBaseAddMessage(void* /*message*/) {
    return 0;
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
KORVINA_CHECK_TYPE(MsgBaseGetMessageInfo)

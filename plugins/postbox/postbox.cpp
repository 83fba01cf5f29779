// postbox: the message base plug-in for netmail directories of *.msg files.
//
// It reads the messages, keeps the highest one read in the directory's
// lastread file (made when missing), deletes a message by removing its file,
// and stores a new message under the next free number (msg_writer.h).
#include <korvina/plugin.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/clock.h"
#include "platform/messagebox.h"
#include "plugins/ftninfo/not_deleted.h"
#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/msg_writer.h"
#include "plugins/postbox/netmail_area.h"

using korvina::postbox::DeleteResult;

namespace {

HostServices g_services;
// Made at Init and dropped at Done: it owns the message buffers.
std::unique_ptr<korvina::postbox::NetmailArea> g_area;

const char* WhyNotDeleted(DeleteResult result) {
    switch (result) {
        case DeleteResult::Missing:
            return "its file is no longer there.";
        case DeleteResult::ReadOnly:
            return "the netmail directory is read-only.";
        default:
            return "its file could not be removed.";
    }
}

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

// The open area follows a tosser running beside the reader: once a second
// the directory is looked at, and listed again when it changed.
KORVINA_EXPORT void KORVINA_CALL OnIdle(int /*time*/) {
    if (g_area)
        g_area->Refresh();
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
    return g_area ? g_area->CurrentPosition() : 0;
}

KORVINA_EXPORT int KORVINA_CALL MsgBaseGetUnreadMessageNumber() {
    return g_area ? g_area->Unread() : 0;
}

KORVINA_EXPORT MessageRecord* KORVINA_CALL MsgBaseGetMessage(int number, int withText) {
    if (!g_area)
        return nullptr;
    MessageRecord* record = g_area->Get(number);
    // The current message asked for with its text is the one being shown,
    // unless the caller says it only reads it (a search).
    const int position = g_area->CurrentPosition();
    if (record && withText != KORVINA_TEXT_NONE && withText != KORVINA_TEXT_UNSHOWN &&
        (number <= 0 || number == position))
        g_area->MarkRead(position);
    return record;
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

KORVINA_EXPORT int KORVINA_CALL MsgBaseDeleteMessage(int number) {
    if (!g_area)
        return 0;
    const int position = number <= 0 ? g_area->CurrentPosition() : number;
    const DeleteResult result = g_area->Delete(position);
    if (result == DeleteResult::Deleted)
        return 1;
    if (result != DeleteResult::NoMessage)
        korvina::ftn::ReportNotDeleted(g_services.hwndMain, WhyNotDeleted(result));
    return 0;
}

// A new message in the current area. What failed is told to the user here,
// where it is known; the host hands the caller only the failure.
KORVINA_EXPORT int KORVINA_CALL MsgBaseSaveMessage(const MessageRecord* record, int mode) {
    if (!g_area || !record || g_area->Directory().empty())
        return 0;
    const korvina::postbox::SaveResult r = korvina::postbox::SaveStoredMessage(
        g_area->Directory(), *record, static_cast<uint32_t>(mode),
        static_cast<std::time_t>(korvina::platform::SecondsSince1970()));
    if (!r.error.empty()) {
        korvina::platform::MessageBox(g_services.hwndMain, r.error, "Netmail not saved",
                                      korvina::platform::MB_OK | korvina::platform::MB_ICONERROR);
        return 0;
    }
    g_area->Rescan();
    return 1;
}

// Kept for plug-ins that look for it; nothing is ever written.
KORVINA_EXPORT int KORVINA_CALL MsgBaseAddMessage(void* /*message*/) {
    return 0;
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
KORVINA_CHECK_TYPE(MsgBaseGetMessageInfo)
KORVINA_CHECK_TYPE(MsgBaseGetUnreadMessageNumber)
KORVINA_CHECK_TYPE(MsgBaseDeleteMessage)
KORVINA_CHECK_TYPE(MsgBaseSaveMessage)

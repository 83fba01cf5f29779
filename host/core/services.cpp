/*
 * Gives plug-ins a table of plain functions through which they call back into the host.
 * SetCurrentHost stores the host these functions forward to, and FillServices writes their
 * addresses into the single table that PluginHost::Load passes to each group's Init. While no host
 * is set, a function that needs one returns a fallback result or does nothing. Menu items go
 * through a separately installed callback and settings through their own functions, so neither
 * depends on the host pointer. Message identifiers are made here too, from the system clock and
 * the last identifier given out.
 */
#include "host/core/services.h"

#include <cstring>
#include <utility>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "platform/clock.h"

namespace korvina {
namespace {

// Not owned: whoever sets it has to reset it to null before the host is destroyed, or the
// functions below would use a dangling pointer.
PluginHost* g_host = nullptr;
MenuItemAdder& Adder() {
    // Created on first use and returned by reference, so SetMenuItemAdder can assign through it.
    static MenuItemAdder adder;
    return adder;
}

// The host-owned copy that HostGetEchoInfoPtr hands out; it lives until the
// next call.
EchoInfo g_echoBuffer;

// Shared by all callers of NewMessageId and used without a lock, in keeping with the host's single
// thread.
unsigned int g_lastMessageId = 0;

int KORVINA_CALL HostMove(int number, int how) {
    // Without a host the answer is an ordinary result code of the contract, so a plug-in needs no
    // special case for it.
    return g_host != nullptr ? g_host->Move(number, how) : KORVINA_MOVE_NO_BASE;
}

int KORVINA_CALL HostDeleteMessage(int number) {
    return g_host != nullptr ? g_host->DeleteMessage(number) : KORVINA_SAVE_NO_ECHO;
}

int KORVINA_CALL HostGetEchoesNumber() {
    return g_host != nullptr ? g_host->EchoCount() : 0;
}

EchoInfo* KORVINA_CALL HostGetEchoInfoPtr(int index) {
    const EchoInfo* echo = g_host != nullptr ? g_host->Echo(index) : nullptr;
    if (echo == nullptr)
        return nullptr;
    // Copied out of the host's own buffer, which HostGetEchoInfo also overwrites through Echo. The
    // plug-in's pointer therefore survives calls to that function, and writing through it does not
    // alter the host's copy.
    std::memcpy(&g_echoBuffer, echo, sizeof g_echoBuffer);
    return &g_echoBuffer;
}

int KORVINA_CALL HostSetCurrentEcho(const char* name) {
    return g_host != nullptr ? g_host->SelectEcho(name) : 0;
}

MessageRecord* KORVINA_CALL HostGetMessage(int number, int withText) {
    return g_host != nullptr ? g_host->GetMessage(number, withText) : nullptr;
}

int KORVINA_CALL HostGetEchoInfo(int index, EchoInfo* out) {
    const EchoInfo* echo = g_host != nullptr ? g_host->Echo(index) : nullptr;
    if (echo == nullptr || out == nullptr)
        return 0;
    // A whole EchoInfo is written without looking at a size, so the caller must provide room for
    // all of it.
    std::memcpy(out, echo, sizeof(EchoInfo));
    return 1;
}

int KORVINA_CALL HostGetTotalMessageNumber(const char* name) {
    return g_host != nullptr ? g_host->TotalMessages(name) : -1;
}

int KORVINA_CALL HostGetCurrentMessageNumber(const char* name) {
    return g_host != nullptr ? g_host->CurrentMessageNumber(name) : -1;
}

const char* KORVINA_CALL HostGetCurrentEcho() {
    return g_host != nullptr ? g_host->CurrentEchoName() : nullptr;
}

void KORVINA_CALL HostAddMenuItem(const char* popup, const char* item, int position,
                                  MenuHandlerProc handler) {
    // Until an adder is installed the request is dropped without any sign to the plug-in, as there
    // is no result to return.
    if (Adder())
        Adder()(popup, item, position, handler);
}

int KORVINA_CALL HostSaveMessage(const MessageRecord* record, int mode) {
    return g_host != nullptr ? g_host->SaveMessage(record, mode) : KORVINA_SAVE_NOT_CREATING;
}

void KORVINA_CALL HostRefresh(int flags) {
    if (g_host != nullptr)
        g_host->Refresh(flags);
}

const char* KORVINA_CALL HostGetUserName() {
    // The pointer leads into the host's own string, so it holds only until the user name is
    // changed, which a reload can do.
    return g_host != nullptr ? g_host->UserName().c_str() : "";
}

int KORVINA_CALL HostBeginCreateMessage() {
    return g_host != nullptr ? g_host->BeginCreateMessage() : KORVINA_CREATE_NO_ECHO;
}

int KORVINA_CALL HostGetVersion() {
    return KORVINA_HOST_VERSION;
}

unsigned int KORVINA_CALL HostNewMessageId() {
    return NewMessageId();
}

int KORVINA_CALL HostGetAttr(int a) {
    return g_host != nullptr ? g_host->GetAttr(a) : 0;
}

int KORVINA_CALL HostSetAttr(int a, int b) {
    return g_host != nullptr ? g_host->SetAttr(a, b) : 0;
}

const char* KORVINA_CALL HostGetAka(int index) {
    if (g_host == nullptr)
        return nullptr;
    const std::vector<std::string>& akas = g_host->Akas();
    // The sign is tested before the cast to size_t. With 2 entries, indexes 0 and 1 are valid,
    // while -1 and 2 give null.
    if (index < 0 || static_cast<size_t>(index) >= akas.size())
        return nullptr;
    return akas[static_cast<size_t>(index)].c_str();
}

int KORVINA_CALL HostGetMessageInfo(int number, MessageInfo* out) {
    return g_host != nullptr ? g_host->GetMessageInfo(number, out) : 0;
}

int KORVINA_CALL HostGetAreaInfo(int index, AreaInfo* out) {
    return g_host != nullptr ? g_host->GetAreaInfo(index, out) : 0;
}

const char* KORVINA_CALL HostGetSetting(const char* section, const char* key,
                                        const char* fallback) {
    // Does not go through g_host, so settings can be read while no host is set.
    return ReadPluginSetting(section, key, fallback);
}

int KORVINA_CALL HostGetUnreadMessageNumber(const char* name) {
    return g_host != nullptr ? g_host->UnreadMessages(name) : -1;
}

int KORVINA_CALL HostReadEchoMessage(const char* name, int number, MessageRecord* record,
                                     MessageInfo* info, char* text, int textSize) {
    return g_host != nullptr ? g_host->ReadEchoMessage(name, number, record, info, text, textSize)
                             : -1;
}

int KORVINA_CALL HostWriteSetting(const char* section, const char* key, const char* value) {
    return WritePluginSetting(section, key, value) ? 1 : 0;
}

}  // namespace

HostServices& Services() {
    // A single table with a fixed address, so a pointer to it stays usable for the whole run. Its
    // entries are null until FillServices has run.
    static HostServices services{};
    return services;
}

void FillServices() {
    // A new service function has to be assigned here as well, or its entry stays null and a
    // plug-in calling it would crash. Running this again on a reload writes the same addresses.
    HostServices& s = Services();
    s.HostMove = HostMove;
    s.HostDeleteMessage = HostDeleteMessage;
    s.HostGetEchoesNumber = HostGetEchoesNumber;
    s.HostGetEchoInfoPtr = HostGetEchoInfoPtr;
    s.HostSetCurrentEcho = HostSetCurrentEcho;
    s.HostGetMessage = HostGetMessage;
    s.HostGetEchoInfo = HostGetEchoInfo;
    s.HostGetTotalMessageNumber = HostGetTotalMessageNumber;
    s.HostGetCurrentMessageNumber = HostGetCurrentMessageNumber;
    s.HostGetCurrentEcho = HostGetCurrentEcho;
    s.HostAddMenuItem = HostAddMenuItem;
    s.HostSaveMessage = HostSaveMessage;
    s.HostRefresh = HostRefresh;
    s.HostGetUserName = HostGetUserName;
    s.HostBeginCreateMessage = HostBeginCreateMessage;
    s.HostGetVersion = HostGetVersion;
    s.HostNewMessageId = HostNewMessageId;
    s.HostGetAttr = HostGetAttr;
    s.HostSetAttr = HostSetAttr;
    s.HostGetAka = HostGetAka;
    s.HostGetMessageInfo = HostGetMessageInfo;
    s.HostGetAreaInfo = HostGetAreaInfo;
    s.HostGetSetting = HostGetSetting;
    s.HostGetUnreadMessageNumber = HostGetUnreadMessageNumber;
    s.HostReadEchoMessage = HostReadEchoMessage;
    s.HostWriteSetting = HostWriteSetting;
}

void SetCurrentHost(PluginHost* host) {
    // Null is allowed and switches the functions above to their fallback results.
    g_host = host;
}

PluginHost* CurrentHost() {
    return g_host;
}

void SetMenuItemAdder(MenuItemAdder adder) {
    // Replaces the adder set before; passing an empty one turns HostAddMenuItem into a call
    // without effect.
    Adder() = std::move(adder);
}

// The identifier packs the time into the upper 25 bits and the low seven
// bits of the milliseconds below. The month does not take part, so the same
// day and time of two months give the same value; unsigned arithmetic wraps.
unsigned int MessageIdAt(const platform::SystemTime& t) {
    const uint32_t seconds =
        33264000u * static_cast<uint32_t>(t.year) + 86400u * static_cast<uint32_t>(t.day) +
        3600u * static_cast<uint32_t>(t.hour) + 60u * static_cast<uint32_t>(t.minute) +
        static_cast<uint32_t>(t.second) + 4730112u;
    // The shift drops the upper seven bits of the sum and makes room for the milliseconds, so one
    // second more adds 128, apart from wrapping. Milliseconds 2 and 130 of the same second both
    // leave 2 and give the same value.
    return (seconds << 7) | (static_cast<uint32_t>(t.milliseconds) & 0x7Fu);
}

unsigned int NewMessageId() {
    // Two calls within the same 1/128 of the millisecond field would give the
    // same value: read the clock again until it moves on.
    unsigned int id;
    // This waits actively. If the last identifier was made at millisecond 2, a second call in that
    // same millisecond loops until the clock shows 3 or later.
    do {
        id = MessageIdAt(platform::GetSystemTime());
    } while (id == g_lastMessageId);
    // Only the identifier given out just before is remembered, so two calls in a row differ, but
    // older values are not compared.
    g_lastMessageId = id;
    return id;
}

}  // namespace korvina

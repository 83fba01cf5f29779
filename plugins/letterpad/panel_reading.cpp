/*
 * Gathers the current message and all that describes it through the host's service table, then
 * decodes it. ReadCurrentMessage copies the record first, adds MessageInfo, area, user and AKAs,
 * collects the charset candidates, and lets one choice decode both body and header. Host entries
 * are tested before use; a missing one leaves its part empty or zero, except that without a
 * message there is no Reading.
 */
#include "plugins/letterpad/panel_reading.h"

#include <cstring>
#include <utility>

#include "platform/codepage.h"
#include "platform/strings.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/letterpad/message_text.h"
#include "plugins/letterpad/panel_settings.h"

namespace korvina::letterpad {

// Scans the echoes by index until a name matches, ignoring case. That first match decides: if its
// AreaInfo fails, the search does not go on to later echoes.
std::optional<AreaInfo> AreaInfoOf(const HostServices& s, const std::string& area) {
    if (!s.HostGetAreaInfo || !s.HostGetEchoesNumber || !s.HostGetEchoInfo || area.empty())
        return std::nullopt;
    const int n = s.HostGetEchoesNumber();
    for (int i = 0; i < n; ++i) {
        EchoInfo echo{};
        if (s.HostGetEchoInfo(i, &echo) == 0 ||
            !platform::EqualsNoCase(platform::FieldText(echo.name, sizeof echo.name), area))
            continue;
        AreaInfo info{};
        info.size = sizeof info;
        // The size went in as this build's struct size and is read again after the call; an answer
        // ending before baseType is refused.
        if (s.HostGetAreaInfo(i, &info) == 0 || info.size < offsetof(AreaInfo, baseType))
            return std::nullopt;
        return info;
    }
    return std::nullopt;
}

std::string AreaConfigCharset(const HostServices& s, const std::string& area) {
    const std::optional<AreaInfo> info = AreaInfoOf(s, area);
    return info ? std::string(platform::FieldText(info->charset, sizeof info->charset))
                : std::string();
}

std::optional<Reading> ReadCurrentMessage(const HostServices& s) {
    if (!s.HostGetMessage)
        return std::nullopt;
    const MessageRecord* p = s.HostGetMessage(0, 1);
    if (!p)
        return std::nullopt;
    // The record and its text belong to the base until the next call into
    // it: everything is copied before anything else is asked.
    HeaderInput in;
    std::memcpy(&in.record, p, sizeof in.record);
    const std::string raw = p->text ? std::string(p->text) : std::string();
    // The copied record still points at the base's text, which does not outlive the next call; raw
    // holds the copy.
    in.record.text = nullptr;

    if (s.HostGetMessageInfo) {
        MessageInfo info{};
        info.size = sizeof info;
        // A shorter MessageInfo is accepted as long as it reaches msgid; later fields need their
        // own size test, as charset gets below.
        if (s.HostGetMessageInfo(0, &info) != 0 && info.size >= offsetof(MessageInfo, msgid))
            in.info = info;
    }
    const char* echo = s.HostGetCurrentEcho ? s.HostGetCurrentEcho() : nullptr;
    in.area = echo ? echo : "";
    in.position = s.HostGetCurrentMessageNumber ? s.HostGetCurrentMessageNumber(nullptr) : 0;
    in.count = s.HostGetTotalMessageNumber ? s.HostGetTotalMessageNumber(nullptr) : 0;
    if (const char* user = s.HostGetUserName ? s.HostGetUserName() : nullptr)
        in.userName = user;
    // A null ends the list; the limit of 64 bounds the loop should the host never return one.
    for (int i = 0; s.HostGetAka && i < 64; ++i) {
        const char* aka = s.HostGetAka(i);
        if (!aka)
            break;
        in.akas.emplace_back(aka);
    }

    Reading r;
    const bool infoCharset =
        in.info && in.info->size >= offsetof(MessageInfo, charset) + sizeof in.info->charset;
    std::string kludge =
        infoCharset ? std::string(platform::FieldText(in.info->charset, sizeof in.info->charset))
                    : std::string();
    // The text's own kludge is consulted only when MessageInfo gave no charset. The search runs on
    // the undecoded bytes, because the charset is not known yet.
    if (kludge.empty())
        if (auto value = ftn::CharsetKludge(
                [&raw](std::string_view name) { return ftn::FindKludge(raw, name); }))
            kludge = std::string(*value);
    std::string msgid =
        in.info ? std::string(platform::FieldText(in.info->msgid, sizeof in.info->msgid))
                : std::string();
    if (msgid.empty())
        if (auto value = ftn::FindKludge(raw, "MSGID"))
            msgid = std::string(*value);
    r.overrideKey = MessageCharsetKey(in.area, msgid, in.info ? in.info->number : in.position);

    r.charsets.kludge = kludge;
    r.charsets.override = ReadPanelSetting(s, r.overrideKey);
    // An empty area is not looked up, since AreaCharsetKey would still produce a hashed key for
    // it.
    r.charsets.areaSetting = in.area.empty() ? "" : ReadPanelSetting(s, AreaCharsetKey(in.area));
    const std::optional<AreaInfo> areaInfo = AreaInfoOf(s, in.area);
    r.charsets.areaConfig =
        areaInfo ? std::string(platform::FieldText(areaInfo->charset, sizeof areaInfo->charset))
                 : std::string();
    // A netmail's systems, as the compiled nodelist lists them.
    if (areaInfo && areaInfo->kind == KORVINA_AREA_NETMAIL) {
        // The entries are copied out of the listing, so the input holds no pointers into it.
        if (const ftn::NodeListing* listing = ftn::SharedListing(kNodeListingPath)) {
            if (const ftn::NodeEntry* e = listing->Find(in.record.from))
                in.fromNode = *e;
            if (const ftn::NodeEntry* e = listing->Find(in.record.to))
                in.toNode = *e;
        }
    }
    r.charsets.userDefault = ReadPanelSetting(s, "charset", platform::OemCodePage());
    // Needs all the candidates above, and must precede the decoding of body and header.
    r.choice = ChooseCharset(r.charsets);
    in.charset = r.choice;

    r.text = DecodeToUtf8(raw, r.choice.iconvName);
    TurnLoneCarriageReturnsIntoLineFeeds(r.text);
    r.header = BuildHeader(in);
    // Moved only after BuildHeader has read it.
    r.input = std::move(in);
    return r;
}

}  // namespace korvina::letterpad

/*
 * Builds the MessageInfo record of a stored message from its file's bytes. ReadStoredInfo resolves
 * a position to a file number through the area, reads the file and hands the split bytes down
 * through InfoFromStoredFile to InfoFromStored, which decodes the header fields and kludges. Reply
 * links leave those lower steps as message numbers; ReadStoredInfo, which has the area's list at
 * hand, turns them into positions. MessageNumbers stands apart and works on a plain list of file
 * names.
 */
#include "plugins/postbox/msg_info.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/bytes.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/ftninfo/ftn_date.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/postbox/netmail_area.h"

namespace korvina::postbox {

uint32_t MapStoredAttributes(uint16_t word) {
    static constexpr struct {
        uint16_t stored;
        uint32_t jam;
    } kMap[] = {
        {0x0001, KORVINA_MSG_PRIVATE},     {0x0002, KORVINA_MSG_CRASH},
        {0x0004, KORVINA_MSG_READ},        {0x0008, KORVINA_MSG_SENT},
        {0x0010, KORVINA_MSG_FILEATTACH},  {0x0020, KORVINA_MSG_INTRANSIT},
        {0x0040, KORVINA_MSG_ORPHAN},      {0x0080, KORVINA_MSG_KILLSENT},
        {0x0100, KORVINA_MSG_LOCAL},       {0x0200, KORVINA_MSG_HOLD},
        {0x0800, KORVINA_MSG_FILEREQUEST}, {0x1000, KORVINA_MSG_RECEIPTREQ},
        {0x4000, KORVINA_MSG_CONFIRMREQ},
    };
    uint32_t out = 0;
    // A word of 0x0101 matches the 0x0001 and 0x0100 rows and gives private plus local; a bit
    // without a row adds nothing.
    for (const auto& m : kMap)
        if (word & m.stored)
            out |= m.jam;
    return out;
}

MessageInfo InfoFromStored(const std::array<uint8_t, kHeaderSize>& header, std::string_view text) {
    MessageInfo info{};
    info.size = sizeof info;
    // The view spans the field's full width, so the parser gets a fixed length and does not depend
    // on a NUL in the header.
    const std::string_view date(reinterpret_cast<const char*>(header.data() + kDateAt), kDateSize);
    info.written = ftn::ParseFtnDate(date).value_or(0);
    info.attributes = MapStoredAttributes(platform::LoadU16(header.data() + kAttributesAt));
    info.replyTo = platform::LoadU16(header.data() + kReplyToAt);
    info.replyNext = platform::LoadU16(header.data() + kNextReplyAt);
    auto kludge = [text](std::string_view name) { return ftn::FindKludge(text, name); };
    if (auto msgid = kludge("MSGID"))
        platform::CopyToField(info.msgid, sizeof info.msgid, *msgid);
    if (auto reply = kludge("REPLY"))
        platform::CopyToField(info.reply, sizeof info.reply, *reply);
    if (auto charset = ftn::CharsetKludge(kludge))
        platform::CopyToField(info.charset, sizeof info.charset, *charset);
    // The flag is set only when the value parses, which keeps an offset of zero apart from an
    // unknown one.
    if (auto tz = kludge("TZUTC"))
        if (auto minutes = ftn::ParseTzutc(*tz)) {
            info.flags |= KORVINA_INFO_TZUTC;
            info.tzutc = *minutes;
        }
    return info;
}

MessageInfo InfoFromStoredFile(const StoredFile& file) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    return InfoFromStored(file.header, file.text.substr(0, file.text.find('\0')));
}

std::vector<int> MessageNumbers(const std::vector<std::string>& fileNames) {
    std::vector<int> numbers;
    for (const std::string& name : fileNames) {
        // Exactly the names the area reads: decimal, no sign, no leading zero.
        const size_t dot = name.size() >= 4 ? name.size() - 4 : 0;
        // "12.msg" has its dot at 2; a name of four characters or fewer gets dot 0 and is skipped.
        if (dot == 0 || !platform::EqualsNoCase(std::string_view(name).substr(dot), ".msg") ||
            dot > 9 || (name[0] == '0' && dot > 1))
            continue;
        int n = 0;
        bool digits = true;
        for (size_t i = 0; i < dot; ++i) {
            digits = digits && name[i] >= '0' && name[i] <= '9';
            n = n * 10 + (name[i] - '0');
        }
        if (digits)
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool ReadStoredInfo(const NetmailArea& area, int number, MessageInfo& out) {
    const int position = number <= 0 ? area.CurrentPosition() : number;
    const long n = area.NumberAt(position);
    // NumberAt gives 0 for a position outside the list, which covers an area with no current
    // message.
    if (n <= 0 || area.Directory().empty())
        return false;
    char name[32];
    std::snprintf(name, sizeof name, "%ld.msg", n);
    auto file = platform::File::Open(area.Directory() + name, platform::File::Mode::Read);
    if (!file)
        return false;
    // Only the bytes read are looked at: the buffer is not zeroed first.
    constexpr size_t kMost = kHeaderSize + kMaxText;
    const auto bytes = std::make_unique_for_overwrite<uint8_t[]>(kMost);
    const int64_t got = file->Read(bytes.get(), kMost);
    if (got < 0)
        return false;
    // `out` is first written here, so the failures above leave it untouched. The split text views
    // `bytes`, which must live until this call is done.
    out = InfoFromStoredFile(SplitStoredFile(bytes.get(), static_cast<size_t>(got)));
    out.number = static_cast<int32_t>(n);
    out.position = position;
    out.count = area.Total();
    // The stored reply fields are message numbers; the record gives positions.
    out.replyTo = area.PositionOf(out.replyTo);
    // With 2.msg, 5.msg and 9.msg listed, a stored 5 becomes position 2; a number that is not
    // listed becomes 0.
    out.replyNext = area.PositionOf(out.replyNext);
    out.reply1st = area.PositionOf(out.reply1st);
    return true;
}

}  // namespace korvina::postbox

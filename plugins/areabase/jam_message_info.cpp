// MessageInfo from a JAM message header: the fixed part's dates, attributes
// and reply links, the MSGID and REPLY subfields, and the CHRS and TZUTC
// kludges among the other kludge subfields.
#include <cstdint>
#include <cstring>

#include "platform/bytes.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/ftninfo/kludges.h"

namespace korvina::jam {

int CJamBase::NumberOfMessage(uint32_t messageNumber) const {
    if (messageNumber == 0 || entries_.empty())
        return 0;
    // The entries are in file order, which tossers keep in number order:
    // look where the number should be first, then everywhere.
    const uint32_t first = entries_[0].number;
    size_t index = entries_.size();
    const uint32_t guess = messageNumber - first;
    if (messageNumber >= first && guess < entries_.size() &&
        entries_[guess].number == messageNumber) {
        index = guess;
    } else {
        for (size_t i = 0; i < entries_.size() && index == entries_.size(); ++i)
            if (entries_[i].number == messageNumber)
                index = i;
    }
    // A deleted message has no position.
    if (index == entries_.size() || index >= INT32_MAX)
        return 0;
    return static_cast<int>(index) + 1;
}

bool CJamBase::ReadInfo(int number, MessageInfo& out) {
    Touch();
    if (!EnsureLoaded())
        return false;
    std::optional<uint32_t> index = IndexOf(number);
    HeaderBytes header;
    if (!index || !ReadHeaderOf(*index, header))
        return false;
    const Entry& entry = entries_[*index];
    const uint8_t* fixed = header.data;

    out = MessageInfo{};
    out.size = sizeof out;
    out.position = static_cast<int32_t>(*index + 1);
    out.number = static_cast<int32_t>(entry.number);
    out.count = static_cast<int32_t>(entries_.size());
    out.attributes = platform::LoadU32(fixed + kAttributeOffset);
    out.written = platform::LoadU32(fixed + kDateWrittenOffset);
    // Arrival is when the tosser stored it; JAM's "received" date is when
    // the addressee read it, which a reader has no use for here.
    out.arrived = platform::LoadU32(fixed + kDateProcessedOffset);
    out.replyTo = NumberOfMessage(platform::LoadU32(fixed + kReplyToOffset));
    out.reply1st = NumberOfMessage(platform::LoadU32(fixed + kReply1stOffset));
    out.replyNext = NumberOfMessage(platform::LoadU32(fixed + kReplyNextOffset));
    platform::CopyToField(out.msgid, sizeof out.msgid, FindSubfield(header, kMsgId));
    platform::CopyToField(out.reply, sizeof out.reply, FindSubfield(header, kReplyId));

    // The other kludges are subfields of their own, without the 0x01.
    auto kludge = [&](std::string_view name) -> std::optional<std::string_view> {
        size_t pos = kMessageHeaderSize;
        while (pos < header.size) {
            const uint16_t id = platform::LoadU16(header.data + pos);
            const uint32_t length =
                platform::LoadU32(header.data + pos + kSubfieldDataLengthOffset);
            if (id == kKludge) {
                const auto* data =
                    reinterpret_cast<const char*>(header.data + pos + kSubfieldHeadSize);
                if (auto value = ftn::KludgeValue(platform::FieldText(data, length), name))
                    return value;
            }
            pos += kSubfieldHeadSize + length;
        }
        return std::nullopt;
    };
    if (auto charset = ftn::CharsetKludge(kludge))
        platform::CopyToField(out.charset, sizeof out.charset, *charset);
    if (auto tz = kludge("TZUTC"))
        if (auto minutes = ftn::ParseTzutc(*tz)) {
            out.flags |= KORVINA_INFO_TZUTC;
            out.tzutc = *minutes;
        }
    return true;
}

}  // namespace korvina::jam

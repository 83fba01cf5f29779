// The stored-message reader on a message file held in memory: the input is
// the whole file (header, text, whatever follows). It is split and decoded as
// the netmail area reads a file, into the record the plug-in hands out and
// the MessageInfo its header shows, with no file written.
//
// Checked: the header is the file's first 190 bytes (zero where a short file
// ends) and the text what follows, cut at the reader's bound; every name
// comes out whole and terminated; the net and node numbers are the header's
// unless an INTL kludge that shows in the text gives others; the texts of
// MessageInfo end inside their fields; every attribute reported is one the
// stored word can mean; a high-water mark has its subject and no text.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/bytes.h"
#include "platform/strings.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/postbox/msg_format.h"
#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/netmail_area.h"

namespace {

namespace pb = korvina::postbox;

using korvina::fuzz::Check;

std::string_view Field(const std::array<uint8_t, pb::kHeaderSize>& h, size_t at, size_t size) {
    return korvina::platform::FieldText(reinterpret_cast<const char*>(h.data() + at), size);
}

bool Terminated(const char* field, size_t size) {
    return std::memchr(field, 0, size) != nullptr;
}

// Every JAM attribute bit a stored attribute word can be reported as.
uint32_t MappableBits() {
    uint32_t all = 0;
    for (int bit = 0; bit < 16; ++bit)
        all |= pb::MapStoredAttributes(static_cast<uint16_t>(1u << bit));
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pb::StoredFile file = pb::SplitStoredFile(data, size);
    const size_t headerBytes = size < pb::kHeaderSize ? size : pb::kHeaderSize;
    Check(file.wholeHeader == (size >= pb::kHeaderSize));
    Check(headerBytes == 0 || std::memcmp(file.header.data(), data, headerBytes) == 0);
    for (size_t i = headerBytes; i < pb::kHeaderSize; ++i)
        Check(file.header[i] == 0);
    Check(file.text.size() == std::min(size - headerBytes, pb::kMaxText));
    Check(file.text.empty() ||
          file.text.data() == reinterpret_cast<const char*>(data) + headerBytes);

    // The record and its text as the area hands them out: the text buffer
    // zero after the bytes read, so it ends at its first NUL at the latest.
    static std::vector<char> text(pb::kTextBufferSize);
    std::memcpy(text.data(), file.text.data(), file.text.size());
    std::memset(text.data() + file.text.size(), 0, text.size() - file.text.size());
    MessageRecord record{};
    record.text = text.data();
    pb::DecodeStoredRecord(file, record);
    Check(record.text == text.data());
    Check(std::strlen(record.text) <= pb::kMaxText);
    Check(Terminated(record.fromName, sizeof record.fromName) &&
          Terminated(record.toName, sizeof record.toName) &&
          Terminated(record.subject, sizeof record.subject));
    Check(record.fromName == Field(file.header, pb::kFromAt, pb::kFromSize));
    Check(record.toName == Field(file.header, pb::kToAt, pb::kToSize));
    Check(record.subject == Field(file.header, pb::kSubjectAt, pb::kSubjectSize));
    if (!korvina::ftn::FindKludge(file.text, "INTL")) {
        const pb::StoredHeader h = pb::DecodeHeader(file.header);
        Check(record.from.net == h.origNet && record.from.node == h.origNode &&
              record.to.net == h.destNet && record.to.node == h.destNode);
        Check(record.from.zone == 0 && record.to.zone == 0);
    }

    const MessageInfo info = pb::InfoFromStoredFile(file);
    Check(Terminated(info.msgid, sizeof info.msgid) && Terminated(info.reply, sizeof info.reply) &&
          Terminated(info.charset, sizeof info.charset));
    static const uint32_t mappable = MappableBits();
    Check((info.attributes & ~mappable) == 0);
    Check(info.attributes == pb::MapStoredAttributes(korvina::platform::LoadU16(
                                 file.header.data() + pb::kAttributesAt)));
    if (info.flags & KORVINA_INFO_TZUTC)
        Check(info.tzutc > -24 * 60 && info.tzutc < 24 * 60);
    // What shows of the text is all the kludges are read from.
    const std::string_view shown(record.text);
    if (!korvina::ftn::FindKludge(shown, "MSGID"))
        Check(info.msgid[0] == 0);

    if (pb::IsHighWaterMark(file))
        Check(korvina::platform::EqualsNoCase(record.subject, pb::kHighWaterSubject) &&
              shown.empty());
    return 0;
}

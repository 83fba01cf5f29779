/*
 * BuildJamBase turns a layout into the bytes of the four files in memory, and WriteJamFiles puts
 * them on disk through edit::Save; WriteJamBase does both in one call. Offsets are the sizes of
 * the buffers at the moment something is appended, so each message stores its text first, then its
 * header and subfields, then the index record that points at that header. The overrides change
 * only the stored numbers, never the layout of the real bytes. The edit helpers go between
 * building and writing.
 */
#include "tests/support/jam_writer.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace korvina::fixtures {

namespace {

// Grows the buffer, low byte first: 2001 (0x07D1) becomes D1 07. The StoreU16 and StoreU32 calls
// elsewhere write into bytes that already exist.
void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Returns the first match, as a pointer into m.subfields that lasts only while that vector is
// unchanged.
const JamSubfieldLayout* Find(const JamMessageLayout& m, uint16_t id) {
    for (const auto& s : m.subfields) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

}  // namespace

uint32_t JamCrc(std::string_view text) {
    uint32_t crc = 0xFFFFFFFFu;
    // Taking the characters as unsigned char keeps bytes above 0x7F from being sign-extended into
    // crc. Only A to Z are changed, so "Sysop" and "SYSOP" give the same value.
    for (unsigned char c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

std::vector<uint8_t> JamLastReadRecord(const JamLastReadLayout& record) {
    std::vector<uint8_t> out;
    const uint32_t crc = JamCrc(record.user);
    AppendU32(out, crc);  // UserCRC
    AppendU32(out, crc);  // UserID
    AppendU32(out, record.lastRead);
    AppendU32(out, record.highRead);
    return out;
}

JamMessageLayout JamEchoMessage(std::string_view from, std::string_view to,
                                std::string_view subject, std::string_view body,
                                std::string_view msgid, const std::vector<std::string>& kludges) {
    JamMessageLayout m;
    m.subfields.push_back({kJamOriginAddress, "2:5020/1.1", {}});
    // An empty msgid adds no subfield, and the MSGIDcrc in the header then stays 0.
    if (!msgid.empty())
        m.subfields.push_back({kJamMsgId, std::string(msgid), {}});
    for (const auto& k : kludges)
        m.subfields.push_back({kJamKludge, k, {}});
    m.subfields.push_back({kJamSenderName, std::string(from), {}});
    m.subfields.push_back({kJamReceiverName, std::string(to), {}});
    m.subfields.push_back({kJamSubject, std::string(subject), {}});
    m.subfields.push_back({kJamSeenBy, "5020/1 2", {}});
    m.subfields.push_back({kJamPath, "5020/1", {}});
    m.text = std::string(body);
    return m;
}

JamFiles BuildJamBase(const JamBaseLayout& layout) {
    JamFiles f;
    // Zero filling also supplies the fourth byte of the signature, the NUL after "JAM".
    f.jhr.assign(kJamFixedHeaderSize, 0);
    f.jhr[0] = 'J';
    f.jhr[1] = 'A';
    f.jhr[2] = 'M';
    platform::StoreU32(&f.jhr[4], 0x5F000000u);                                     // date created
    platform::StoreU32(&f.jhr[12], static_cast<uint32_t>(layout.messages.size()));  // active
    platform::StoreU32(&f.jhr[20], layout.baseMessageNumber);

    uint32_t number = layout.baseMessageNumber;
    for (const auto& m : layout.messages) {
        // The subfields are built apart because their total size goes into the fixed part, which
        // comes before them.
        std::vector<uint8_t> subs;
        for (const auto& s : m.subfields) {
            AppendU16(subs, s.id);
            AppendU16(subs, 0);
            // The override leaves the data as it is: "abc" with an override of 500 stores a length
            // of 500 followed by 3 bytes, and the total still counts 8 + 3 = 11.
            AppendU32(subs, s.lengthOverride.value_or(static_cast<uint32_t>(s.data.size())));
            subs.insert(subs.end(), s.data.begin(), s.data.end());
        }

        uint32_t textOffset = 0;
        uint32_t textLength = 0;
        // A text made only of kludges with emptyAsNul off skips this and keeps offset and length
        // 0. Otherwise texts follow one another: after a first body of 10 bytes, an empty second
        // one is at offset 10 with length 1, and the third starts at 11.
        if (!m.text.empty() || m.emptyAsNul) {
            textOffset = static_cast<uint32_t>(f.jdt.size());
            if (m.text.empty()) {
                f.jdt.push_back(0);
                textLength = 1;
            } else {
                f.jdt.insert(f.jdt.end(), m.text.begin(), m.text.end());
                textLength = static_cast<uint32_t>(m.text.size());
            }
        }

        const size_t at = f.jhr.size();
        f.headerOffsets.push_back(at);
        f.jhr.resize(at + kJamMessageHeaderSize, 0);
        // h points into jhr and is good only until the buffer grows again, so the fixed part must
        // be finished before the subfields are inserted below.
        uint8_t* h = &f.jhr[at];
        h[0] = 'J';
        h[1] = 'A';
        h[2] = 'M';
        platform::StoreU16(h + 4, 1);  // revision
        platform::StoreU32(h + kJamSubfieldLengthOffset,
                           m.subfieldLength.value_or(static_cast<uint32_t>(subs.size())));
        // The CRC is taken from the stored data and not from any length override. Without the
        // subfield the field stays 0.
        if (const auto* id = Find(m, kJamMsgId))
            platform::StoreU32(h + 16, JamCrc(id->data));
        if (const auto* id = Find(m, kJamReplyId))
            platform::StoreU32(h + 20, JamCrc(id->data));
        // Each message is one second later than the one before it, which keeps the dates distinct
        // and in order.
        platform::StoreU32(h + 36, 0x5F000000u + number);  // written
        platform::StoreU32(h + 44, 0x5F000000u + number);  // processed
        // An override changes this header alone. The counter goes on as before, so the index
        // position still stands for the number the message would have had.
        platform::StoreU32(h + kJamMessageNumberOffset, m.messageNumber.value_or(number));
        platform::StoreU32(h + 52, m.attribute);
        platform::StoreU32(h + kJamTextOffsetOffset, m.textOffset.value_or(textOffset));
        platform::StoreU32(h + kJamTextLengthOffset, m.textLength.value_or(textLength));
        platform::StoreU32(h + 68, 0xFFFFFFFFu);  // no password
        f.jhr.insert(f.jhr.end(), subs.begin(), subs.end());

        const auto* to = Find(m, kJamReceiverName);
        // Without a receiver the record gets 0xFFFFFFFF, which is also the CRC of an empty text
        // and so what CheckJamBase expects.
        AppendU32(f.jdx, to ? JamCrc(to->data) : 0xFFFFFFFFu);
        AppendU32(f.jdx, static_cast<uint32_t>(at));
        ++number;
    }

    // This record comes before those of lastReads, with the same value for last and highest read.
    if (layout.lastRead) {
        const auto r = JamLastReadRecord({"Sysop", *layout.lastRead, *layout.lastRead});
        f.jlr.insert(f.jlr.end(), r.begin(), r.end());
    }
    for (const auto& l : layout.lastReads) {
        const auto r = JamLastReadRecord(l);
        f.jlr.insert(f.jlr.end(), r.begin(), r.end());
    }
    return f;
}

// Stops at the first file that fails. Files written before it stay on disk, so a false result can
// leave part of a base.
bool WriteJamFiles(const std::string& basePath, const JamFiles& files) {
    return edit::Save(basePath + ".jhr", files.jhr) && edit::Save(basePath + ".jdt", files.jdt) &&
           edit::Save(basePath + ".jdx", files.jdx) && edit::Save(basePath + ".jlr", files.jlr);
}

bool WriteJamBase(const std::string& basePath, const JamBaseLayout& layout) {
    return WriteJamFiles(basePath, BuildJamBase(layout));
}

EchoInfo JamEcho(const std::string& name, const std::string& path) {
    EchoInfo e;
    // Clearing the whole struct also zeroes its padding. EchoInfo must stay a plain data type for
    // this to be allowed.
    std::memset(&e, 0, sizeof e);
    platform::CopyToField(e.name, sizeof e.name, name);
    platform::CopyToField(e.path, sizeof e.path, path);
    return e;
}

namespace edit {

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    if (size < bytes.size())
        bytes.resize(size);
    return bytes;
}

// XOR with the mask, so the default 0xFF inverts the whole byte (0x4A becomes 0xB5), and a second
// call with the same mask restores it.
std::vector<uint8_t> Flip(std::vector<uint8_t> bytes, size_t offset, uint8_t mask) {
    if (offset < bytes.size())
        bytes[offset] ^= mask;
    return bytes;
}

std::vector<uint8_t> Stretch(std::vector<uint8_t> bytes, size_t extra, uint8_t fill) {
    bytes.insert(bytes.end(), extra, fill);
    return bytes;
}

// Both bytes must fit or nothing changes: in a 10-byte buffer offset 9 is ignored, so half a value
// is never written.
std::vector<uint8_t> SetU16(std::vector<uint8_t> bytes, size_t offset, uint16_t value) {
    if (offset + 2 <= bytes.size())
        platform::StoreU16(&bytes[offset], value);
    return bytes;
}

std::vector<uint8_t> SetU32(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
    if (offset + 4 <= bytes.size())
        platform::StoreU32(&bytes[offset], value);
    return bytes;
}

// An empty buffer still creates the file but skips the Write call; the .jlr file of a base nobody
// has read needs this.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto file = platform::File::Open(path, platform::File::Mode::Create);
    if (!file)
        return false;
    return bytes.empty() || file->Write(bytes.data(), bytes.size());
}

}  // namespace edit

}  // namespace korvina::fixtures

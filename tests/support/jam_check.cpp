/*
 * CheckJamBase loads the three files of a base into memory, walks the message headers from first
 * to last, then follows the index and the reply links over the messages it found, adding a
 * sentence to `problems` for each rule that fails. The header walk has to come first, since index
 * records and links are judged against the offsets and numbers it collects. A missing file or a
 * bad base header ends the check at once; later damage is noted and the check goes on with what
 * was read. U16 and U32 do no bounds checks, so sizes are tested before they are called.
 */
#include "tests/support/jam_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace korvina::fixtures {

namespace {

// A file that cannot be opened gives found = false and an empty vector. An empty file gives the
// same vector with found = true, so an empty text or index file still counts as present.
std::vector<uint8_t> ReadAll(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Puts the value together from little-endian bytes, whatever the byte order of the host: 14 00 00
// 00 (hex) gives 20. Each byte is widened before the shift, so that << 24 never works on a signed
// int. The bytes at to at + 3 must exist.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Tests the length before the bytes, so it may be asked about an offset near or past the end.
bool Signature(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() && b[at] == 'J' && b[at + 1] == 'A' && b[at + 2] == 'M' &&
           b[at + 3] == 0;
}

}  // namespace

std::string CheckedJamMessage::Field(uint16_t id) const {
    for (const auto& [key, data] : subfields)
        if (key == id)
            return data;
    return {};
}

std::vector<std::string> CheckedJamMessage::Fields(uint16_t id) const {
    std::vector<std::string> out;
    for (const auto& [key, data] : subfields)
        if (key == id)
            out.push_back(data);
    return out;
}

// The pointer leads into `messages` and lasts only while that vector is unchanged. When two
// headers carry the same number, the first in file order is returned.
const CheckedJamMessage* CheckedJamBase::Number(uint32_t number) const {
    for (const CheckedJamMessage& m : messages)
        if (m.number == number)
            return &m;
    return nullptr;
}

uint32_t JamCrc32(const std::string& text) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : text) {
        // Without the cast a byte above 0x7F could be sign-extended and disturb the upper 24 bits
        // of crc in the XOR.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        crc ^= c;
        // One bit a turn: a low bit of 1 makes the mask 0u - 1, all ones, which lets the
        // polynomial through; a low bit of 0 makes it 0.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // An empty text leaves the start value, so its CRC is 0xFFFFFFFF, not 0.
    return crc;
}

CheckedJamBase CheckJamBase(const std::string& base, bool standardCrcs) {
    CheckedJamBase out;
    auto problem = [&out](const std::string& what) { out.problems.push_back(what); };
    bool hasJhr = false, hasJdt = false, hasJdx = false;
    const std::vector<uint8_t> jhr = ReadAll(base + ".jhr", hasJhr);
    const std::vector<uint8_t> jdt = ReadAll(base + ".jdt", hasJdt);
    const std::vector<uint8_t> jdx = ReadAll(base + ".jdx", hasJdx);
    if (!hasJhr || !hasJdt || !hasJdx) {
        problem("a file of the base is missing");
        return out;
    }
    if (jhr.size() < 1024 || !Signature(jhr, 0)) {
        problem("the base header is short or has no JAM signature");
        return out;
    }
    out.modCounter = U32(jhr, 8);
    out.activeMessages = U32(jhr, 12);
    out.baseMessageNumber = U32(jhr, 20);

    // The message headers lie back to back from 1024 to the end of the file.
    size_t at = 1024;
    // Each turn either stops the walk or moves at least 76 bytes on, so it ends in a damaged file
    // too.
    while (at < jhr.size()) {
        if (at + 76 > jhr.size() || !Signature(jhr, at)) {
            problem("bytes after the last header at " + std::to_string(at) +
                    " are not a whole header");
            // Only a whole header tells where the next one starts, so nothing after this point is
            // read. Index records that point further on are then reported as well.
            break;
        }
        CheckedJamMessage m;
        m.headerOffset = static_cast<uint32_t>(at);
        if (U16(jhr, at + 4) != 1)
            problem("header at " + std::to_string(at) + " is not revision 1");
        const uint32_t subfieldLength = U32(jhr, at + 8);
        m.replyTo = U32(jhr, at + 24);
        m.reply1st = U32(jhr, at + 28);
        m.replyNext = U32(jhr, at + 32);
        m.dateWritten = U32(jhr, at + 36);
        m.dateProcessed = U32(jhr, at + 44);
        m.number = U32(jhr, at + 48);
        m.attribute = U32(jhr, at + 52);
        const uint32_t textOffset = U32(jhr, at + 60);
        const uint32_t textLength = U32(jhr, at + 64);
        m.msgidCrc = U32(jhr, at + 16);
        m.replyCrc = U32(jhr, at + 20);
        // The next header follows the 76 fixed bytes and the subfields: a header at 1024 with a
        // SubfieldLen of 100 puts it at 1200.
        const size_t end = at + 76 + uint64_t{subfieldLength};
        if (end > jhr.size()) {
            problem("the subfields of message " + std::to_string(m.number) +
                    " run past the end of the header file");
            break;
        }
        size_t sf = at + 76;
        // A break in here leaves only this loop. The message keeps the subfields read so far, and
        // the walk goes on at `end`.
        while (sf < end) {
            if (sf + 8 > end) {
                problem("a subfield head of message " + std::to_string(m.number) + " is cut");
                break;
            }
            const uint16_t id = U16(jhr, sf);
            const uint32_t length = U32(jhr, sf + 4);
            if (sf + 8 + uint64_t{length} > end) {
                problem("subfield " + std::to_string(id) + " of message " +
                        std::to_string(m.number) + " runs past SubfieldLen");
                break;
            }
            m.subfields.emplace_back(
                id, std::string(reinterpret_cast<const char*>(&jhr[sf + 8]), length));
            sf += 8 + length;
        }
        // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFFF with a length of 1 would
        // wrap to 0 and pass.
        if (uint64_t{textOffset} + textLength > jdt.size())
            problem("the text of message " + std::to_string(m.number) +
                    " lies outside the text file");
        else
            m.text.assign(reinterpret_cast<const char*>(jdt.data()) + textOffset, textLength);
        if (standardCrcs) {
            const std::string msgid = m.Field(4), reply = m.Field(5);
            // Looks for the subfield itself, not for an empty value: an MSGID that is there but
            // empty must carry the CRC of an empty text, while a message without one is not
            // judged.
            if (m.subfields.end() != std::find_if(m.subfields.begin(), m.subfields.end(),
                                                  [](const auto& s) { return s.first == 4; }) &&
                m.msgidCrc != JamCrc32(msgid))
                problem("MSGIDcrc of message " + std::to_string(m.number) + " is not JAM's");
            if (!reply.empty() && m.replyCrc != JamCrc32(reply))
                problem("REPLYcrc of message " + std::to_string(m.number) + " is not JAM's");
        }
        out.messages.push_back(std::move(m));
        at = end;
    }

    // The index: one record a message number, from the base number on.
    if (jdx.size() % 8 != 0)
        problem("the index file is not a whole number of records");
    // Holds the number of each header read, deleted ones included; the link check below uses it
    // too.
    std::set<uint32_t> numbers;
    for (const CheckedJamMessage& m : out.messages)
        if (!numbers.insert(m.number).second)
            problem("two headers carry message number " + std::to_string(m.number));
    // The position alone gives the number: with a base number of 1, the record at byte 16 is the
    // third and belongs to message 3. A cut record at the end is not read.
    for (size_t i = 0; i + 8 <= jdx.size(); i += 8) {
        const uint32_t number = out.baseMessageNumber + static_cast<uint32_t>(i / 8);
        const uint32_t crc = U32(jdx, i);
        const uint32_t offset = U32(jdx, i + 4);
        // An unused slot. It still takes up its 8 bytes, so the records after it keep their
        // positions.
        if (offset == 0xFFFFFFFFu)
            continue;
        // The pointer stays good because `messages` no longer grows here.
        CheckedJamMessage* m = nullptr;
        for (CheckedJamMessage& candidate : out.messages)
            if (candidate.headerOffset == offset)
                m = &candidate;
        if (!m) {
            problem("index record of message " + std::to_string(number) + " points at no header (" +
                    std::to_string(offset) + ")");
            continue;
        }
        if (m->number != number)
            problem("index record " + std::to_string(number) + " points at message " +
                    std::to_string(m->number));
        // Set even when the numbers differ, so that one wrong record is not reported again as a
        // missing one.
        m->indexed = true;
        m->indexCrc = crc;
        // Without a receiver subfield Field(3) is empty, and the record must hold 0xFFFFFFFF.
        if (standardCrcs && crc != JamCrc32(m->Field(3)))
            problem("ToCRC of message " + std::to_string(number) + " is not JAM's");
    }
    uint32_t active = 0;
    for (const CheckedJamMessage& m : out.messages) {
        if (!m.indexed && !m.Deleted())
            problem("message " + std::to_string(m.number) + " has no index record");
        if (m.indexed && !m.Deleted())
            ++active;
        // 0 means no link. A link to a deleted message passes as long as its header is in the
        // file.
        for (uint32_t link : {m.replyTo, m.reply1st, m.replyNext})
            if (link != 0 && !numbers.count(link))
                problem("message " + std::to_string(m.number) + " links to message " +
                        std::to_string(link) + ", which is not there");
    }
    if (active != out.activeMessages)
        problem("ActiveMsgs is " + std::to_string(out.activeMessages) + ", the base holds " +
                std::to_string(active));
    return out;
}

}  // namespace korvina::fixtures

/*
 * Turns a StoredMessage into the bytes of one .msg file, a 190-byte header followed by the text
 * with its control lines, and writes single messages, whole areas and lastread files. The writing
 * calls all end in WriteBytes, which converts the path and creates the directories, so callers
 * need not prepare them. SnapshotMsgDirectory goes the other way and reads a directory tree back
 * into memory, so that a test can compare its state before and after.
 */
#include "tests/support/msg_writer.h"

#include <stdlib.h>
#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/dospath.h"
#include "platform/files.h"
#include "tests/support/scratch_dir.h"

namespace korvina::fixtures {

namespace {

// The stored-message header, as FTS-0001 lays it out (all little-endian).
constexpr size_t kFromAt = 0, kFromSize = 36;
// The text fields lie without gaps, each starting where the last one ends: 0 + 36 = 36, 36 + 36 =
// 72, 72 + 72 = 144, 144 + 20 = 164.
constexpr size_t kToAt = 36, kToSize = 36;
constexpr size_t kSubjectAt = 72, kSubjectSize = 72;
constexpr size_t kDateAt = 144, kDateSize = 20;
constexpr size_t kTimesReadAt = 164;
constexpr size_t kDestNodeAt = 166;
constexpr size_t kOrigNodeAt = 168;
constexpr size_t kCostAt = 170;
// The order turns round here: the nodes are stored destination first, the nets origin first.
// Swapping them would still give a well-formed file, with wrong addresses.
constexpr size_t kOrigNetAt = 172;
constexpr size_t kDestNetAt = 174;
// The eight "reserved" bytes, where many writers keep zones and points.
constexpr size_t kDestZoneAt = 176;
constexpr size_t kOrigZoneAt = 178;
constexpr size_t kDestPointAt = 180;
constexpr size_t kOrigPointAt = 182;
constexpr size_t kReplyToAt = 184;
constexpr size_t kAttributesAt = 186;
constexpr size_t kNextReplyAt = 188;
constexpr size_t kHeaderSize = 190;

// Overwrites two bytes in place, low byte first; the buffer must already reach past at + 1.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// In a 36-byte field, 36 characters are stored whole without a NUL, while 40 are cut to 35 and a
// NUL.
void PutField(std::vector<uint8_t>& out, size_t at, size_t size, const std::string& text,
              bool leftover) {
    // A text of exactly the field's size fills it with no NUL; a longer one
    // is cut to leave room for the NUL.
    const size_t n = text.size() == size ? size : std::min(text.size(), size - 1);
    std::copy_n(text.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at));
    if (n == size)
        return;
    out[at + n] = 0;
    static const char kLeftover[] = "~older text left in the field~";
    // Fills what is behind the NUL, so that a reader which does not stop there shows it. "Bob" in
    // 36 bytes leaves 32: the 30-character phrase once and its first two characters again. The - 1
    // keeps the phrase's own NUL out.
    for (size_t i = n + 1; i < size; ++i) {
        out[at + i] =
            leftover ? static_cast<uint8_t>(kLeftover[(i - n - 1) % (sizeof kLeftover - 1)]) : 0;
    }
}

// Leaves the point out, because the INTL line carries none; FMPT and TOPT give it separately.
std::string Address(const MsgAddress& a) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%u:%u/%u", a.zone, a.net, a.node);
    return buf;
}

// An empty directory means the current one; adding the slash there would lead to the root. Either
// kind of slash at the end is accepted, so none is doubled.
std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return name;
    const char last = directory.back();
    if (last == '/' || last == '\\')
        return directory + name;
    return directory + "/" + name;
}

}  // namespace

std::string MessageText(const StoredMessage& m) {
    std::string text;
    if (m.netmailKludges) {
        // The destination comes first: a message from 2:5020/1.5 to 2:5030/2 gives "INTL 2:5030/2
        // 2:5020/1", then "FMPT 5" and no TOPT line.
        text += "\x01INTL " + Address(m.dest) + " " + Address(m.orig) + "\r";
        // The literal is split because F is a hex digit: "\x01FMPT" would start with the single
        // character 0x1F instead of 0x01 and F.
        if (m.orig.point != 0)
            text +=
                "\x01"
                "FMPT " +
                std::to_string(m.orig.point) + "\r";
        if (m.dest.point != 0)
            text += "\x01TOPT " + std::to_string(m.dest.point) + "\r";
    }
    if (!m.msgid.empty())
        text += "\x01MSGID: " + m.msgid + "\r";
    for (const std::string& k : m.kludges)
        text += "\x01" + k + "\r";
    text += m.body;
    if (m.nulTerminated)
        text.push_back('\0');
    return text;
}

std::vector<uint8_t> EncodeStoredMessage(const StoredMessage& m) {
    // The header is given its full size first, since PutField and Put16 only write into existing
    // bytes. The text is appended after it.
    std::vector<uint8_t> out(kHeaderSize, 0);
    PutField(out, kFromAt, kFromSize, m.from, m.leftoverBytes);
    PutField(out, kToAt, kToSize, m.to, m.leftoverBytes);
    PutField(out, kSubjectAt, kSubjectSize, m.subject, m.leftoverBytes);
    // The date never gets leftover bytes, whatever leftoverBytes says; the rest of its field is
    // zero.
    PutField(out, kDateAt, kDateSize, m.date, false);
    Put16(out, kTimesReadAt, m.timesRead);
    Put16(out, kDestNodeAt, m.dest.node);
    Put16(out, kOrigNodeAt, m.orig.node);
    Put16(out, kCostAt, m.cost);
    Put16(out, kOrigNetAt, m.orig.net);
    Put16(out, kDestNetAt, m.dest.net);
    Put16(out, kDestZoneAt, m.dest.zone);
    Put16(out, kOrigZoneAt, m.orig.zone);
    Put16(out, kDestPointAt, m.dest.point);
    Put16(out, kOrigPointAt, m.orig.point);
    Put16(out, kReplyToAt, m.replyTo);
    Put16(out, kAttributesAt, m.attributes);
    Put16(out, kNextReplyAt, m.nextReply);
    const std::string text = MessageText(m);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Converted once, so that the directory created and the file opened come from the same path.
    const std::string host = platform::HostPath(path);
    const std::filesystem::path parent = std::filesystem::path(host).parent_path();
    // A bare file name has no parent, and there is nothing to create. An error in creating is not
    // reported here; it shows when the file cannot be opened.
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
    auto file = platform::File::Open(host, platform::File::Mode::Create);
    return file && file->Write(bytes.data(), bytes.size());
}

bool WriteStoredMessageAs(const std::string& directory, const std::string& fileName,
                          const StoredMessage& message) {
    return WriteBytes(JoinPath(directory, fileName), EncodeStoredMessage(message));
}

// The number is written without leading zeros, so message 12 becomes 12.msg.
bool WriteStoredMessage(const std::string& directory, long number, const StoredMessage& message) {
    return WriteStoredMessageAs(directory, std::to_string(number) + ".msg", message);
}

bool WriteMsgArea(const std::string& directory, const std::vector<StoredMessage>& messages,
                  std::optional<uint16_t> lastread) {
    std::error_code ec;
    // Done before the loop so that an area without messages still gets its directory.
    std::filesystem::create_directories(platform::HostPath(directory), ec);
    // Files are numbered from 1, so messages[0] becomes 1.msg. The first failure ends the loop and
    // leaves the earlier files in place; files already in the directory are not cleared.
    for (size_t i = 0; i < messages.size(); ++i) {
        if (!WriteStoredMessage(directory, static_cast<long>(i + 1), messages[i]))
            return false;
    }
    // Without a lastread value no such file is written, and the area counts as done.
    return !lastread || WriteLastRead(directory, *lastread);
}

bool WriteLastReadBytes(const std::string& directory, const std::vector<uint8_t>& bytes) {
    return WriteBytes(JoinPath(directory, "lastread"), bytes);
}

bool WriteLastRead(const std::string& directory, uint16_t number,
                   const std::vector<uint8_t>& extra) {
    // The number takes the first two bytes, low byte first (300 is 2C 01), and extra follows
    // unchanged from byte 2.
    std::vector<uint8_t> bytes(2 + extra.size());
    bytes[0] = static_cast<uint8_t>(number & 0xFF);
    bytes[1] = static_cast<uint8_t>(number >> 8);
    std::copy(extra.begin(), extra.end(), bytes.begin() + 2);
    return WriteLastReadBytes(directory, bytes);
}

std::string MakeTempMsgDirectory(const std::string& prefix) {
    return MakeScratchDirectory(prefix);
}

std::map<std::string, std::vector<uint8_t>> SnapshotMsgDirectory(const std::string& directory) {
    std::map<std::string, std::vector<uint8_t>> files;
    const std::filesystem::path root = platform::HostPath(directory);
    std::error_code ec;
    // The error_code forms keep the walk from throwing: a directory that cannot be opened gives an
    // empty map, and an error in moving on ends the walk with the files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        auto bytes = platform::ReadWholeFile(it->path().string());
        // Keys are relative to the directory, so snapshots of two different directories can be
        // compared. A file that cannot be read is kept as an empty entry and looks the same as an
        // empty file.
        files[std::filesystem::relative(it->path(), root, ec).string()] =
            bytes ? std::move(*bytes) : std::vector<uint8_t>{};
    }
    return files;
}

}  // namespace korvina::fixtures

// The stored-message writer on random records: each is built into the bytes
// of a *.msg file, decoded again by the reader, and saved into a netmail
// directory, where the reader finds it.
//
// Input: 16 bytes of addresses (origin, then destination: zone, net, node,
// point as 16-bit numbers), a 32-bit attribute mode, a 32-bit clock (seconds
// since 1970), then the sender's name, the receiver's name, the subject and
// the text, separated by NUL bytes. A name longer than its record field
// fills it without a NUL.
//
// Checked: the file is the header, the address kludges and the text, ended
// by one NUL; every header byte the writer has no field for is zero; each
// name and the subject come back as written, cut to what the header holds;
// the addresses, the attributes the stored word can carry and the date (for
// the years its two digits can name) come back as written; the saved file
// holds exactly the built bytes under the next free number, and the reader
// lists it and reads it as its bytes decode.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/bytes.h"
#include "platform/strings.h"
#include "plugins/ftninfo/ftn_address.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/postbox/msg_format.h"
#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/msg_writer.h"
#include "plugins/postbox/netmail_area.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace pb = korvina::postbox;

using korvina::fuzz::Check;

// The attribute bits a stored message's word has room for, and the one
// every message written here carries.
constexpr uint32_t kStorable = KORVINA_MSG_PRIVATE | KORVINA_MSG_CRASH | KORVINA_MSG_READ |
                               KORVINA_MSG_SENT | KORVINA_MSG_FILEATTACH | KORVINA_MSG_INTRANSIT |
                               KORVINA_MSG_ORPHAN | KORVINA_MSG_KILLSENT | KORVINA_MSG_LOCAL |
                               KORVINA_MSG_HOLD | KORVINA_MSG_FILEREQUEST | KORVINA_MSG_RECEIPTREQ;

// Header bytes with a field the writer fills: names, subject, date, the
// addresses with zones and points, the attribute word.
bool Written(size_t at) {
    return at < pb::kDateAt + pb::kDateSize ||
           (at >= pb::kDestNodeAt && at < pb::kDestNodeAt + 4) ||
           (at >= pb::kOrigNetAt && at < 184) ||
           (at >= pb::kAttributesAt && at < pb::kAttributesAt + 2);
}

FtnAddress Address(const uint8_t* p) {
    return FtnAddress{korvina::platform::LoadU16(p), korvina::platform::LoadU16(p + 2),
                      korvina::platform::LoadU16(p + 4), korvina::platform::LoadU16(p + 6)};
}

void Fill(char* field, size_t size, std::string_view text) {
    std::memset(field, 0, size);
    if (!text.empty())
        std::memcpy(field, text.data(), std::min(size, text.size()));
}

// What a header field of `size` bytes keeps of a record's name field.
std::string_view Kept(const char* field, size_t recordSize, size_t headerSize) {
    const std::string_view text = korvina::platform::FieldText(field, recordSize);
    return text.substr(0, std::min(text.size(), headerSize - 1));
}

// The file's bytes, read straight by its host path: what the writer left
// there, not what the path layer makes of it.
std::vector<uint8_t> Slurp(const std::string& path) {
    std::vector<uint8_t> out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0);
    uint8_t buffer[16 * 1024];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    ::close(fd);
    return out;
}

// The netmail directory, with a lastread file that reads as nothing read,
// and an empty directory beside it, without one. The reader looks for the
// lastread file on every select: where it is missing, the path layer looks
// for it in another case, which is cheap in a directory that stands still
// and costs a fresh listing in one that every save changes.
struct Directories {
    std::string net;
    EchoInfo netEcho{};
    EchoInfo emptyEcho{};
};

EchoInfo Echo(const std::string& path) {
    EchoInfo echo{};
    std::memcpy(echo.path, path.data(), path.size());
    return echo;
}

const Directories& Dirs() {
    static const Directories dirs = [] {
        const std::string& d = korvina::fixtures::ProcessScratchDirectory("msgwriter-fuzz-");
        Directories out;
        out.net = d + "/net";
        Check(::mkdir(out.net.c_str(), 0700) == 0);
        Check(::mkdir((d + "/empty").c_str(), 0700) == 0);
        const int fd =
            ::open((out.net + "/lastread").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const uint8_t none[2] = {0, 0};
        Check(fd >= 0 && ::write(fd, none, sizeof none) == 2 && ::close(fd) == 0);
        out.netEcho = Echo(out.net);
        out.emptyEcho = Echo(d + "/empty");
        return out;
    }();
    return dirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kFixed = 16 + 4 + 4;
    if (size < kFixed)
        return 0;
    MessageRecord record{};
    record.from = Address(data);
    record.to = Address(data + 8);
    const uint32_t mode = korvina::platform::LoadU32(data + 16);
    const std::time_t now = korvina::platform::LoadU32(data + 20);
    std::string_view rest(reinterpret_cast<const char*>(data) + kFixed, size - kFixed);
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        const size_t nul = rest.find('\0');
        parts[i] = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    parts[3] = rest.substr(0, rest.find('\0'));
    Fill(record.fromName, sizeof record.fromName, parts[0]);
    Fill(record.toName, sizeof record.toName, parts[1]);
    Fill(record.subject, sizeof record.subject, parts[2]);
    std::string text(parts[3]);
    record.text = text.data();

    std::tm local{};
    localtime_r(&now, &local);
    const std::vector<uint8_t> bytes = pb::BuildStoredMessage(record, mode, local);
    const std::string kludges = pb::AddressKludges(record.from, record.to);
    Check(bytes.size() == pb::kHeaderSize + kludges.size() + text.size() + 1);
    Check(bytes.back() == 0);
    Check(std::memcmp(bytes.data() + pb::kHeaderSize, kludges.data(), kludges.size()) == 0);
    Check(std::memcmp(bytes.data() + pb::kHeaderSize + kludges.size(), text.data(), text.size()) ==
          0);
    for (size_t at = 0; at < pb::kHeaderSize; ++at)
        Check(Written(at) || bytes[at] == 0);

    const pb::StoredFile file = pb::SplitStoredFile(bytes.data(), bytes.size());
    MessageRecord back{};
    pb::DecodeStoredRecord(file, back);
    Check(back.fromName == Kept(record.fromName, sizeof record.fromName, pb::kFromSize));
    Check(back.toName == Kept(record.toName, sizeof record.toName, pb::kToSize));
    Check(back.subject == Kept(record.subject, sizeof record.subject, pb::kSubjectSize));
    // The writer's own kludges come first; a text that brings its own
    // address kludges may change what a zero field reads as.
    const bool ownAddressKludges = korvina::ftn::FindKludge(text, "INTL") ||
                                   korvina::ftn::FindKludge(text, "FMPT") ||
                                   korvina::ftn::FindKludge(text, "TOPT");
    if (!ownAddressKludges) {
        // A zone 0 makes INTL no address, and leaves zones unknown.
        const bool zones = record.from.zone != 0 && record.to.zone != 0;
        FtnAddress from = record.from, to = record.to;
        if (!zones)
            from.zone = to.zone = 0;
        Check(korvina::ftn::SameAddress(back.from, from) && korvina::ftn::SameAddress(back.to, to));
    }

    const MessageInfo info = pb::InfoFromStoredFile(file);
    const uint32_t wanted =
        ((mode == 0 ? KORVINA_MSG_PRIVATE : mode) | KORVINA_MSG_LOCAL) & kStorable;
    Check(info.attributes == wanted);
    // Two digits of year: 1980 to 2079.
    if (local.tm_year >= 80 && local.tm_year < 180)
        Check(info.written == static_cast<uint32_t>(now + local.tm_gmtoff));

    // Saved, it takes the next free number (the directory is empty: 2, as
    // 1 is the tosser's) and holds the bytes built.
    const Directories& dirs = Dirs();
    const pb::SaveResult saved = pb::SaveStoredMessage(dirs.net, record, mode, now);
    Check(saved.number == 2 && saved.error.empty());
    const std::string path = dirs.net + "/2.msg";
    Check(Slurp(path) == bytes);
    {
        // One area for every input, as the plug-in keeps one: the empty
        // directory first, so that the netmail directory comes in as a new
        // area and its message is read again.
        static pb::NetmailArea area;
        Check(area.Select(dirs.emptyEcho) && area.Total() == 0);
        Check(area.Select(dirs.netEcho) && area.Total() == 1 && area.NumberAt(1) == 2);
        const MessageRecord* got = area.Get(0);
        Check(got && std::strcmp(got->fromName, back.fromName) == 0 &&
              std::strcmp(got->subject, back.subject) == 0 &&
              korvina::ftn::SameAddress(got->from, back.from));
        // The kludges, then the text, cut to what the reader holds.
        const std::string_view shown(got->text);
        const size_t length = std::min(kludges.size() + text.size(), pb::kMaxText);
        const size_t ownPart = std::min(kludges.size(), length);
        Check(shown.size() == length && shown.substr(0, ownPart) == kludges.substr(0, ownPart) &&
              shown.substr(ownPart) == std::string_view(text).substr(0, length - ownPart));
    }
    Check(::unlink(path.c_str()) == 0);
    return 0;
}

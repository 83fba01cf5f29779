// The netmail directory reader on a directory of files made from the input:
// what the file names, the lastread file and the high-water mark do to the
// list, the position, the unread count, moving, reading, marking read and
// deleting. Parsing a message's bytes is the memory-fed msg_fuzzer's; here
// each message read through its file must decode as its bytes do.
//
// Input: byte 0: low two bits the lastread file (0, 1 or 2 bytes of it
// follow; 3: none), bits 2-3 the number of files less one, bit 4 "delete the
// current message at the end", bit 5 "read the MessageInfo of the last
// message", bit 6 "mark the last message read". Then per file: a byte choosing its name from
// kNames, a 16-bit length and that many bytes of content (cut where the
// input ends). A later file of the same name replaces an earlier one.
//
// The directory is made once and its files are rewritten in place for every
// input, and only where the input changes them, so that a run costs a few
// small writes under TMPDIR (/dev/shm when fuzz/run-all.sh runs it). A
// subdirectory called "5.msg" is always there.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/bytes.h"
#include "plugins/postbox/msg_format.h"
#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/netmail_area.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace pb = korvina::postbox;

using korvina::fuzz::Check;

struct Name {
    const char* file;
    long number;  // the message number it names; 0: none
};
// Message names of every kind the reader meets, and names that are none.
constexpr Name kNames[] = {
    {"1.msg", 1},
    {"2.msg", 2},
    {"3.msg", 3},
    {"10.msg", 10},
    {"65535.msg", 65535},
    {"65536.msg", 65536},
    {"999999999.msg", 999999999},
    {"4.MSG", 4},
    {"007.msg", 0},
    {"0.msg", 0},
    {"readme.msg", 0},
    {"1234567890.msg", 0},
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

// The netmail directory, and an empty one beside it.
const std::string& Directory() {
    static const std::string dir = [] {
        const std::string& d = korvina::fixtures::ProcessScratchDirectory("msgdir-fuzz-");
        Check(::mkdir((d + "/net").c_str(), 0700) == 0);
        Check(::mkdir((d + "/net/5.msg").c_str(), 0700) == 0);
        Check(::mkdir((d + "/empty").c_str(), 0700) == 0);
        return d + "/net";
    }();
    return dir;
}

// The host paths of the files an input makes, built once.
struct Paths {
    std::string files[kNameCount];
    std::string lastRead;
};
const Paths& FilePaths() {
    static const Paths paths = [] {
        Paths p;
        for (size_t name = 0; name < kNameCount; ++name)
            p.files[name] = Directory() + "/" + kNames[name].file;
        p.lastRead = Directory() + "/lastread";
        return p;
    }();
    return paths;
}

EchoInfo Echo(const std::string& path) {
    EchoInfo echo{};
    std::memcpy(echo.path, path.data(), path.size());
    return echo;
}

// Written straight, not through the reader's path layer: the fixture is
// not what is fuzzed, and a new file would cost a look-up per component.
void Write(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
    Check(::close(fd) == 0);
}

// What the previous input left in each file, so that a file removed is
// only removed once and one left as it was is not written again. Fixed
// arrays and plain flags: memory an input leaves allocated makes libFuzzer
// run it again to look for a leak.
template <size_t N>
struct Held {
    bool present = false;
    bool known = false;  // it holds bytes[0, size)
    size_t size = 0;
    uint8_t bytes[N];
};
Held<0x10000> g_files[kNameCount];
Held<2> g_lastRead;

template <size_t N>
void Put(Held<N>& held, const std::string& path, const uint8_t* data, size_t size) {
    if (held.present && held.known && held.size == size &&
        (size == 0 || std::memcmp(held.bytes, data, size) == 0)) {
        return;
    }
    Write(path, data, size);
    held.present = held.known = true;
    held.size = size;
    if (size > 0)
        std::memcpy(held.bytes, data, size);
}

template <size_t N>
void Remove(Held<N>& held, const std::string& path) {
    if (held.present)
        Check(::unlink(path.c_str()) == 0);
    held.present = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string& dir = Directory();
    const uint8_t control = data[0];
    ++data;
    --size;

    const unsigned lastReadChoice = control & 3;
    std::vector<uint8_t> lastRead;
    if (lastReadChoice != 3) {
        const size_t n = lastReadChoice < size ? lastReadChoice : size;
        lastRead.assign(data, data + n);
        data += n;
        size -= n;
    }
    std::map<size_t, std::vector<uint8_t>> files;
    const unsigned fileCount = 1 + ((control >> 2) & 3);
    for (unsigned i = 0; i < fileCount && size > 0; ++i) {
        const size_t name = data[0] % kNameCount;
        size_t length = size >= 3 ? korvina::platform::LoadU16(data + 1) : 0;
        const size_t head = size >= 3 ? 3 : size;
        data += head;
        size -= head;
        length = length < size ? length : size;
        files[name].assign(data, data + length);
        data += length;
        size -= length;
    }
    const bool deleteCurrent = control & 0x10;
    const bool readInfo = control & 0x20;
    const bool markRead = control & 0x40;

    const Paths& paths = FilePaths();
    for (size_t name = 0; name < kNameCount; ++name) {
        if (const auto it = files.find(name); it != files.end())
            Put(g_files[name], paths.files[name], it->second.data(), it->second.size());
        else
            Remove(g_files[name], paths.files[name]);
    }
    if (lastReadChoice != 3)
        Put(g_lastRead, paths.lastRead, lastRead.data(), lastRead.size());
    else
        Remove(g_lastRead, paths.lastRead);

    // The messages the directory holds, in order, with their bytes.
    std::map<long, const std::vector<uint8_t>*> expected;
    for (const auto& [name, bytes] : files) {
        const long n = kNames[name].number;
        if (n == 0)
            continue;
        if (n == 1 && pb::IsHighWaterMark(pb::SplitStoredFile(bytes.data(), bytes.size())))
            continue;
        expected[n] = &bytes;
    }
    const int stored = lastRead.size() >= 2 ? korvina::platform::LoadU16(lastRead.data()) : 0;

    // One area for every input, as the plug-in keeps one: the empty
    // directory first, so that the netmail directory comes in as a new area.
    pb::NetmailArea area;
    static const EchoInfo net = Echo(dir);
    Check(area.Select(net));
    const int total = area.Total();
    Check(static_cast<size_t>(total) == expected.size());
    int position = 0;
    int unread = 0;
    for (const auto& [n, bytes] : expected) {
        Check(area.NumberAt(++position) == n && area.PositionOf(n) == position);
        unread += n > stored;
    }
    Check(area.NumberAt(0) == 0 && area.NumberAt(total + 1) == 0);
    // The unread count and the start tell what the lastread file holds.
    Check(area.Unread() == unread);
    // A new area starts after the highest message read, on the last one
    // when all are read, nowhere when there is none.
    const int start = area.CurrentPosition();
    Check(total == 0 ? start == 0 : start == (unread > 0 ? total - unread + 1 : total));

    // Every message read through its file decodes as its bytes do.
    for (int p = 1; p <= total; ++p) {
        Check(area.Move(p, 0) == p);
        const MessageRecord* got = area.Get(0);
        Check(got != nullptr && got->text != nullptr);
        const std::vector<uint8_t>& bytes = *expected.at(area.NumberAt(p));
        const pb::StoredFile file = pb::SplitStoredFile(bytes.data(), bytes.size());
        MessageRecord want{};
        pb::DecodeStoredRecord(file, want);
        Check(std::strcmp(got->fromName, want.fromName) == 0 &&
              std::strcmp(got->toName, want.toName) == 0 &&
              std::strcmp(got->subject, want.subject) == 0 &&
              std::memcmp(&got->from, &want.from, sizeof want.from) == 0 &&
              std::memcmp(&got->to, &want.to, sizeof want.to) == 0);
        const std::string_view shown(got->text);
        Check(shown == file.text.substr(0, file.text.find('\0')));
    }
    if (readInfo && total > 0) {
        MessageInfo info;
        Check(pb::ReadStoredInfo(area, 0, info) && info.position == total && info.count == total &&
              info.number == area.NumberAt(total));
    }
    Check(area.Move(0, 0) == -1 && area.Move(total + 1, 0) == -1);
    Check(area.Get(total + 1) == nullptr);

    // Marking the last one read raises the lastread file to its number when
    // the file can hold it; the bytes after the first two stay.
    if (markRead && total > 0) {
        area.MarkRead(total);
        const long last = area.NumberAt(total);
        const int now = area.StoredNumber();
        Check(last > stored && last <= pb::kMaxStoredNumber ? now == last : now == stored);
        if (lastRead.size() > 2 || now != stored) {
            struct stat st {};
            Check(::stat(paths.lastRead.c_str(), &st) == 0 &&
                  st.st_size == static_cast<off_t>(lastRead.size() > 2 ? lastRead.size() : 2));
        }
        if (now != stored) {
            g_lastRead.present = true;
            g_lastRead.known = false;
        }
    }

    if (deleteCurrent && total > 0) {
        const int at = area.CurrentPosition();
        const long gone = area.NumberAt(at);
        Check(area.Delete(at) == pb::DeleteResult::Deleted);
        Check(area.Total() == total - 1 && area.PositionOf(gone) == 0);
        Check(area.CurrentPosition() == (at <= total - 1 ? at : total - 1));
        for (size_t name = 0; name < kNameCount; ++name)
            if (kNames[name].number == gone)
                g_files[name].present = false;
    }
    return 0;
}

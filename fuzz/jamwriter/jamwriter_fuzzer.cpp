// The JAM writer (plugins/areabase/jam_append.h) on random records: a few
// messages appended to a fresh base, some of them made to fail at one step
// as a full disk would, then the base read back through the reader.
//
// Input: byte 0: the number of records less one (low two bits); bytes 1-2
// the base message number (0 taken as 1); then per record 16 bytes of addresses (origin,
// then destination: zone, net, node, point), a 32-bit attribute mode, a
// 32-bit clock, a byte naming the step that fails (0-5, any other value:
// none), a 16-bit length and that many bytes: the sender's name, the
// receiver's name, the subject and the text, separated by NUL bytes.
//
// Checked: a failed append leaves all three files as they were, byte for
// byte, and says why; a saved one takes the next number. The reader then
// sees exactly the messages saved, in order, each with the names, subject,
// addresses, attributes, date, MSGID and REPLY written; its text is the
// body lines as written, each ended by CR, then the kludge lines, MSGID,
// REPLY and PID first; an answer is linked from the message it answers. The
// base header counts the messages, the index points at each header, and
// the header and text files hold nothing but the headers and texts written.
//
// The base's files are emptied and rewritten in place for every input,
// under TMPDIR (/dev/shm when fuzz/run-all.sh runs it). The writer always
// works on the files; the reader mostly gets the bytes the checks read
// back from them (the same bytes, without its dozen opens and looks), and
// the files themselves for one input in eight (ReadsFiles): jam_file_fuzzer
// holds the file reader to what the memory one reads.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "korvina/plugin.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_append.h"
#include "plugins/areabase/jam_base.h"
#include "plugins/areabase/jam_crc.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/ftninfo/ftn_address.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace jam = korvina::jam;
using korvina::platform::LoadU16;
using korvina::platform::LoadU32;

using korvina::fuzz::Check;

const std::string& BasePath() {
    static const std::string path =
        korvina::fixtures::ProcessScratchDirectory("jamwriter-fuzz-") + "/base";
    return path;
}

// The base's four files, opened once for the whole run and emptied for each
// input: a fresh base per input costs no path lookup, and the writer and
// the reader still open the files by name as they always do. These
// descriptors take no lock and are never closed, so they cannot drop the
// writer's lock either.
enum FileSlot { kJhr, kJdt, kJdx, kJlr, kFiles };

int FileOf(FileSlot slot) {
    static const auto fds = [] {
        const char* const extensions[kFiles] = {jam::kHeaderExtension, jam::kTextExtension,
                                                jam::kIndexExtension, jam::kLastReadExtension};
        std::array<int, kFiles> out{};
        for (size_t i = 0; i < kFiles; ++i) {
            out[i] =
                ::open((BasePath() + extensions[i]).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            Check(out[i] >= 0);
        }
        return out;
    }();
    return fds[slot];
}

// Each file's size as last read whole or written here, while nothing but
// the writer under test changed it since: a file already as short as a
// fresh base wants it is not cut again.
size_t g_known[kFiles] = {};
bool g_knownAll = false;

// The file's bytes, read straight: the writer's lock must not be touched.
// One read serves when the file is smaller than the buffer, as it is for
// every input the length limit lets through.
using Bytes = std::vector<uint8_t>;
Bytes Slurp(FileSlot slot) {
    Bytes out;
    const int fd = FileOf(slot);
    static uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()));
        Check(n >= 0);
        out.insert(out.end(), buffer, buffer + n);
        if (static_cast<size_t>(n) < sizeof buffer) {
            g_known[slot] = out.size();
            return out;
        }
    }
}

// The file made to hold exactly `bytes`.
void Put(FileSlot slot, std::string_view bytes) {
    const int fd = FileOf(slot);
    Check(bytes.empty() ||
          ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    if (!g_knownAll || g_known[slot] > bytes.size())
        Check(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0);
    g_known[slot] = bytes.size();
}

// Whether the reader opens the files for this input: one in eight, chosen
// by a hash of all its bytes. No field of the input steers it, so a corpus
// that keeps what the file reader's code adds does not drift into reading
// files for most inputs: any change to an input draws again.
bool ReadsFiles(const uint8_t* data, size_t size) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    for (; i < size; ++i)
        h = (h ^ data[i]) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return (h & 7) == 0;
}

struct Input {
    MessageRecord record{};
    std::string text;
    uint32_t mode = 0;
    std::time_t now = 0;
    int failAt = -1;  // the AppendStep that fails, -1 none
};

FtnAddress Address(const uint8_t* p) {
    return FtnAddress{LoadU16(p), LoadU16(p + 2), LoadU16(p + 4), LoadU16(p + 6)};
}

void Fill(char* field, size_t size, std::string_view text) {
    if (!text.empty())
        std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string_view NextPart(std::string_view& rest) {
    const size_t nul = rest.find('\0');
    const std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}

// The text as the reader gives it back: the body's lines, each ended by CR,
// then the kludge lines, MSGID, REPLY and PID first (the last of each with
// a value), the others as they stood.
struct Expected {
    std::string text;
    std::string msgid, reply;
};

// `text` holds no NUL (the input's parts end at one), so the C string
// functions see all of it.
Expected Expect(const std::string& text) {
    Expected e;
    std::string body, pid, others;
    body.reserve(text.size() + 1);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = at + std::strcspn(text.c_str() + at, "\r\n");
        std::string_view line = std::string_view(text).substr(at, end - at);
        at = end;
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
        if (line.empty() || line.front() != '\x01') {
            body.append(line);
            body.push_back('\r');
            continue;
        }
        line.remove_prefix(1);
        bool named = false;
        for (auto [name, slot] : {std::pair<std::string_view, std::string*>{"MSGID", &e.msgid},
                                  {"REPLY", &e.reply},
                                  {"PID", &pid}}) {
            if (line.size() > name.size() && line.substr(0, name.size()) == name &&
                (line[name.size()] == ':' || line[name.size()] == ' ')) {
                std::string_view value = line.substr(name.size() + 1);
                value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
                *slot = std::string(value);
                named = true;
                break;
            }
        }
        if (!named) {
            others.push_back('\x01');
            others.append(line);
            others.push_back('\r');
        }
    }
    e.text = std::move(body);
    if (!e.msgid.empty())
        e.text += "\x01MSGID: " + e.msgid + "\r";
    if (!e.reply.empty())
        e.text += "\x01REPLY: " + e.reply + "\r";
    if (!pid.empty())
        e.text += "\x01PID: " + pid + "\r";
    e.text += others;
    return e;
}

std::string_view Name(const char* field) {
    // The record's field may be full; the reader keeps 131 characters.
    const std::string_view text = korvina::platform::FieldText(field, KORVINA_MSG_NAME);
    return text.substr(0, std::min<size_t>(text.size(), KORVINA_MSG_NAME - 1));
}

std::string_view Cut(const std::string& s, size_t size) {
    return std::string_view(s).substr(0, std::min(s.size(), size - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t count = 1 + (data[0] & 3);
    const bool readFiles = ReadsFiles(data, size);
    // Numbers start at 1: a reply link of 0 means none, so a message
    // numbered 0 could not be answered.
    const uint32_t baseNumber = std::max<uint32_t>(1, LoadU16(data + 1));
    data += 3;
    size -= 3;
    std::vector<Input> inputs;
    constexpr size_t kFixed = 16 + 4 + 4 + 1 + 2;
    while (inputs.size() < count && size >= kFixed) {
        Input in;
        in.record.from = Address(data);
        in.record.to = Address(data + 8);
        in.mode = LoadU32(data + 16);
        in.now = LoadU32(data + 20);
        in.failAt = data[24] < 6 ? data[24] : -1;
        const size_t length = std::min<size_t>(LoadU16(data + 25), size - kFixed);
        std::string_view rest(reinterpret_cast<const char*>(data) + kFixed, length);
        data += kFixed + length;
        size -= kFixed + length;
        Fill(in.record.fromName, sizeof in.record.fromName, NextPart(rest));
        Fill(in.record.toName, sizeof in.record.toName, NextPart(rest));
        Fill(in.record.subject, sizeof in.record.subject, NextPart(rest));
        in.text = std::string(rest.substr(0, rest.find('\0')));
        inputs.push_back(std::move(in));
    }
    if (inputs.empty())
        return 0;

    // A new, empty base.
    const std::string& base = BasePath();
    std::string header(jam::kFixedHeaderSize, '\0');
    std::memcpy(header.data(), "JAM\0", 4);
    korvina::platform::StoreU32(reinterpret_cast<uint8_t*>(&header[jam::kBaseMessageNumberOffset]),
                                baseNumber);
    Put(kJhr, header);
    Put(kJdt, {});
    Put(kJdx, {});
    // Nothing here writes the last-read file: the reader only reads it.
    if (!g_knownAll)
        Put(kJlr, {});
    g_knownAll = true;

    std::vector<const Input*> saved;
    for (Input& in : inputs) {
        in.record.text = in.text.data();
        jam::AppendOptions options;
        options.now = in.now;
        if (in.failAt >= 0)
            options.beforeStep = [&in](jam::AppendStep step) {
                return static_cast<int>(step) != in.failAt;
            };
        // The files before an append that is to fail, to compare after it.
        Bytes before[3];
        if (in.failAt >= 0) {
            before[0] = Slurp(kJhr);
            before[1] = Slurp(kJdt);
            before[2] = Slurp(kJdx);
        }
        const jam::AppendResult result = jam::AppendMessage(base, in.record, in.mode, options);
        if (in.failAt >= 0) {
            Check(result.number == 0 && !result.error.empty());
            Check(Slurp(kJhr) == before[0] && Slurp(kJdt) == before[1] && Slurp(kJdx) == before[2]);
        } else {
            Check(result.error.empty() && result.number == baseNumber + saved.size());
            saved.push_back(&in);
        }
    }

    // The files hold the saved messages and nothing else.
    Bytes jhr = Slurp(kJhr);
    Bytes jdt = Slurp(kJdt);
    Bytes jdx = Slurp(kJdx);
    const uint8_t* h = jhr.data();
    Check(jhr.size() >= jam::kFixedHeaderSize && std::memcmp(h, "JAM\0", 4) == 0);
    Check(LoadU32(h + jam::kActiveMessagesOffset) == saved.size() &&
          LoadU32(h + jam::kModCounterOffset) == saved.size() &&
          LoadU32(h + jam::kBaseMessageNumberOffset) == baseNumber);
    Check(jdx.size() == saved.size() * jam::kIndexRecordSize);
    size_t at = jam::kFixedHeaderSize;
    size_t textAt = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        const uint8_t* x = jdx.data() + i * jam::kIndexRecordSize;
        Check(LoadU32(x + jam::kIndexHeaderOffsetOffset) == at);
        Check(LoadU32(x) ==
              jam::JamCrc(korvina::platform::FieldText(saved[i]->record.toName, KORVINA_MSG_NAME)));
        Check(at + jam::kMessageHeaderSize <= jhr.size() && std::memcmp(h + at, "JAM\0", 4) == 0);
        Check(LoadU32(h + at + jam::kMessageNumberOffset) == baseNumber + i);
        Check(LoadU32(h + at + jam::kTextOffsetOffset) == textAt);
        textAt += LoadU32(h + at + jam::kTextLengthOffset);
        at += jam::kMessageHeaderSize + LoadU32(h + at + jam::kSubfieldLengthOffset);
    }
    Check(at == jhr.size() && textAt == jdt.size());

    // And the reader sees them as written.
    EchoInfo echo{};
    std::memcpy(echo.name, "FUZZ", 5);
    std::memcpy(echo.path, base.c_str(), base.size() + 1);
    jam::CJamBase reader;
    if (readFiles)
        Check(reader.Open(&echo));
    else
        Check(reader.OpenBytes(&echo,
                               jam::BaseBytes{std::move(jhr), std::move(jdx), std::move(jdt), {}}));
    Check(reader.MessageCount() == saved.size());
    std::vector<Expected> expected;
    for (const Input* in : saved)
        expected.push_back(Expect(in->text));
    for (size_t i = 0; i < saved.size(); ++i) {
        const int position = static_cast<int>(i + 1);
        const Input& in = *saved[i];
        const MessageRecord& r = in.record;
        auto m = reader.ReadMessage(position, true);
        Check(m != nullptr && reader.MessageNumber(position) == baseNumber + i);
        Check(m->record.fromName == Name(r.fromName) && m->record.toName == Name(r.toName) &&
              m->record.subject == Name(r.subject));
        const Expected& e = expected[i];
        Check(std::string_view(m->record.text) == e.text);
        if (r.from.zone != 0)
            Check(korvina::ftn::SameAddress(m->record.from, r.from));
        if (r.to.zone != 0)
            Check(korvina::ftn::SameAddress(m->record.to, r.to));
        else
            Check(korvina::ftn::IsZero(m->record.to));

        MessageInfo info;
        Check(reader.ReadInfo(position, info));
        const bool netmail = !korvina::ftn::IsZero(r.to);
        uint32_t attributes = in.mode | KORVINA_MSG_LOCAL;
        if (!(attributes & (KORVINA_MSG_TYPEECHO | KORVINA_MSG_TYPENET | KORVINA_MSG_TYPELOCAL)))
            attributes |= netmail ? KORVINA_MSG_TYPENET : KORVINA_MSG_TYPEECHO;
        Check(info.attributes == (attributes & ~KORVINA_MSG_DELETED));
        std::tm local{};
        localtime_r(&in.now, &local);
        Check(info.written == static_cast<uint32_t>(in.now + local.tm_gmtoff));
        Check(info.msgid == Cut(e.msgid, sizeof info.msgid) &&
              info.reply == Cut(e.reply, sizeof info.reply));
        // An answer hangs in the reply chain of the message it answers: the
        // first saved one whose MSGID its REPLY names.
        int answered = 0;
        if (!e.reply.empty())
            for (size_t j = 0; j < i && !answered; ++j)
                if (expected[j].msgid == e.reply)
                    answered = static_cast<int>(j + 1);
        Check(info.replyTo == answered);
        if (answered) {
            MessageInfo parent;
            Check(reader.ReadInfo(answered, parent));
            int link = parent.reply1st;
            for (size_t guard = 0; link != 0 && link != position && guard < saved.size(); ++guard) {
                MessageInfo sibling;
                Check(reader.ReadInfo(link, sibling));
                link = sibling.replyNext;
            }
            Check(link == position);
        }
    }
    return 0;
}

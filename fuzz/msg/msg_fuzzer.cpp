// The netmail directory reader on a message file and a lastread file made
// of the input.
//
// Input: byte 0 chooses the lastread file (low two bits: 0, 1 or 2 bytes of
// it follow; 3: no lastread file); the rest is 1.msg. The reader is driven
// through everything the plug-in does with a directory (its MessageInfo
// too), and the text it hands out is read to its NUL, so an unterminated
// buffer shows at once.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "plugins/postbox/msg_info.h"
#include "plugins/postbox/netmail_area.h"
#include "tests/support/msg_writer.h"

namespace {

// A plain buffer, not a std::string, so that it outlives the exit handler
// that removes the directory.
char g_directory[4096];

const std::string& Directory() {
    static const std::string dir = [] {
        const std::string made = korvina::fixtures::MakeTempMsgDirectory("msg_fuzzer.");
        if (made.empty() || made.size() >= sizeof g_directory)
            abort();
        std::memcpy(g_directory, made.c_str(), made.size() + 1);
        std::atexit([] {
            const std::string d = g_directory;
            unlink((d + "/1.msg").c_str());
            unlink((d + "/lastread").c_str());
            rmdir(d.c_str());
        });
        return std::string(g_directory);
    }();
    return dir;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    auto file = korvina::platform::File::Open(path, korvina::platform::File::Mode::Create);
    if (!file || !file->Write(data, size))
        abort();
}

size_t Touch(const MessageRecord* r) {
    if (!r)
        return 0;
    size_t n = std::strlen(r->fromName) + std::strlen(r->toName) + std::strlen(r->subject);
    if (r->text)
        n += std::strlen(r->text);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string& dir = Directory();
    const unsigned choice = data[0] & 3;
    ++data;
    --size;
    unlink((dir + "/lastread").c_str());
    if (choice != 3) {
        const size_t n = choice < size ? choice : size;
        Write(dir + "/lastread", data, n);
        data += n;
        size -= n;
    }
    Write(dir + "/1.msg", data, size);

    korvina::postbox::NetmailArea area;
    EchoInfo echo{};
    std::memcpy(echo.path, dir.data(), dir.size());
    if (!area.Select(echo))
        abort();  // 1.msg is there
    volatile size_t sink = 0;
    sink = sink + Touch(area.Get(0));
    // 1.msg is a message, or the tosser's high-water mark and then none.
    const int total = area.Total();
    if (total != 0 && total != 1)
        abort();
    if (total == 1 && area.Move(1, 0) != 1)
        abort();
    sink = sink + Touch(area.Get(0));
    area.MarkRead(1);
    sink = sink + Touch(area.Get(1));
    // What the header shows of it: the date field, the attribute word and
    // the kludges, each text ended inside its field.
    MessageInfo info;
    if (!korvina::postbox::ReadStoredInfo(area, 1, info) || info.position != 1 || info.count != 1)
        abort();
    if (std::memchr(info.msgid, 0, sizeof info.msgid) == nullptr ||
        std::memchr(info.reply, 0, sizeof info.reply) == nullptr ||
        std::memchr(info.charset, 0, sizeof info.charset) == nullptr)
        abort();
    area.Move(0, 1);
    area.Move(0, 2);
    sink = sink + Touch(area.Get(2));
    sink = sink + static_cast<size_t>(area.StoredNumber());
    return 0;
}

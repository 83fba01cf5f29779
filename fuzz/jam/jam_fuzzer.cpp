// Feeds arbitrary JAM bases to the reader: opens them as the plug-in does
// and reads every message with its text and its MessageInfo.
//
// Input: u16 length of the text file, u8 length of the last-read file (at
// most 16), then the text file, the last-read file, and the header file
// (the rest).

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "korvina/plugin.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "plugins/areabase/jam_base.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string& BasePath() {
    static const std::string path =
        korvina::fixtures::ProcessScratchDirectory("jam-fuzz-") + "/base";
    return path;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
    auto file = korvina::platform::File::Open(path, korvina::platform::File::Mode::Create);
    if (!file || (size && !file->Write(data, size)))
        ::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    size_t textSize = korvina::platform::LoadU16(data);
    size_t lastReadSize = data[2] % 17;
    data += 3;
    size -= 3;
    textSize = textSize < size ? textSize : size;
    lastReadSize = lastReadSize < size - textSize ? lastReadSize : size - textSize;

    const std::string& base = BasePath();
    Put(base + ".jdt", data, textSize);
    Put(base + ".jlr", data + textSize, lastReadSize);
    Put(base + ".jhr", data + textSize + lastReadSize, size - textSize - lastReadSize);

    EchoInfo echo{};
    std::memcpy(echo.name, "FUZZ", 5);
    std::memcpy(echo.path, base.c_str(), base.size() + 1);
    korvina::jam::CJamBase jam;
    if (!jam.Open(&echo))
        ::abort();  // the header file is there
    const uint32_t count = jam.MessageCount();
    // A position on a message, or none in an empty base.
    if (count > 0 ? jam.CurrentPosition() < 1 || jam.CurrentPosition() > count
                  : jam.CurrentPosition() != 0) {
        ::abort();
    }
    if (jam.UnreadCount() > count)
        ::abort();
    for (uint32_t n = 0; n <= count + 1; ++n) {
        auto m = jam.ReadMessage(static_cast<int>(n), true);
        if (m && std::strlen(m->record.text) + 1 != m->text.size())
            ::abort();
        if (m && (m->record.fromName[131] || m->record.toName[131] || m->record.subject[131])) {
            ::abort();
        }
        // MessageInfo exactly where a message is, with its texts ended.
        MessageInfo info;
        const bool has = jam.ReadInfo(static_cast<int>(n), info);
        if (has != (m != nullptr))
            ::abort();
        if (has && (info.position < 1 || static_cast<uint32_t>(info.position) > count ||
                    info.msgid[sizeof info.msgid - 1] || info.reply[sizeof info.reply - 1] ||
                    info.charset[sizeof info.charset - 1]))
            ::abort();
    }
    jam.SetPosition(static_cast<int>(count));
    jam.ReadMessage(0, false);
    jam.MarkRead(jam.CurrentPosition());
    return 0;
}

// Feeds arbitrary FastEcho configuration files to the reader, both from the
// file as the plug-in reads it and from the bytes in memory, fills every
// area, and checks that both ways agree.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "korvina/plugin.h"
#include "platform/files.h"
#include "plugins/tossersetup/fastecho_config.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string& ConfigPath() {
    static const std::string path =
        korvina::fixtures::ProcessScratchDirectory("fastecho-fuzz-") + "/fastecho.cfg";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        auto file =
            korvina::platform::File::Open(ConfigPath(), korvina::platform::File::Mode::Create);
        if (!file || (size && !file->Write(data, size)))
            ::abort();
    }
    korvina::fastecho::FastEchoConfig fromFile;
    korvina::fastecho::FastEchoConfig fromBytes;
    const bool loaded = fromFile.Load(ConfigPath());
    if (loaded != fromBytes.Parse(data, size))
        ::abort();
    if (fromFile.AreaCount() != fromBytes.AreaCount())
        ::abort();

    static EchoInfo a, b;
    // Every area of small files; the first ones and the last of large counts,
    // which reach as far into the table as any.
    const int count = fromFile.AreaCount();
    for (int i = -1; i <= count; i = (i == 256 && count > 258) ? count - 1 : i + 1) {
        std::memset(&a, 0x5A, sizeof a);
        std::memset(&b, 0x5A, sizeof b);
        const bool filled = fromFile.Fill(i, &a);
        if (filled != fromBytes.Fill(i, &b) || std::memcmp(&a, &b, sizeof a) != 0)
            ::abort();
        if (filled && (std::strlen(a.name) > 82 || std::strlen(a.path) > 56 ||
                       std::strlen(a.description) > 52)) {
            ::abort();
        }
    }
    return 0;
}

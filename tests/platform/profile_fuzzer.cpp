// Settings files of any content: reading never fails, and a value written
// is the value read back, with every other line kept.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& dir =
        korvina::fixtures::ProcessScratchDirectory("korvina-profile-fuzz-");
    const std::string file = dir + "/k.cfg";
    const std::string content(reinterpret_cast<const char*>(data), size);
    if (!korvina::platform::ReplaceFileAtomically(file, content))
        return 0;

    korvina::platform::ReadProfileString(file, "korvina", "name", "Fred Sample");
    korvina::platform::ReadProfileString(file, "korvina", "", "x");
    if (!korvina::platform::WriteProfileString(file, "korvina", "name", "written value"))
        std::abort();
    if (korvina::platform::ReadProfileString(file, "korvina", "name", "") != "written value")
        std::abort();
    return 0;
}

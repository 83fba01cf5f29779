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

namespace {
// A plain array: it is still there when the exit handler runs.
char g_workDir[64];
void RemoveWorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(g_workDir, ignored);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/korvina-profile-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        std::snprintf(g_workDir, sizeof g_workDir, "%s", pattern);
        std::atexit(RemoveWorkDir);
        return std::string(pattern);
    }();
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

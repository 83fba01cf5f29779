#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvina::fixtures {

std::string MakeScratchDirectory(std::string_view prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

const std::string& ProcessScratchDirectory(std::string_view prefix) {
    static const std::string dir = [prefix] {
        std::string made = MakeScratchDirectory(prefix);
        if (made.empty())
            std::abort();
        return made;
    }();
    // Registered after `dir` was built, so it runs before `dir` is destroyed.
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return dir;
}

}  // namespace korvina::fixtures

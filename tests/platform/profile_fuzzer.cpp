// Settings files of any content, from memory: reading never fails, and a
// value written is the value read back, with every other key kept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using korvina::platform::ProfileValue;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::string other = ProfileValue(content, "other", "key", "(none)");
    ProfileValue(content, "korvina", "", "x");
    const std::string written =
        korvina::platform::WithProfileStrings(content, "korvina", {{"name", "written value"}});
    if (ProfileValue(written, "korvina", "name", "") != "written value")
        std::abort();
    if (ProfileValue(written, "other", "key", "(none)") != other)
        std::abort();
    return 0;
}

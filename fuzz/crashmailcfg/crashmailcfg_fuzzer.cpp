// Feeds arbitrary bytes to the crashmail.prefs reader as a whole file and
// checks what it makes of them: every area has a tag, none is a template or
// a second definition of a tag, a base type comes with a path and only then,
// and every area fits the host's record.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "korvina/plugin.h"
#include "platform/strings.h"
#include "plugins/crashmailcfg/crashmail_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto config = korvina::crashmail::ParsePrefs(text, "fuzz.prefs", "/run");
    static EchoInfo echo;
    for (size_t i = 0; i < config.areas.size(); ++i) {
        const auto& a = config.areas[i];
        if (a.tag.empty() || korvina::platform::EqualsNoCase(a.tag, "DEFAULT"))
            ::abort();
        if (a.path.empty() != (a.base == korvina::tosser::BaseType::None))
            ::abort();
        if (!a.path.empty() && a.path.front() != '/')
            ::abort();
        for (size_t j = 0; j < i; ++j) {
            if (korvina::platform::EqualsNoCase(config.areas[j].tag, a.tag))
                ::abort();
        }
        std::memset(&echo, 0x5A, sizeof echo);
        korvina::tosser::FillEchoInfo(a, &echo);
        if (std::strlen(echo.name) >= sizeof echo.name ||
            std::strlen(echo.path) >= sizeof echo.path)
            ::abort();
    }
    for (const auto& p : config.problems) {
        if (p.file != "fuzz.prefs" || p.line < 1)
            ::abort();
    }
    return 0;
}

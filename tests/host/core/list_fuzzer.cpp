// Plug-in list files of any content: the names read are never empty, never
// comments, hold no LF and are lowercased, and there is at most one per line
// of the file. (Only one CR before the LF belongs to the line end; another one
// is part of the name, as a text-mode read would leave it.) The content is
// parsed from memory; the file path has targets of its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/core/plugin_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = korvina::PluginHost::ParsePluginList(content);
    const size_t lines = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
    if (names.size() > lines)
        std::abort();
    for (const std::string& name : names) {
        if (name.empty() || name[0] == ';')
            std::abort();
        if (name.find('\n') != std::string::npos)
            std::abort();
        if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            std::abort();
    }
    return 0;
}

// Plug-in list files of any content: the names read are never empty, never
// comments, hold no LF and are lowercased, and there is at most one per line
// of the file. (Only one CR before the LF belongs to the line end; another one
// is part of the name, as a text-mode read would leave it.)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "platform/files.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const std::string& dir = korvina::fixtures::ProcessScratchDirectory("korvina-list-fuzz-");
        if (chdir(dir.c_str()) != 0)
            std::abort();
        korvina::SetSettingsPathForTesting(dir + "/korvina.cfg");
        return true;
    }();
    (void)ready;
    const std::string content(reinterpret_cast<const char*>(data), size);
    if (!korvina::platform::ReplaceFileAtomically("plugins.cfg", content))
        return 0;

    korvina::PluginHost host;
    host.ReadPluginList();
    const size_t lines = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
    if (host.ListNames().size() > lines)
        std::abort();
    for (const std::string& name : host.ListNames()) {
        if (name.empty() || name[0] == ';')
            std::abort();
        if (name.find('\n') != std::string::npos)
            std::abort();
        if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            std::abort();
    }
    return 0;
}

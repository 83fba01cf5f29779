/*
 * Merges what the configuration files of the running area sources say into one identity. Each
 * source adds a path and a parsed configuration; a second pass then sorts the paths into read and
 * unreadable and collects the name and addresses. The files are parsed here directly, not through
 * the plug-ins' entry points.
 */
#include "host/prefs/tosser_import.h"

#include <algorithm>

#include "host/core/plugin_host.h"
#include "host/core/settings.h"
#include "platform/strings.h"
#include "plugins/crashmailcfg/crashmail_prefs.h"
#include "plugins/fidoconfig/fido_config.h"

namespace korvina::prefs {

namespace {

// A record that exists but is in another state does not count.
bool Initialised(const PluginHost& host, const char* name) {
    const int index = host.FindRecord(name);
    return index >= 0 && host.Record(index).state() == PluginState::Initialised;
}

// What the plug-in itself reads: its kept choice, else its default.
std::string ChosenFile(const char* section, std::string (*fallback)()) {
    const std::string kept = ReadPluginSetting(section, "file", "");
    return kept.empty() ? fallback() : kept;
}

}  // namespace

TosserIdentity ReadTosserIdentity(const PluginHost& host) {
    TosserIdentity out;
    std::vector<tosser::TosserConfig> configs;
    std::vector<std::string> paths;
    if (Initialised(host, "crashmailcfg.dll")) {
        paths.push_back(ChosenFile("crashmailcfg", crashmail::DefaultPrefsPath));
        configs.push_back(crashmail::LoadPrefs(paths.back(), ""));
    }
    if (Initialised(host, "fidoconfig.dll")) {
        paths.push_back(ChosenFile("fidoconfig", husky::DefaultConfigPath));
        configs.push_back(husky::LoadFidoconfig(paths.back()));
    }
    // True even when no file could be read, which tells a missing source from an unreadable file.
    out.sourceLoaded = !configs.empty();
    // Both vectors are filled in step, so one index serves configs and paths.
    for (size_t i = 0; i < configs.size(); ++i) {
        const tosser::TosserConfig& config = configs[i];
        if (!config.found) {
            out.unreadable.push_back(paths[i]);
            continue;
        }
        out.files.push_back(paths[i]);
        // The crashmailcfg configuration comes first, so its sysop wins; the fidoconfig one counts
        // only while the name is still empty.
        if (out.name.empty())
            out.name = config.sysop;
        for (const std::string& address : config.addresses) {
            const auto same = [&](const std::string& a) {
                return platform::EqualsNoCase(a, address);
            };
            if (std::none_of(out.addresses.begin(), out.addresses.end(), same))
                out.addresses.push_back(address);
        }
    }
    return out;
}

}  // namespace korvina::prefs

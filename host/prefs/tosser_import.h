// The user's name and addresses as the tosser configuration that an area
// source of this load reads gives them, for Personal info's import.
#pragma once

#include <string>
#include <vector>

namespace korvina {
class PluginHost;
}

namespace korvina::prefs {

struct TosserIdentity {
    bool sourceLoaded = false;       // crashmailcfg.dll or fidoconfig.dll is running
    std::vector<std::string> files;  // the configurations read
    std::vector<std::string> unreadable;
    std::string name;                    // the first SYSOP / Sysop found
    std::vector<std::string> addresses;  // every AKA / Address, in order, without repeats
};

// Reads, now, the configuration of each of those sources that the host has
// initialised: the file kept in its settings section, else its default.
TosserIdentity ReadTosserIdentity(const PluginHost& host);

}  // namespace korvina::prefs

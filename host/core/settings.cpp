#include "host/core/settings.h"

#include <cstdio>
#include <cstring>

#include "platform/dospath.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace korvina {
namespace {

constexpr const char* kSection = "korvina";
constexpr size_t kValueBuffer = 1024;

std::string& PathStorage() {
    static std::string path;
    return path;
}

}  // namespace

const std::string& SettingsPath() {
    return PathStorage();
}

std::string ComputeSettingsPath(const std::string& executablePath, int argc,
                                const char* const* argv) {
    // The executable's directory without its trailing separator. When the
    // executable cannot be found, the current directory stands in for it
    // rather than the file system's root.
    std::string path = "korvina.cfg";
    if (!executablePath.empty())
        path = std::string(platform::DirectoryPart(executablePath)) + "/korvina.cfg";
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg != nullptr && std::strncmp(arg, "/cfg:", 5) == 0)
            path = arg + 5;
    }
    return path;
}

void InitSettingsPath(int argc, const char* const* argv) {
    PathStorage() = ComputeSettingsPath(platform::ExecutablePath(), argc, argv);
}

void SetSettingsPathForTesting(std::string path) {
    PathStorage() = std::move(path);
}

namespace {

const char* Keep(char (&buffer)[kValueBuffer], const std::string& value) {
    const size_t n = value.size() < kValueBuffer - 1 ? value.size() : kValueBuffer - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return buffer;
}

bool HasAnyOf(const char* text, const char* forbidden) {
    return std::strpbrk(text, forbidden) != nullptr;
}

}  // namespace

const char* ReadSetting(const char* key, const char* fallback) {
    // One buffer shared by every read, as callers are told: the pointer lives
    // until the next read.
    static char buffer[kValueBuffer];
    return Keep(buffer,
                platform::ReadProfileString(SettingsPath(), kSection, key != nullptr ? key : "",
                                            fallback != nullptr ? fallback : ""));
}

bool IsPluginSection(const char* section) {
    return section != nullptr && section[0] != '\0' && !HasAnyOf(section, "[]=\r\n") &&
           !platform::EqualsNoCase(section, kSection);
}

bool IsPluginKey(const char* key) {
    return key != nullptr && key[0] != '\0' && key[0] != ';' && key[0] != '[' &&
           !HasAnyOf(key, "=\r\n");
}

const char* ReadPluginSetting(const char* section, const char* key, const char* fallback) {
    // Apart from the host's buffer, so that a plug-in's read never clobbers
    // a value the host is still holding.
    static char buffer[kValueBuffer];
    const char* other = fallback != nullptr ? fallback : "";
    if (!IsPluginSection(section) || !IsPluginKey(key) || SettingsPath().empty())
        return Keep(buffer, other);
    return Keep(buffer, platform::ReadProfileString(SettingsPath(), section, key, other));
}

bool WritePluginSetting(const char* section, const char* key, const char* value) {
    if (!IsPluginSection(section) || !IsPluginKey(key) || SettingsPath().empty())
        return false;
    return platform::WriteProfileString(SettingsPath(), section, key,
                                        value != nullptr ? value : "");
}

bool WriteSetting(const char* key, const char* value) {
    if (key == nullptr || SettingsPath().empty())
        return false;
    return platform::WriteProfileString(SettingsPath(), kSection, key,
                                        value != nullptr ? value : "");
}

void LoadUserData(std::string& userName, std::vector<std::string>& akas) {
    userName = ReadSetting("name", "Fred Sample");
    akas.clear();
    for (int i = 1; i <= 16; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "aka%d", i);
        const std::string value = ReadSetting(key, "none");
        // Only the exact word marks a free slot; "None" is an address typed
        // by the user, and a free slot does not end the list.
        if (value != "none")
            akas.push_back(value);
    }
}

}  // namespace korvina

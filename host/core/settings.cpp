#include "host/core/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/core/install_layout.h"
#include "platform/dospath.h"
#include "platform/files.h"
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

// The installed tree the running program belongs to, if any; fixed with the
// settings path.
std::optional<InstalledLayout>& LayoutStorage() {
    static std::optional<InstalledLayout> layout;
    return layout;
}

// The value of the last "/cfg:" argument, or nothing.
std::optional<std::string> CfgArgument(int argc, const char* const* argv) {
    std::optional<std::string> path;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg != nullptr && std::strncmp(arg, "/cfg:", 5) == 0)
            path = arg + 5;
    }
    return path;
}

std::string UserSettingsPath() {
    const std::string dir = UserConfigDirectory();
    return dir.empty() ? std::string() : dir + "/korvina.cfg";
}

}  // namespace

const std::string& SettingsPath() {
    return PathStorage();
}

std::string ComputeSettingsPath(const std::string& executablePath, int argc,
                                const char* const* argv) {
    if (std::optional<std::string> given = CfgArgument(argc, argv))
        return *given;
    // No user can write next to an installed program.
    if (FindInstalledLayout(executablePath)) {
        if (std::string user = UserSettingsPath(); !user.empty())
            return user;
    }
    // The executable's directory without its trailing separator. When the
    // executable cannot be found, the current directory stands in for it
    // rather than the file system's root.
    if (executablePath.empty())
        return "korvina.cfg";
    return std::string(platform::DirectoryPart(executablePath)) + "/korvina.cfg";
}

void InitSettingsPath(int argc, const char* const* argv) {
    const std::string executable = platform::ExecutablePath();
    LayoutStorage() = FindInstalledLayout(executable);
    PathStorage() = ComputeSettingsPath(executable, argc, argv);
    // The first start of an installed program makes the user's own copies
    // of the defaults. When that fails (no writable home), the program still
    // runs on the defaults and the installed plug-in list.
    if (LayoutStorage() && !CfgArgument(argc, argv) && PathStorage() == UserSettingsPath())
        SeedUserConfig(*LayoutStorage(), std::string(platform::DirectoryPart(PathStorage())));
}

void SetSettingsPathForTesting(std::string path) {
    PathStorage() = std::move(path);
    LayoutStorage().reset();
}

std::string ResolveSettingsPath(std::string_view value) {
    const bool rooted = !value.empty() && (value[0] == '/' || value[0] == '\\');
    const bool drive =
        value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':';
    if (rooted || drive)
        return std::string(value);
    const std::string_view settings = SettingsPath();
    const std::string_view dir = platform::DirectoryPart(settings);
    // A settings file named without a directory lies in the current one, and
    // so do the files relative to it.
    if (dir.empty() && (settings.empty() || settings[0] != '/'))
        return std::string(value);
    std::string path = std::string(dir) + "/";
    path += value;
    return path;
}

std::string PluginListPath() {
    return ResolveSettingsPath(ReadSetting("plugins", "plugins.cfg"));
}

std::string PluginListSource() {
    std::string path = PluginListPath();
    if (LayoutStorage() && ReadSetting("plugins", "")[0] == '\0' && !platform::IsRegularFile(path))
        return LayoutStorage()->dataDirectory + "/plugins.cfg";
    return path;
}

std::string PluginDirectory() {
    std::string dir = ReadSetting("pluginspath", "");
    if (dir.empty())
        dir = LayoutStorage() ? LayoutStorage()->pluginDirectory : "plugins";
    dir = ResolveSettingsPath(dir);
    while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    return dir;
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

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The entries of the open batch, or null when none is open.
std::optional<Entries>& Batch() {
    static std::optional<Entries> batch;
    return batch;
}

}  // namespace

SettingsBatch::SettingsBatch() {
    Batch().emplace();
}

SettingsBatch::~SettingsBatch() {
    Batch().reset();
}

bool SettingsBatch::Commit() {
    if (!Batch() || Batch()->empty())
        return true;
    if (SettingsPath().empty()) {
        errno = ENOENT;
        return false;
    }
    if (!platform::WriteProfileStrings(SettingsPath(), kSection, *Batch()))
        return false;
    Batch()->clear();
    return true;
}

std::string SettingsWriteFailure(int error) {
    return "The settings could not be saved to " + SettingsPath() + ": " +
           std::strerror(error != 0 ? error : EIO) + ".";
}

bool WriteSetting(const char* key, const char* value) {
    if (key == nullptr)
        return false;
    return WriteSettings({{key, value != nullptr ? value : ""}});
}

bool WriteSettings(const Entries& entries) {
    if (Batch()) {
        Batch()->insert(Batch()->end(), entries.begin(), entries.end());
        return true;
    }
    if (SettingsPath().empty())
        return false;
    return platform::WriteProfileStrings(SettingsPath(), kSection, entries);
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

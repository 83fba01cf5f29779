#include "host/core/install_layout.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace korvina {
namespace {

namespace fs = std::filesystem;

// The install rules pass the same relative directories they install to.
#ifndef KORVINA_INSTALL_BINDIR
#define KORVINA_INSTALL_BINDIR "bin"
#endif
#ifndef KORVINA_INSTALL_DATADIR
#define KORVINA_INSTALL_DATADIR "share/korvina"
#endif
#ifndef KORVINA_INSTALL_PLUGINDIR
#define KORVINA_INSTALL_PLUGINDIR "lib/korvina/plugins"
#endif

constexpr const char* kDefaultFiles[] = {"korvina.cfg", "plugins.cfg"};

// Creates `dir` and its missing parents with mode 0700, as the base
// directory rules ask of a configuration directory made on a user's behalf.
bool MakePrivateDirectories(const fs::path& dir) {
    std::error_code error;
    if (fs::is_directory(dir, error))
        return true;
    if (dir.has_parent_path() && dir.parent_path() != dir &&
        !MakePrivateDirectories(dir.parent_path()))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(dir, error));
}

}  // namespace

std::optional<InstalledLayout> FindInstalledLayout(const std::string& executablePath) {
    if (executablePath.empty() || executablePath.front() != '/')
        return std::nullopt;
    fs::path prefix = fs::path(executablePath).parent_path();
    const fs::path bindir = fs::path(KORVINA_INSTALL_BINDIR).lexically_normal();
    // Walk up one level per component of the bin directory, each of which
    // must be the one the program was installed under.
    std::vector<fs::path> components(bindir.begin(), bindir.end());
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        if (prefix.filename() != *it)
            return std::nullopt;
        prefix = prefix.parent_path();
    }
    InstalledLayout layout;
    layout.dataDirectory = (prefix / KORVINA_INSTALL_DATADIR).lexically_normal().string();
    layout.pluginDirectory = (prefix / KORVINA_INSTALL_PLUGINDIR).lexically_normal().string();
    std::error_code error;
    if (!fs::is_directory(layout.dataDirectory, error))
        return std::nullopt;
    return layout;
}

std::string UserConfigDirectory() {
    // A relative XDG_CONFIG_HOME is to be ignored, not taken from wherever
    // the program happens to be started.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return (fs::path(xdg) / "korvina").lexically_normal().string();
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else if (const passwd* entry = ::getpwuid(::getuid());
               entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        home = entry->pw_dir;
    }
    if (home.empty())
        return {};
    return (fs::path(home) / ".config" / "korvina").lexically_normal().string();
}

bool SeedUserConfig(const InstalledLayout& layout, const std::string& configDirectory) {
    if (configDirectory.empty() || !MakePrivateDirectories(configDirectory))
        return false;
    bool ok = true;
    for (const char* name : kDefaultFiles) {
        const fs::path target = fs::path(configDirectory) / name;
        std::error_code error;
        if (fs::exists(fs::symlink_status(target, error)))
            continue;
        const fs::path source = fs::path(layout.dataDirectory) / name;
        if (!fs::copy_file(source, target, fs::copy_options::skip_existing, error))
            ok = false;
    }
    return ok;
}

}  // namespace korvina

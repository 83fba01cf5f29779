// Where an installed korvina finds what it was installed with, and where a
// user's own settings go.
//
// The installed tree is found from the program's own path, so that a package
// unpacked anywhere (or a prefix chosen at install time) works as well as
// /usr. A program run from the build tree has no installed tree beside it and
// keeps its settings next to itself.
#pragma once

#include <optional>
#include <string>

namespace korvina {

struct InstalledLayout {
    std::string dataDirectory;    // the defaults: korvina.cfg, plugins.cfg
    std::string pluginDirectory;  // the plug-in libraries
};

// The installed tree around the program at `executablePath`: its directory
// is the prefix's bin directory, and the prefix holds the data directory.
// Nothing for a program in a build tree.
std::optional<InstalledLayout> FindInstalledLayout(const std::string& executablePath);

// $XDG_CONFIG_HOME/korvina, or ~/.config/korvina when that variable is unset
// or not an absolute path. Empty when no home directory is known.
std::string UserConfigDirectory();

// Makes `configDirectory` (mode 0700, as the parents it needs) and copies
// into it each default file of the layout that it does not hold yet; a file
// that exists is never touched. False when the directory or a file could
// not be made.
bool SeedUserConfig(const InstalledLayout& layout, const std::string& configDirectory);

}  // namespace korvina

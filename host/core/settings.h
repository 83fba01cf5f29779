// Where the host keeps its settings, and its access to them.
//
// The settings file is an INI file; the host uses its section "korvina". The
// path is fixed once at start-up (InitSettingsPath) and readable by every
// part of the host.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvina {

// The full path of the settings file. Empty until InitSettingsPath (or the
// testing setter) ran; never changes afterwards during a normal run.
const std::string& SettingsPath();

// Fixes SettingsPath. Every argument after argv[0] that begins with exactly
// "/cfg:" (case-sensitive) names the file with the rest of the argument, and
// the last one wins; other arguments are ignored. Without one, an installed
// program (see install_layout.h) uses korvina.cfg in the user's
// configuration directory, made from the installed defaults on its first
// start, and a program in a build tree korvina.cfg next to itself.
void InitSettingsPath(int argc, const char* const* argv);

// The path that InitSettingsPath would compute, without storing it or
// making anything.
std::string ComputeSettingsPath(const std::string& executablePath, int argc,
                                const char* const* argv);

// Sets the path, and forgets any installed tree (as for a build tree).
void SetSettingsPathForTesting(std::string path);

// The plug-in list file: setting "plugins" (default "plugins.cfg"). The
// Plugin Manager writes this file.
std::string PluginListPath();
// The file the plug-in list is read from: PluginListPath(), or, for an
// installed program whose settings name no list and whose default list file
// is missing, the installed default list.
std::string PluginListSource();
// The directory plug-ins are loaded from and offered in, without a trailing
// separator: setting "pluginspath", by default "plugins\" beside the
// settings file, or the installed plug-in directory for an installed
// program.
std::string PluginDirectory();
// A path from a setting, with a relative one taken relative to the settings
// file's directory (so the settings work whatever the current directory).
// Host paths ("/..."), drive paths ("d:\...") and rooted DOS paths are kept
// as they are.
std::string ResolveSettingsPath(std::string_view value);

// The value of `key` in section "korvina" of the settings file, or `fallback`
// when the file, section or key is absent. Values longer than 1023 characters
// are cut to 1023. The pointer refers to one shared buffer and stays valid
// until the next ReadSetting call; copy what you keep.
const char* ReadSetting(const char* key, const char* fallback);

// Writes `key` = `value` in section "korvina", creating file, section and key
// as needed and keeping every other line. False when the file cannot be
// written, with errno set to the reason (see SettingsWriteFailure); a
// settings file that exists but cannot be read is never replaced.
bool WriteSetting(const char* key, const char* value);
// Writes every key = value of `entries` in section "korvina" at once: the
// file is replaced one time, not once for each key.
bool WriteSettings(const std::vector<std::pair<std::string, std::string>>& entries);

// While a batch lives, WriteSetting and WriteSettings only collect their
// entries (and report success); Commit writes them all with one replacement
// of the file, so that a dialog's OK is one write, whole or not at all. A
// batch dropped without Commit writes nothing. Batches do not nest.
class SettingsBatch {
  public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    // Writes what was collected; true when nothing was. On failure the
    // entries are kept, so that Commit can be tried again.
    bool Commit();
};

// What the user is told when a write of the settings failed with `error`
// (an errno): which file, and why.
std::string SettingsWriteFailure(int error);

// Plug-in settings (HostGetSetting/HostWriteSetting): the same file, in a
// section of the plug-in's own. A section is usable when it is not empty, is
// not the host's own "korvina" (whatever its case) and holds no '[', ']',
// '=' or line break; a key when it is not empty, does not start with ';' or
// '[' and holds no '=' or line break. Anything else is refused, so a plug-in
// can neither reach the host's settings nor add lines of its own.
bool IsPluginSection(const char* section);
bool IsPluginKey(const char* key);
// The value, or `fallback` when absent or refused (null fallback: ""). A
// buffer of its own, valid until the next ReadPluginSetting; cut to 1023.
const char* ReadPluginSetting(const char* section, const char* key, const char* fallback);
// False when refused or when the file cannot be written. A null value
// writes an empty one.
bool WritePluginSetting(const char* section, const char* key, const char* value);

// Fills the user name ("name", default "Fred Sample") and the AKA list (the
// keys aka1..aka16 whose value is not exactly "none", in key order).
void LoadUserData(std::string& userName, std::vector<std::string>& akas);

}  // namespace korvina

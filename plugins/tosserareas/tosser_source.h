// One tosser configuration as an area source: the file it reads (kept
// between runs), what it read, the Config dialog that chooses the file, and
// the reload through the host when the choice or the file changes.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"
#include "plugins/tosserareas/tosser_areas.h"

namespace korvina::tosser {

struct SourceTraits {
    const char* name;       // the plug-in's name, for messages: "crashmailcfg"
    const char* fileLabel;  // "crashmail.prefs", "fidoconfig"
    // The file when the user has chosen none.
    std::string (*defaultPath)();
    // Reads the file; runDirectory is empty unless the source has one.
    TosserConfig (*load)(const std::string& path, const std::string& runDirectory);
    // Where the tosser runs when the user has not said, for relative paths;
    // null for a source that has no such setting.
    std::string (*defaultRunDirectory)(std::string_view path);
};

class TosserSource {
  public:
    explicit TosserSource(SourceTraits traits) : traits_(traits) {}

    void Init(const HostServices* services);
    void Done();
    // The Config dialog; on OK the choice is kept and the areas read again.
    void Config();
    // Reads the file again when it changed on disk since it was read; checks
    // every few seconds.
    void Idle(int time);

    int Count() const { return static_cast<int>(config_.areas.size()); }
    bool Fill(int index, EchoInfo* out) const;
    // Kind, own address and base type of area index, as far as out->size
    // reaches.
    bool FillInfo(int index, AreaInfo* out) const;
    const TosserConfig& Loaded() const { return config_; }

    // The file read: the user's choice, else the default.
    std::string Path() const;
    std::string RunDirectory() const;
    // Empty strings choose the defaults. The choice is kept in the host's
    // settings (keys "file" and "rundir" of the plug-in's section) when the
    // host offers them.
    void Choose(const std::string& path, const std::string& runDirectory);

    const SourceTraits& traits() const { return traits_; }

  private:
    void Load();
    void Refresh();
    bool HasSettings() const;
    void Keep();
    std::vector<time_t> Stamps() const;

    SourceTraits traits_;
    HostServices services_{};
    bool initialised_ = false;
    bool pending_ = false;  // chosen before Init, not kept yet
    std::string chosenPath_, chosenRunDirectory_;
    TosserConfig config_;
    std::vector<time_t> stamps_;
    int lastCheck_ = 0;
};

// A description in the OEM code page that message texts use: a
// configuration written in UTF-8 (as Linux editors write) is converted, any
// other is passed unchanged.
std::string DescriptionForHost(std::string_view description);

}  // namespace korvina::tosser

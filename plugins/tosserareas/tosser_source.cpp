/*
 * Keeps one tosser configuration loaded for the host and answers its questions from memory. Init
 * takes the host's services, settles which path is in force and loads; Choose and Idle load again
 * and then ask the host to refresh. Load replaces config_ and the file times together, and Idle
 * compares those times with the disk to notice a change. Fill and FillInfo index the areas of the
 * latest load, so an index is good only until the next one. A choice made before Init is held in
 * pending_ until the host's settings can be reached.
 */
#include "plugins/tosserareas/tosser_source.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "platform/strings.h"

namespace korvina::tosser {

namespace {

// How often Idle looks at the files' times, in seconds.
constexpr int kCheckInterval = 5;

// Plain ASCII gives false as well, since it needs no conversion. A text in a single-byte code page
// rarely has its high bytes in the pattern of lead and continuation bytes, which is what tells the
// two apart.
bool IsValidUtf8WithHighBytes(std::string_view text) {
    bool high = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            // A sequence broken off at the end of the text fails just like a wrong continuation
            // byte.
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        high = true;
        i += more + 1;
    }
    return high;
}

}  // namespace

// With code page 437 the bytes C3 A9 (e acute) are converted to 82, while a lone 82 is no UTF-8
// and passes as it is.
std::string DescriptionForHost(std::string_view description) {
    const std::string oem = platform::OemCodePage();
    if (!IsValidUtf8WithHighBytes(description) || platform::EqualsNoCase(oem, "UTF-8") ||
        platform::EqualsNoCase(oem, "UTF8"))
        return std::string(description);
    return platform::ConvertCodePage(description, "UTF-8", oem);
}

void TosserSource::Init(const HostServices* services) {
    if (services)
        std::memcpy(&services_, services, sizeof services_);
    // Set before the branches below, because HasSettings, and Keep through it, refuse to work
    // until it is true.
    initialised_ = services != nullptr;
    if (pending_) {
        // Chosen in the Plugin Manager before this load: that choice holds,
        // and is kept from now on.
        pending_ = false;
        Keep();
    } else if (HasSettings()) {
        chosenPath_ = services_.HostGetSetting(traits_.name, "file", "");
        if (traits_.defaultRunDirectory)
            chosenRunDirectory_ = services_.HostGetSetting(traits_.name, "rundir", "");
    } else {
        // Without settings nothing can be recalled, so a path left from an earlier session gives
        // way to the default.
        chosenPath_.clear();
        chosenRunDirectory_.clear();
    }
    Load();
}

bool TosserSource::HasSettings() const {
    // The settings services sit behind the 1.1 table: only a host that says
    // it is 1.2 has them.
    return initialised_ && services_.HostGetVersion &&
           services_.HostGetVersion() >= KORVINA_VERSION_1_2 && services_.HostGetSetting &&
           services_.HostWriteSetting;
}

// The chosen paths stay, so the Config dialog can still show them after unloading. services_ is
// not cleared either, but no call goes through it while initialised_ is false.
void TosserSource::Done() {
    config_ = TosserConfig{};
    stamps_.clear();
    initialised_ = false;
}

std::string TosserSource::Path() const {
    return chosenPath_.empty() ? traits_.defaultPath() : chosenPath_;
}

// The default follows the file in force, so choosing another file can move the run directory too,
// unless one was chosen.
std::string TosserSource::RunDirectory() const {
    if (!traits_.defaultRunDirectory)
        return {};
    return chosenRunDirectory_.empty() ? traits_.defaultRunDirectory(Path()) : chosenRunDirectory_;
}

void TosserSource::Choose(const std::string& path, const std::string& runDirectory) {
    chosenPath_ = path;
    chosenRunDirectory_ = runDirectory;
    // Keep does nothing before Init, so the flag has the next Init store this choice instead of
    // reading an older setting over it.
    pending_ = !initialised_;
    Keep();
    Load();
    // Comes after Load, so that a host asking for the areas during the refresh gets the new ones.
    Refresh();
}

void TosserSource::Keep() {
    if (!HasSettings())
        return;
    // An empty string is written as it is, so a return to the default replaces an earlier choice.
    services_.HostWriteSetting(traits_.name, "file", chosenPath_.c_str());
    if (traits_.defaultRunDirectory)
        services_.HostWriteSetting(traits_.name, "rundir", chosenRunDirectory_.c_str());
}

void TosserSource::Load() {
    config_ = traits_.load(Path(), RunDirectory());
    // Taken after config_ is replaced, since Stamps goes by the list of files just read, includes
    // among them.
    stamps_ = Stamps();
    // The only place a user of a reader without a console finds these is
    // the Config dialog; a terminal gets them once per reading too.
    for (const Problem& problem : config_.problems)
        std::fprintf(stderr, "%s: %s\n", traits_.name, Describe(problem).c_str());
}

void TosserSource::Refresh() {
    if (initialised_ && services_.HostRefresh) {
        services_.HostRefresh(KORVINA_REFRESH_AREAS | KORVINA_REFRESH_MAP | KORVINA_REFRESH_PANELS);
    }
}

std::vector<time_t> TosserSource::Stamps() const {
    std::vector<std::string> files = config_.files;
    // When nothing was read, the main path is watched, so a file created later is picked up.
    if (files.empty())
        files.push_back(Path());
    std::vector<time_t> out;
    for (const std::string& file : files) {
        struct stat st;
        // A file that cannot be examined counts as time 0, so its removal or return shows as a
        // change.
        out.push_back(::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0);
    }
    return out;
}

void TosserSource::Idle(int time) {
    // With a last check at 100, a call at 103 returns and one at 105 looks. A time below the last
    // one looks at once, so a clock that starts over does not stop the checks.
    if (!initialised_ || (time >= lastCheck_ && time - lastCheck_ < kCheckInterval))
        return;
    lastCheck_ = time;
    // Any difference counts, not just a later time, so an older copy put back is read too.
    if (Stamps() == stamps_)
        return;
    Load();
    Refresh();
}

bool TosserSource::Fill(int index, EchoInfo* out) const {
    if (!out || index < 0 || index >= Count())
        return false;
    // A copy, so that config_ keeps the description as written. It is converted before
    // FillEchoInfo fits it to the field, because the conversion can change its length.
    Area area = config_.areas[static_cast<size_t>(index)];
    area.description = DescriptionForHost(area.description);
    FillEchoInfo(area, out);
    return true;
}

namespace {

int KindCode(AreaKind kind) {
    switch (kind) {
        case AreaKind::Echo:
            return KORVINA_AREA_ECHO;
        case AreaKind::Netmail:
            return KORVINA_AREA_NETMAIL;
        case AreaKind::Local:
            return KORVINA_AREA_LOCAL;
        case AreaKind::Bad:
            return KORVINA_AREA_BAD;
        case AreaKind::Dupe:
            return KORVINA_AREA_DUPE;
    }
    return KORVINA_AREA_UNKNOWN;
}

// Known types get one fixed spelling, so "Opus" is shown as "MSG"; an unknown one is shown as the
// configuration wrote it.
std::string BaseTypeText(const Area& area) {
    switch (area.base) {
        case BaseType::None:
            return "Passthrough";
        case BaseType::Jam:
            return "JAM";
        case BaseType::Msg:
            return "MSG";
        case BaseType::Squish:
            return "Squish";
        case BaseType::Other:
            break;
    }
    return area.baseName;
}

}  // namespace

bool TosserSource::FillInfo(int index, AreaInfo* out) const {
    if (!out || index < 0 || index >= Count())
        return false;
    const Area& area = config_.areas[static_cast<size_t>(index)];
    AreaInfo info;
    // Zeroed first, so that padding and fields not set below hold no stray stack bytes when the
    // record is copied out.
    std::memset(&info, 0, sizeof info);
    info.size = sizeof info;
    info.kind = KindCode(area.kind);
    info.address = ParseAddress(area.address);
    platform::CopyToField(info.baseType, sizeof info.baseType, BaseTypeText(area));
    // The record is built in full here and then copied only as far as the caller's size reaches,
    // so a caller with a shorter AreaInfo is not written past its end.
    return KorvinaFillRecord(out, &info, sizeof info) != 0;
}

}  // namespace korvina::tosser

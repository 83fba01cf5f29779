#include "platform/dospath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/dir_names.h"
#include "platform/strings.h"

namespace korvina::platform {

namespace {

bool Exists(const std::string& path, struct stat* seen = nullptr) {
    struct stat st;
    return ::lstat(path.c_str(), seen ? seen : &st) == 0;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

// Appends `name` to the path `path` as a further component.
void Append(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    path.append(name);
}

std::string Join(const std::string& base, std::string_view name) {
    std::string joined;
    joined.reserve(base.size() + name.size() + 1);
    joined = base;
    Append(joined, name);
    return joined;
}

}  // namespace

namespace {

// Appends the directory drive `letter` stands for, without a trailing slash.
void AppendDriveDirectory(std::string& out, char letter) {
    char var[] = "KORVINA_DRIVE_?";
    var[sizeof var - 2] = AsciiUpper(letter);
    const size_t start = out.size();
    if (const char* value = std::getenv(var); value && *value) {
        out.append(value);
    } else {
        out += HomeDirectory();
        out += "/.korvina/drives/";
        out += AsciiLower(letter);
    }
    while (out.size() > start + 1 && out.back() == '/')
        out.pop_back();
}

// The components of a path, held in place up to a depth no real path
// reaches: every look-up of a start splits one.
class Components {
  public:
    void Add(std::string_view comp) {
        if (count_ < kInPlace)
            inPlace_[count_] = comp;
        else
            more_.push_back(comp);
        ++count_;
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](size_t i) const {
        return i < kInPlace ? inPlace_[i] : more_[i - kInPlace];
    }
    std::string_view back() const { return (*this)[count_ - 1]; }

  private:
    static constexpr size_t kInPlace = 24;
    std::string_view inPlace_[kInPlace];
    std::vector<std::string_view> more_;
    size_t count_ = 0;
};

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::string DriveDirectory(char letter) {
    std::string dir;
    AppendDriveDirectory(dir, letter);
    return dir;
}

namespace {

// Within a moment (LookUpMoment): the directory part of the path last
// answered below the directory held for the moment, as the caller spelt it,
// and the host directory it stands for. The next file of the same directory
// (the bases of a start share one) is looked at there without the path being
// taken apart and built again: the drives, like the directories, stand
// still for a moment.
struct MomentPath {
    uint64_t moment = 0;
    std::string spelt;
    std::string host;       // as spelt, below the drive's or the root's directory
    bool resolved = false;  // answered by a remembered resolution (dir_names.h)
};

thread_local MomentPath t_momentPath;

void RememberMomentPath(uint64_t moment, std::string_view spelt, std::string_view host,
                        bool resolved) {
    t_momentPath.moment = moment;
    t_momentPath.spelt.assign(spelt);
    t_momentPath.host.assign(host);
    t_momentPath.resolved = resolved;
}
// The directory part and the last component of `path`, when it has both and
// the last one names an entry (not "." or "..").
bool SplitLeaf(std::string_view path, std::string_view& dir, std::string_view& leaf) {
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1]))
        --cut;
    if (cut == 0 || cut == path.size())
        return false;
    dir = path.substr(0, cut - 1);
    leaf = path.substr(cut);
    return leaf != "." && leaf != "..";
}

// The host path a remembered resolution gave for `name`: its entry as
// listed, or the name as spelt where the directory has none; nothing when the
// resolution could not tell.
std::optional<std::string> Answer(KnownName known, const std::string& dir, const std::string& found,
                                  std::string_view name) {
    switch (known) {
        case KnownName::Found:
            return Join(dir, found);
        case KnownName::Missing:
            return Join(dir, name);
        case KnownName::Unknown:
            break;
    }
    return std::nullopt;
}

// HostPath, with the lstat of the answer where the path layer took one, when
// `seen` and `looked` are given. With `unlooked` given, a path that no
// remembered directory answers for comes back spelt as it is, without the
// look that would tell whether it exists so (`*unlooked` then true).
std::string Resolve(std::string_view path, struct stat* seen, bool* looked,
                    bool* unlooked = nullptr) {
    if (looked != nullptr)
        *looked = false;
    if (unlooked != nullptr)
        *unlooked = false;
    std::string_view speltDir, leaf;
    const uint64_t moment = unlooked == nullptr ? CurrentLookUpMoment() : 0;
    const bool split = moment != 0 && SplitLeaf(path, speltDir, leaf);
    if (split && t_momentPath.moment == moment && t_momentPath.spelt == speltDir &&
        t_momentPath.resolved) {
        std::string dir, found;
        const KnownName known =
            FindInResolvedDirectory(t_momentPath.host, leaf, dir, found, seen, looked);
        if (std::optional<std::string> answer = Answer(known, dir, found, leaf))
            return std::move(*answer);
        // Unknown: the whole way below.
    } else if (split && t_momentPath.moment == moment && t_momentPath.spelt == speltDir) {
        struct stat st;
        if (LookInMomentDirectory(t_momentPath.host, leaf, seen ? *seen : st)) {
            if (looked != nullptr)
                *looked = true;
            return Join(t_momentPath.host, leaf);
        }
        // Not there as spelt: the whole way below.
    }
    // Every path of a start goes through here, several for each area: the
    // usual one, spelt as it is on disk, costs one lstat and the building of
    // a single string. Both separators split components.
    std::string exact;  // the drive's or the root's directory, then each component
    std::string_view rest = path;
    if (StartsWithDrive(path)) {
        AppendDriveDirectory(exact, path[0]);
        rest.remove_prefix(2);
    } else if (!path.empty() && IsSeparator(path[0])) {
        exact.push_back('/');
    }
    const size_t baseLength = exact.size();
    const bool fromRoot = !exact.empty() && exact[0] == '/';

    Components comps;
    bool climbs = false;
    for (size_t at = 0; at < rest.size();) {
        size_t end = at;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::string_view comp = rest.substr(at, end - at);
        at = end + 1;
        if (comp.empty() || comp == ".")
            continue;
        climbs = climbs || comp == "..";
        comps.Add(comp);
    }

    exact.reserve(exact.size() + rest.size() + 1);
    for (size_t i = 0; i + 1 < comps.size(); ++i)
        Append(exact, comps[i]);
    // The directory part of a path under a drive or the root, as spelt: the
    // files of one area (and the areas of one directory) share it, so its
    // resolution is remembered and checked by a stat of each directory whose
    // listing decided it, and the file's own name by one of its directory.
    const bool remembered = !climbs && comps.size() >= 2 && fromRoot;
    const size_t speltLength = exact.size();
    if (remembered) {
        std::string dir, found;
        const KnownName known =
            FindInResolvedDirectory(exact, comps.back(), dir, found, seen, looked);
        if (known != KnownName::Unknown && split && comps.back() == leaf)
            RememberMomentPath(moment, speltDir, exact, true);
        if (std::optional<std::string> answer = Answer(known, dir, found, comps.back()))
            return std::move(*answer);
        // Unknown: asked of the file system below, from the top.
    }

    // A path spelt exactly as it is on disk, the common case, is answered
    // by one look-up of the whole path instead of one per component.
    if (!comps.empty())
        Append(exact, comps.back());
    if (!exact.empty() && unlooked != nullptr) {
        *unlooked = true;
        return exact;
    }
    // Within a moment of many look-ups (LookUpMoment), below the directory
    // its spelling led to when the moment first looked there.
    if (remembered) {
        struct stat st;
        const std::string_view hostDir = std::string_view(exact).substr(0, speltLength);
        if (LookInMomentDirectory(hostDir, comps.back(), seen ? *seen : st)) {
            if (looked != nullptr)
                *looked = true;
            if (split && comps.back() == leaf)
                RememberMomentPath(moment, speltDir, hostDir, false);
            return exact;
        }
    }
    if (!exact.empty() && Exists(exact, seen)) {
        if (looked != nullptr)
            *looked = true;
        return exact;
    }

    const std::string base = exact.substr(0, baseLength);
    const std::string spelt = remembered ? exact.substr(0, speltLength) : std::string();
    bool matching = true;              // once a component is missing, nothing below it exists
    bool folded = false;               // a component matched only without regard to case
    std::vector<DirectoryState> used;  // the listings that decided the directory part
    std::string result = base;
    for (size_t i = 0; i < comps.size(); ++i) {
        const std::string_view comp = comps[i];
        if (remembered && i + 1 == comps.size() && matching)
            RememberResolvedDirectory(spelt, result, used);
        if (comp == "..") {
            result = Join(result, comp);
            continue;
        }
        std::string candidate = Join(result, comp);
        DirectoryState state;
        // Once one component was spelt in another case, the rest likely are
        // too: a remembered listing answers without a failed look-up first.
        if (matching && folded) {
            std::string found;
            const KnownName known = FindKnownName(result, comp, found, &state);
            if (known != KnownName::Unknown) {
                if (known == KnownName::Found)
                    candidate = Join(result, found);
                else
                    matching = false;
                used.push_back(std::move(state));
                result = std::move(candidate);
                continue;
            }
        }
        if (matching && !Exists(candidate)) {
            std::string found;
            if (FindNameNoCase(result, comp, found, &state)) {
                candidate = Join(result, found);
                folded = true;
                used.push_back(std::move(state));
            } else {
                matching = false;
            }
        }
        result = std::move(candidate);
    }
    if (result.empty())
        return ".";
    return result;
}

}  // namespace

std::string HostPath(std::string_view path) {
    return Resolve(path, nullptr, nullptr);
}

std::string HostPath(std::string_view path, struct stat& seen, bool& looked) {
    return Resolve(path, &seen, &looked);
}

std::string HostPathToTry(std::string_view path, bool& unlooked) {
    return Resolve(path, nullptr, nullptr, &unlooked);
}

bool StartsWithDrive(std::string_view path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

std::string_view DirectoryPart(std::string_view path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

std::string_view FileNamePart(std::string_view path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string ExecutablePath() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string CurrentDirectory() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool SetCurrentDirectory(std::string_view path) {
    return ::chdir(HostPath(path).c_str()) == 0;
}

}  // namespace korvina::platform

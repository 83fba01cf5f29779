#include "platform/dir_names.h"

#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/directory.h"
#include "platform/strings.h"

namespace korvina::platform {

namespace {

// How long a directory must have been left alone before its listing is kept:
// wider than any file system's time granularity (two seconds on FAT).
constexpr time_t kStillSeconds = 3;

// Past this many directories the cache starts again, so a walk over a huge
// tree cannot make it grow without end.
constexpr size_t kMaxDirectories = 4096;

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    static Stamp Of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
    }
    static Stamp Of(const DirectoryState& s) { return {s.device, s.inode, s.modified, s.changed}; }
    bool operator==(const Stamp& o) const {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct Listing {
    Stamp stamp;
    bool trusted = false;
    // Folded name -> the first entry with that folded name, as listed.
    std::unordered_map<std::string, std::string> names;
    // The entries that are not the first of their folded name.
    std::unordered_set<std::string> others;
};

struct Resolved {
    std::string path;
    std::vector<DirectoryState> used;
};

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_listings;
std::unordered_map<std::string, Resolved> g_resolved;
std::atomic<long> g_reads{0};

bool ReadListing(const std::string& dir, Listing& listing) {
    DirectoryEntries entries(dir);
    if (!entries.IsOpen())
        return false;
    g_reads.fetch_add(1, std::memory_order_relaxed);
    listing.names.clear();
    listing.others.clear();
    while (const char* entry = entries.Next()) {
        if (!listing.names.emplace(ToLower(entry), entry).second)  // the first one listed wins
            listing.others.emplace(entry);
    }
    return true;
}

void Report(DirectoryState* used, const std::string& dir, const Listing& listing) {
    if (used == nullptr)
        return;
    used->dir = dir;
    used->device = listing.stamp.device;
    used->inode = listing.stamp.inode;
    used->modified = listing.stamp.modified;
    used->changed = listing.stamp.changed;
    used->trusted = listing.trusted;
}

}  // namespace

bool DirectoryUnchanged(const DirectoryState& state) {
    struct stat st;
    return state.trusted && ::stat(state.dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           Stamp::Of(st) == Stamp::Of(state);
}

bool FindNameNoCase(const std::string& dirArg, std::string_view name, std::string& found,
                    DirectoryState* used) {
    const std::string dir = dirArg.empty() ? std::string(".") : dirArg;
    // Taken before the stat: a change after this moment gets a later time
    // than the one a trusted listing carries.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const Stamp stamp = Stamp::Of(st);

    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_listings.find(dir);
    if (it == g_listings.end() || !it->second.trusted || !(it->second.stamp == stamp)) {
        if (it == g_listings.end() && g_listings.size() >= kMaxDirectories)
            g_listings.clear();
        Listing listing;
        if (!ReadListing(dir, listing)) {
            g_listings.erase(dir);
            return false;
        }
        listing.stamp = stamp;
        listing.trusted = st.st_mtim.tv_sec + kStillSeconds < now.tv_sec;
        it = g_listings.insert_or_assign(dir, std::move(listing)).first;
    }
    Report(used, dir, it->second);
    const auto hit = it->second.names.find(ToLower(name));
    if (hit == it->second.names.end())
        return false;
    found = hit->second;
    return true;
}

KnownName FindKnownName(const std::string& dirArg, std::string_view name, std::string& found,
                        DirectoryState* used) {
    static const std::string kCurrent = ".";
    const std::string& dir = dirArg.empty() ? kCurrent : dirArg;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return KnownName::Unknown;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_listings.find(dir);
    if (it == g_listings.end() || !it->second.trusted || !(it->second.stamp == Stamp::Of(st)))
        return KnownName::Unknown;
    const Listing& listing = it->second;
    Report(used, dir, listing);
    const auto hit = listing.names.find(ToLower(name));
    if (hit == listing.names.end())
        return KnownName::Missing;
    const bool exact = hit->second == name ||
                       (!listing.others.empty() && listing.others.count(std::string(name)) != 0);
    found = exact ? std::string(name) : hit->second;
    return KnownName::Found;
}

bool FindResolvedDirectory(const std::string& spelt, std::string& resolved) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_resolved.find(spelt);
    if (it == g_resolved.end())
        return false;
    for (const DirectoryState& state : it->second.used) {
        if (!DirectoryUnchanged(state)) {
            g_resolved.erase(it);
            return false;
        }
    }
    resolved = it->second.path;
    return true;
}

void RememberResolvedDirectory(const std::string& spelt, const std::string& resolved,
                               std::vector<DirectoryState> used) {
    for (const DirectoryState& state : used)
        if (!state.trusted)
            return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_resolved.size() >= kMaxDirectories && g_resolved.count(spelt) == 0)
        g_resolved.clear();
    g_resolved.insert_or_assign(spelt, Resolved{resolved, std::move(used)});
}

long DirectoryNameReads() {
    return g_reads.load(std::memory_order_relaxed);
}

void ForgetDirectoryNames() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listings.clear();
    g_resolved.clear();
}

}  // namespace korvina::platform

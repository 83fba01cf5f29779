#include "platform/dir_names.h"

#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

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

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_listings;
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

}  // namespace

bool FindNameNoCase(const std::string& dirArg, std::string_view name, std::string& found) {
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
    const auto hit = it->second.names.find(ToLower(name));
    if (hit == it->second.names.end())
        return false;
    found = hit->second;
    return true;
}

KnownName FindKnownName(const std::string& dirArg, std::string_view name, std::string& found) {
    const std::string dir = dirArg.empty() ? std::string(".") : dirArg;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return KnownName::Unknown;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_listings.find(dir);
    if (it == g_listings.end() || !it->second.trusted || !(it->second.stamp == Stamp::Of(st)))
        return KnownName::Unknown;
    const Listing& listing = it->second;
    const auto hit = listing.names.find(ToLower(name));
    if (hit == listing.names.end())
        return KnownName::Missing;
    const bool exact = hit->second == name || listing.others.count(std::string(name)) != 0;
    found = exact ? std::string(name) : hit->second;
    return KnownName::Found;
}

long DirectoryNameReads() {
    return g_reads.load(std::memory_order_relaxed);
}

void ForgetDirectoryNames() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listings.clear();
}

}  // namespace korvina::platform

#include "platform/dir_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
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

// Folded name -> the first entry with that folded name, as listed: the
// entries in one array and an open-addressed table of their positions. A
// directory of a few thousand areas' files has tens of thousands of names,
// and a node of their own for each made every look-up and every name read a
// few misses of the processor's cache.
class NameTable {
  public:
    void Clear() {
        entries_.clear();
        slots_.clear();
    }
    // Adds `name` under `folded`; false, adding nothing, when the folded
    // name is there already.
    bool Add(std::string folded, std::string_view name) {
        if ((entries_.size() + 1) * 2 > slots_.size())
            Grow();
        const size_t hash = std::hash<std::string_view>()(folded);
        size_t i = hash & (slots_.size() - 1);
        for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1)) {
            const Entry& e = entries_[slots_[i] - 1];
            if (e.hash == hash && e.folded == folded)
                return false;
        }
        entries_.push_back({std::move(folded), std::string(name), hash});
        slots_[i] = static_cast<uint32_t>(entries_.size());
        return true;
    }
    // The entry listed first under `folded`, or null.
    const std::string* Find(std::string_view folded) const {
        if (slots_.empty())
            return nullptr;
        const size_t hash = std::hash<std::string_view>()(folded);
        for (size_t i = hash & (slots_.size() - 1); slots_[i] != 0;
             i = (i + 1) & (slots_.size() - 1)) {
            const Entry& e = entries_[slots_[i] - 1];
            if (e.hash == hash && e.folded == folded)
                return &e.name;
        }
        return nullptr;
    }

  private:
    struct Entry {
        std::string folded;
        std::string name;
        size_t hash;
    };
    void Grow() {
        std::vector<uint32_t> slots(std::max<size_t>(16, slots_.size() * 2), 0);
        for (size_t n = 0; n < entries_.size(); ++n) {
            size_t i = entries_[n].hash & (slots.size() - 1);
            while (slots[i] != 0)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = static_cast<uint32_t>(n + 1);
        }
        slots_ = std::move(slots);
    }
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // position in entries_ + 1; 0 is a free slot
};

struct Listing {
    Stamp stamp;
    bool trusted = false;
    NameTable names;
    // The entries that are not the first of their folded name.
    std::unordered_set<std::string> others;
};

// So many directories are held open at most; past them, a remembered path's
// directory is looked at by its whole path.
constexpr int kMaxHeld = 64;
int g_held = 0;  // under g_mutex

// The deepest directory whose listing decided a remembered path, held open
// (O_PATH) once its path was found to lead to it: the file's directory is then
// looked at below it, without walking the whole path a second time.
class HeldDirectory {
  public:
    HeldDirectory() = default;
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;
    HeldDirectory(HeldDirectory&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    HeldDirectory& operator=(HeldDirectory&& o) noexcept {
        if (this != &o) {
            Close();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    ~HeldDirectory() { Close(); }

    // Opens `state.dir` when it is the very directory that state describes.
    void Open(const DirectoryState& state) {
        OpenAt(AT_FDCWD, state.dir.c_str(), Stamp::Of(state));
    }
    // Opens `name` below the held directory `parent`, when it is the very
    // directory whose stat is `seen`.
    void OpenBelow(int parent, const char* name, const struct stat& seen) {
        if (parent >= 0)
            OpenAt(parent, name, Stamp::Of(seen));
    }
    int Fd() const { return fd_; }

  private:
    void OpenAt(int at, const char* path, const Stamp& expected) {
        if (g_held >= kMaxHeld)
            return;
        const int fd = ::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !(Stamp::Of(st) == expected)) {
            ::close(fd);
            return;
        }
        fd_ = fd;
        ++g_held;
    }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            --g_held;
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

struct Resolved {
    std::string path;
    std::vector<DirectoryState> used;
    HeldDirectory held;  // the last of `used`, or none
    std::string below;   // `path` below the held directory
    // The batch of look-ups (LookUpBatch) that last found it holding, and
    // the stat of its directory then.
    uint64_t checkedIn = 0;
    struct stat dirStat {};
    // The moment (LookUpMoment) in which the directories that decided it
    // were last found as they were.
    uint64_t heldIn = 0;
    // The moment in which the directory's own listing was last looked at,
    // through `itself`.
    uint64_t listedIn = 0;
    // `path` itself, when it is an entry of the held directory: that entry
    // cannot change without the held directory's own times moving, which
    // every look-up checks first, so the file's directory and the file are
    // looked at below it without walking any path.
    HeldDirectory itself;
};

std::atomic<uint64_t> g_batches{0};
thread_local uint64_t t_batch = 0;  // the batch this thread is in, 0: none
std::atomic<uint64_t> g_moments{0};
thread_local uint64_t t_moment = 0;  // the moment this thread is in, 0: none

// The directories a moment found its exactly spelt paths leading to, held
// open for it: the thread's own, closed when the moment ends.
struct MomentDirectory {
    std::string path;
    int fd = -1;  // -1: could not be held; its paths are walked whole
};
constexpr size_t kMaxMomentDirectories = 16;
thread_local std::vector<MomentDirectory> t_momentDirectories;
thread_local size_t t_lastMomentDirectory = 0;

void EndMoment() {
    for (const MomentDirectory& held : t_momentDirectories)
        if (held.fd >= 0)
            ::close(held.fd);
    t_momentDirectories.clear();
    t_lastMomentDirectory = 0;
}

std::mutex g_mutex;
// Never destroyed: at the process's end the system takes their memory and
// the held descriptors back at once, where freeing the names of a directory
// of thousands of files one by one only delayed the exit (still reachable
// through these references, so no leak to a checker).
std::unordered_map<std::string, Listing>& g_listings =
    *new std::unordered_map<std::string, Listing>;
std::unordered_map<std::string, Resolved>& g_resolved =
    *new std::unordered_map<std::string, Resolved>;
// Whether g_resolved holds anything, kept under g_mutex and read without it:
// a configuration spelt as its files are remembers nothing, and each of its
// look-ups then asks no lock. One that misses a path being remembered just
// now asks the file system, which answers the same.
std::atomic<bool> g_anyResolved{false};

void NoteResolved() {
    g_anyResolved.store(!g_resolved.empty(), std::memory_order_relaxed);
}
std::atomic<long> g_reads{0};

bool ReadListing(const std::string& dir, Listing& listing) {
    DirectoryEntries entries(dir);
    if (!entries.IsOpen())
        return false;
    g_reads.fetch_add(1, std::memory_order_relaxed);
    listing.names.Clear();
    listing.others.clear();
    while (const char* entry = entries.Next()) {
        if (!listing.names.Add(ToLower(entry), entry))  // the first one listed wins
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
    const std::string* hit = it->second.names.Find(ToLower(name));
    if (hit == nullptr)
        return false;
    found = *hit;
    return true;
}

namespace {

// The answer of a remembered listing of `dir`, found by a stat `st` to be
// still current; the caller holds g_mutex.
KnownName KnownIn(const std::string& dir, const struct stat& st, std::string_view name,
                  std::string& found, DirectoryState* used) {
    const auto it = g_listings.find(dir);
    if (it == g_listings.end() || !it->second.trusted || !(it->second.stamp == Stamp::Of(st)))
        return KnownName::Unknown;
    const Listing& listing = it->second;
    Report(used, dir, listing);
    const std::string* hit = listing.names.Find(ToLower(name));
    if (hit == nullptr)
        return KnownName::Missing;
    const bool exact =
        *hit == name || (!listing.others.empty() && listing.others.count(std::string(name)) != 0);
    found = exact ? std::string(name) : *hit;
    return KnownName::Found;
}

}  // namespace

KnownName FindKnownName(const std::string& dirArg, std::string_view name, std::string& found,
                        DirectoryState* used) {
    static const std::string kCurrent = ".";
    const std::string& dir = dirArg.empty() ? kCurrent : dirArg;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return KnownName::Unknown;
    std::lock_guard<std::mutex> lock(g_mutex);
    return KnownIn(dir, st, name, found, used);
}

KnownName FindInResolvedDirectory(const std::string& spelt, std::string_view name, std::string& dir,
                                  std::string& found, struct stat* seen, bool* looked) {
    if (looked != nullptr)
        *looked = false;
    if (!g_anyResolved.load(std::memory_order_relaxed))
        return KnownName::Unknown;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_resolved.find(spelt);
    if (it == g_resolved.end())
        return KnownName::Unknown;
    Resolved& resolved = it->second;
    struct stat st;
    const int held = resolved.held.Fd();
    const int itself = resolved.itself.Fd();
    const bool checkedInBatch = t_batch != 0 && resolved.checkedIn == t_batch;
    if (!checkedInBatch && t_moment != 0 && resolved.listedIn == t_moment && itself >= 0 &&
        seen != nullptr && looked != nullptr) {
        // Within a moment, a name the directory's listing had when it was
        // last looked at in the moment is taken from it and confirmed by a
        // look at the file itself; a name it lacks, or a file no longer
        // there, has the directory looked at again below.
        if (KnownIn(resolved.path, resolved.dirStat, name, found, nullptr) == KnownName::Found &&
            ::fstatat(itself, found.c_str(), seen, AT_SYMLINK_NOFOLLOW) == 0) {
            dir = resolved.path;
            *looked = true;
            return KnownName::Found;
        }
    }
    if (checkedInBatch) {
        st = resolved.dirStat;
    } else {
        if (t_moment == 0 || resolved.heldIn != t_moment) {
            for (const DirectoryState& state : resolved.used) {
                if (!DirectoryUnchanged(state)) {
                    g_resolved.erase(it);
                    NoteResolved();
                    return KnownName::Unknown;
                }
            }
            resolved.heldIn = t_moment;
        }
        // The held directory is the one its path leads to (checked just
        // above), so the file's directory below it is the one the whole path
        // leads to.
        const bool statted = itself >= 0 ? ::fstat(itself, &st) == 0
                             : held >= 0 ? ::fstatat(held, resolved.below.c_str(), &st, 0) == 0
                                         : ::stat(resolved.path.c_str(), &st) == 0;
        if (!statted)
            return KnownName::Unknown;
        resolved.checkedIn = t_batch;
        resolved.dirStat = st;
        resolved.listedIn = itself >= 0 ? t_moment : 0;
    }
    dir = resolved.path;
    const KnownName known = KnownIn(resolved.path, st, name, found, nullptr);
    if (known == KnownName::Unknown)
        return known;
    if (itself < 0 && held >= 0 && resolved.below.find('/') == std::string::npos)
        resolved.itself.OpenBelow(held, resolved.below.c_str(), st);
    // What the caller would look at next, seen without walking its path.
    if (known == KnownName::Found && seen != nullptr && looked != nullptr &&
        resolved.itself.Fd() >= 0)
        *looked = ::fstatat(resolved.itself.Fd(), found.c_str(), seen, AT_SYMLINK_NOFOLLOW) == 0;
    return known;
}

void RememberResolvedDirectory(const std::string& spelt, const std::string& resolved,
                               std::vector<DirectoryState> used) {
    for (const DirectoryState& state : used)
        if (!state.trusted)
            return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_resolved.size() >= kMaxDirectories && g_resolved.count(spelt) == 0)
        g_resolved.clear();
    Resolved entry{resolved, std::move(used), {}, {}, 0, {}, 0, 0, {}};
    if (!entry.used.empty()) {
        const std::string& deepest = entry.used.back().dir;
        if (resolved.size() > deepest.size() + 1 &&
            resolved.compare(0, deepest.size(), deepest) == 0 && resolved[deepest.size()] == '/') {
            entry.below = resolved.substr(deepest.size() + 1);
            entry.held.Open(entry.used.back());
        }
    }
    g_resolved.insert_or_assign(spelt, std::move(entry));
    NoteResolved();
}

LookUpMoment::LookUpMoment() : outer_(t_moment) {
    if (t_moment == 0)
        t_moment = g_moments.fetch_add(1, std::memory_order_relaxed) + 1;
}

LookUpMoment::~LookUpMoment() {
    if (outer_ == 0) {
        EndMoment();
        t_moment = 0;
    }
}

uint64_t CurrentLookUpMoment() {
    return t_moment;
}

bool LookInMomentDirectory(std::string_view dir, std::string_view name, struct stat& seen) {
    if (t_moment == 0)
        return false;
    std::vector<MomentDirectory>& held = t_momentDirectories;
    size_t i = t_lastMomentDirectory;
    if (i >= held.size() || held[i].path != dir) {
        i = 0;
        while (i < held.size() && held[i].path != dir)
            ++i;
        if (i == held.size()) {
            if (held.size() >= kMaxMomentDirectories)
                return false;
            // Opened by its whole path, once in the moment: what it leads to
            // now is the directory its files are looked at in.
            std::string path(dir);
            const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            held.push_back({std::move(path), fd});
        }
        t_lastMomentDirectory = i;
    }
    if (held[i].fd < 0)
        return false;
    char entry[256];
    if (name.empty() || name.size() >= sizeof entry || name.find('/') != std::string_view::npos)
        return false;
    std::memcpy(entry, name.data(), name.size());
    entry[name.size()] = '\0';
    return ::fstatat(held[i].fd, entry, &seen, AT_SYMLINK_NOFOLLOW) == 0;
}

LookUpBatch::LookUpBatch() : outer_(t_batch) {
    t_batch = g_batches.fetch_add(1, std::memory_order_relaxed) + 1;
}

LookUpBatch::~LookUpBatch() {
    t_batch = outer_;
}

long DirectoryNameReads() {
    return g_reads.load(std::memory_order_relaxed);
}

void ForgetDirectoryNames() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listings.clear();
    g_resolved.clear();
    NoteResolved();
}

}  // namespace korvina::platform

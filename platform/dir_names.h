// Case-insensitive look-up of names in host directories, remembered per
// directory.
//
// A configuration written on DOS or OS/2 spells its paths in upper case over
// lower-case files, and every component of every such path would otherwise
// read its whole directory again. The names of a directory are read once and
// kept with what identifies that state of the directory (device, inode,
// modification and change times); each look-up checks those with one stat and
// reads the directory again only when one of them moved, so a file created,
// renamed or removed, or a directory replaced, is seen at the next look-up.
//
// A listing read in the same moment the directory was last changed cannot
// be trusted: another change within the file system's time granularity would
// leave the times as they were. Such a listing is used once and read again
// at the next look-up, until the directory has been still for a while.
//
// Safe to call from any thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace korvina::platform {

// The state of a directory a listing's answer came from: a caller that
// remembers an answer keeps it, and the answer holds as long as the
// directory is still in that state (DirectoryUnchanged).
struct DirectoryState {
    std::string dir;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    // The listing was kept: the directory had been still long enough that a
    // later change moves its times.
    bool trusted = false;
};

// True when host directory `state.dir` is, by one stat, still in the state
// a trusted listing was read in.
bool DirectoryUnchanged(const DirectoryState& state);

// The first entry of host directory `dir` (in the order the directory lists
// them) that equals `name` without regard to ASCII case; false when none
// does or the directory cannot be read. An empty `dir` is the current
// directory. `used`, when given, receives the state of the listing the
// answer came from.
bool FindNameNoCase(const std::string& dir, std::string_view name, std::string& found,
                    DirectoryState* used = nullptr);

// Answers from a remembered listing that is still current: Found with the
// entry spelt exactly as `name` when there is one, else the first equal to
// it without regard to case; Missing when none is; Unknown when no such
// listing is at hand (the caller then asks the file system). Costs one stat,
// and never reads a directory.
enum class KnownName { Found, Missing, Unknown };
KnownName FindKnownName(const std::string& dir, std::string_view name, std::string& found,
                        DirectoryState* used = nullptr);

// Whole directory paths resolved without regard to case, each kept with the
// states of the listings that decided it. FindInResolvedDirectory answers
// for `spelt` (as the caller joined it, before resolving) only while every
// one of those directories is unchanged, at one stat each, and the resolved
// directory's listing is current; a path some listing of which was not
// trusted is not kept.
// Answers `name` in the directory `spelt` resolved earlier, as
// FindKnownName does, with `dir` set to the resolved directory; Unknown when
// no such directory is remembered, it no longer holds, or its own listing
// is not at hand. With `seen` and `looked` given, a name Found may come with
// its file's lstat (`looked` then true), taken below a held directory.
KnownName FindInResolvedDirectory(const std::string& spelt, std::string_view name, std::string& dir,
                                  std::string& found, struct stat* seen = nullptr,
                                  bool* looked = nullptr);
void RememberResolvedDirectory(const std::string& spelt, const std::string& resolved,
                               std::vector<DirectoryState> used);

// While one lives on a thread, a remembered directory found holding there
// is not looked at again for the look-ups that follow on that thread: the
// few files of one moment (a message base's header, index and last-read
// file) in one directory cost one check of it. A change to it shows from
// the batch's end on. Batches nest; the inner one checks afresh.
class LookUpBatch {
  public:
    LookUpBatch();
    ~LookUpBatch();
    LookUpBatch(const LookUpBatch&) = delete;
    LookUpBatch& operator=(const LookUpBatch&) = delete;

  private:
    uint64_t outer_;
};

// While one lives on a thread, that thread's look-ups are one moment's (the
// host probing every area at start, the echo list counting a slice of its
// rows): a directory whose path was found leading to it is taken to be the
// one that path names until the moment ends, and the files in it are looked
// at below the directory held, without walking the whole path again. A
// file's own state is looked at anew every time, and a remembered
// directory's own listing is still checked once per batch (LookUpBatch);
// only a directory renamed or replaced, or one above it, goes unseen until
// the moment ends. Moments nest; the outermost one ends it.
class LookUpMoment {
  public:
    LookUpMoment();
    ~LookUpMoment();
    LookUpMoment(const LookUpMoment&) = delete;
    LookUpMoment& operator=(const LookUpMoment&) = delete;

  private:
    uint64_t outer_;
};

// The moment this thread is in (LookUpMoment), 0 when none: each moment has
// its own.
uint64_t CurrentLookUpMoment();

// Within a moment: the lstat of `name` in host directory `dir`, which the
// caller spelt exactly, taken below that directory as held for the moment
// (true, `seen` filled). False when no moment is on, the directory could not
// be held, or it has no such entry: the caller then looks as it would
// without a moment.
bool LookInMomentDirectory(std::string_view dir, std::string_view name, struct stat& seen);

// How many times a directory's names have been read for FindNameNoCase since
// the process started, for tests and benchmarks of the cache.
long DirectoryNameReads();

// Forgets every remembered directory and resolved path.
void ForgetDirectoryNames();

}  // namespace korvina::platform

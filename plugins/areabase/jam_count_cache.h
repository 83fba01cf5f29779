// What the walks of header files counted, remembered across starts.
//
// Counting a base needs the deleted flag of every message header, which only
// a walk of the whole header file tells. The cache keeps, per base, what
// that walk found and what tells whether the base changed since: the header
// file's size and time, its 1 KB header, the index's size and time. A base
// whose header file and index still have the size and time they had is
// answered from the record alone, without opening a file; one whose header
// file changed but whose counters did not is counted from its 1 KB header;
// one a tosser only appended to is walked from its last header on; anything
// else (packed, purged, rewritten) is walked whole. The user's last-read
// record is kept the same way, by the last-read file's size and time. A file
// changed within the last seconds is not trusted, since its time may not
// have moved with a second change. The cache lives in one file, written
// whole through a replacement; a missing or damaged one only costs time.
//
// Walks of header files may run on a few threads of the cache's own
// (jam_pool.h) while the reader goes on: a count asked for later waits for
// its own base's walk only. Everything else of the cache is used from one
// thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "plugins/areabase/jam_lastread.h"
#include "plugins/areabase/jam_source.h"
#include "plugins/areabase/jam_summary.h"

namespace korvina::jam {

class PendingCount;
class WorkPool;

// What Open needs of a base before it is entered.
struct BaseSummary {
    NumberRuns live;  // the messages not deleted, unless still pending
    // The walk that will tell `live`, when it was left running
    // (CountCache::Finish).
    std::shared_ptr<PendingCount> pending;
    std::vector<uint8_t> head;  // the header file's first 1 KB (less when shorter)
    int64_t headerFileSize = 0;
    // The header file's size and time of its last change (nanoseconds since
    // 1970), taken before its first 1 KB was read; nothing from memory.
    std::optional<std::pair<int64_t, int64_t>> headerFileStamp;
};

// Counts a base held in memory, walking every header: no cache.
std::optional<BaseSummary> SummarizeBytes(ByteSource& jhr, ByteSource& jdx);

class CountCache {
  public:
    // `file`: where the cache is kept; empty keeps it in memory only.
    // Walks left running (Summarize) go to threads of the cache's own once
    // more than `threadBytes` wait to be read.
    static constexpr uint64_t kThreadBytes = uint64_t{4} << 20;
    explicit CountCache(std::string file, uint64_t threadBytes = kThreadBytes);
    // Waits for the walks still running.
    ~CountCache();
    CountCache(const CountCache&) = delete;
    CountCache& operator=(const CountCache&) = delete;

    // $XDG_CACHE_HOME/korvina/jam-counts, or ~/.cache/korvina/jam-counts;
    // empty when neither names an absolute directory.
    static std::string DefaultFile();

    // The base named by `basePath` (without extension), from what the cache
    // remembers where that is still true. Nothing when its header file
    // cannot be read. With `wait` false, a walk of the header file is left
    // running on the cache's threads, and the summary's `pending` tells
    // the numbers later.
    std::optional<BaseSummary> Summarize(const std::string& basePath, bool wait = true);
    // The numbers of a walk left running, once it is done (it is run here
    // when no thread took it up yet). Nothing when its reads failed.
    std::optional<NumberRuns> Finish(const std::shared_ptr<PendingCount>& count);

    // Writes the cache when it changed since it was read or written in a
    // way worth keeping (not only records of files changed a moment ago,
    // which the next start reads again anyway). False when it could not be
    // written (it is then tried again next time).
    bool Save();
    bool Changed() const { return (changed_ && worthWriting_) || !pending_.empty(); }
    // Seconds since 1970 of the last change to what the cache holds.
    int64_t LastChange() const { return lastChange_; }

    using FileStamp = std::pair<int64_t, int64_t>;  // size, nanoseconds since 1970

    // The record of the user whose name has the CRC `userCrc` in the base's
    // last-read file, as read before, while that file has the size and the
    // settled time it had then, or is missing still: one look at it. Its
    // stamp goes to `stamp`. Nothing when the file has to be read.
    std::optional<std::optional<LastReadRecord>> RememberedLastRead(
        const std::string& basePath, uint32_t userCrc, std::optional<FileStamp>& stamp);
    // What reading the last-read file found, kept with the base's counts:
    // the record (or none), and the file's stamp as read, or that it was
    // missing. A time not yet settled is not kept.
    void RememberLastRead(const std::string& basePath, uint32_t userCrc,
                          const std::optional<LastReadRecord>& found,
                          const std::optional<FileStamp>& stamp, bool missing);

    // For tests: how the last Summarize got its answer. Remembered: from
    // the record alone, by the files' sizes and times, no file opened.
    enum class Answer { Remembered, IndexOnly, Appended, Walked };
    Answer LastAnswer() const { return last_; }

    struct Record {
        int64_t jhrSize = 0, jhrTime = 0;
        uint32_t modCounter = 0, activeMsgs = 0, baseNumber = 0;
        int64_t jdxSize = -1, jdxTime = 0;
        bool settled = false;  // no file changed just before the walk
        bool regular = true;   // the walk can go on from its last header
        WalkEnd end;
        NumberRuns walked;  // not marked deleted in their headers
        NumberRuns live;    // nor by an empty index record
        int64_t used = 0;   // seconds since 1970 of the last Summarize
        // The header file's first 1 KB (less when shorter), held without its
        // trailing zeros: headSize bytes, the rest of them zero.
        std::vector<uint8_t> head;
        uint32_t headSize = 0;
        // The last-read file as last read: its size (-1: missing, -2: not
        // read, or its time not settled) and time, and what it held for the
        // user whose name has the CRC jlrUser.
        int64_t jlrSize = -2, jlrTime = 0;
        uint32_t jlrUser = 0;
        bool jlrFound = false;
        LastReadRecord lastRead;
        // Where the record lies in the file as read, while nothing but
        // `used` changed since (rawSize 0: it has to be written anew), and
        // the `used` written there.
        size_t rawOffset = 0, rawSize = 0;
        int64_t rawUsed = 0;
    };

  private:
    // A record as the file holds it, not yet taken apart: where it lies in
    // fileBytes_, and when it was last used.
    struct Stored {
        size_t offset = 0, size = 0;
        int64_t used = 0;
    };
    void Read();
    // The record of a base, taken apart from the file when it was not yet.
    std::unordered_map<std::string, Record>::iterator Find(const std::string& key);
    static bool Decode(const uint8_t* p, size_t size, Record& r);
    // What reading the last-read file found, into a record.
    static bool SetLastRead(Record& r, int64_t size, int64_t time, uint32_t userCrc,
                            const std::optional<LastReadRecord>& found);

    std::string file_;
    bool read_ = false;
    bool changed_ = false;
    bool worthWriting_ = false;  // something changed that the next start could use
    int64_t lastChange_ = 0;
    Answer last_ = Answer::Walked;
    std::unordered_map<std::string, Record> records_;
    // The file as read, and its records not yet asked for (none of them
    // in records_), by path.
    std::vector<uint8_t> fileBytes_;
    std::unordered_map<std::string_view, Stored> stored_;
    // The walks left running, oldest first; at most one per base.
    std::deque<std::shared_ptr<PendingCount>> pending_;
    uint64_t threadBytes_;
    uint64_t unsubmittedBytes_ = 0;  // of the walks in pending_ no thread has
    // Last, so that its threads end before what they might still use.
    std::unique_ptr<WorkPool> pool_;
};

}  // namespace korvina::jam

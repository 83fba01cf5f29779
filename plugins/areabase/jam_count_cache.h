// What the walks of header files counted, remembered across starts.
//
// Counting a base needs the deleted flag of every message header, which only
// a walk of the whole header file tells. The cache keeps, per base, what
// that walk found and what tells whether the base changed since: the header
// file's size and time, the counters of its 1 KB header, the index's size
// and time. A base that did not change is counted from its 1 KB header
// alone; one a tosser only appended to is walked from its last header on;
// anything else (packed, purged, rewritten) is walked whole. A file changed
// within the last seconds is not trusted, since its time may not have moved
// with a second change. The cache lives in one file, written whole through
// a replacement; a missing or damaged one only costs time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "plugins/areabase/jam_source.h"
#include "plugins/areabase/jam_summary.h"

namespace korvina::jam {

// What Open needs of a base before it is entered.
struct BaseSummary {
    NumberRuns live;            // the messages not deleted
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
    explicit CountCache(std::string file) : file_(std::move(file)) {}
    ~CountCache() = default;

    // $XDG_CACHE_HOME/korvina/jam-counts, or ~/.cache/korvina/jam-counts;
    // empty when neither names an absolute directory.
    static std::string DefaultFile();

    // The base named by `basePath` (without extension), from what the cache
    // remembers where that is still true. Nothing when its header file
    // cannot be read.
    std::optional<BaseSummary> Summarize(const std::string& basePath);

    // Writes the cache when it changed since it was read or written. False
    // when it could not be written (it is then tried again next time).
    bool Save();
    bool Changed() const { return changed_; }
    // Seconds since 1970 of the last change to what the cache holds.
    int64_t LastChange() const { return lastChange_; }

    // For tests: how the last Summarize got its answer.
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
    };

  private:
    void Read();

    std::string file_;
    bool read_ = false;
    bool changed_ = false;
    int64_t lastChange_ = 0;
    Answer last_ = Answer::Walked;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace korvina::jam

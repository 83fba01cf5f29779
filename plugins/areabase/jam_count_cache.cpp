#include "plugins/areabase/jam_count_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "plugins/areabase/jam_crc.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_pool.h"
#include "plugins/areabase/jam_walk.h"

namespace korvina::jam {

namespace {

// A change this recent may have a second change in the same tick of the
// file system's clock behind it, which the file's time would not show.
constexpr int64_t kSettleNanos = 2'000'000'000;
// Records beyond these are dropped, the least recently used first: bases
// of configurations no longer used, and of scratch trees.
constexpr size_t kMaxRecords = 20000;
constexpr uint32_t kMaxRuns = 1u << 20;
// A walk that read more than this is kept even when its files changed a
// moment ago: reading it again would cost the next start more than
// writing the cache costs this one.
constexpr uint64_t kWorthWritingBytes = uint64_t{1} << 20;
constexpr char kMagic[8] = {'K', 'V', 'J', 'A', 'M', 'C', 'N', '3'};

struct Stamp {
    int64_t size = -1;
    int64_t time = 0;  // nanoseconds since 1970 of the last change
};

// The look opening the file took.
Stamp StampOf(const std::optional<platform::File>& file) {
    Stamp stamp;
    if (file)
        file->OpenedStamp(stamp.size, stamp.time);
    return stamp;
}

// One look at a file by its path; no file is as good as none that can be
// told, as opening it would find.
Stamp StampAt(const std::string& path, int* error = nullptr) {
    Stamp stamp;
    if (!platform::StatFile(path, stamp.size, stamp.time, error))
        return {};
    return stamp;
}

int64_t NowNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

uint32_t HeadU32(const std::vector<uint8_t>& head, size_t at) {
    return head.size() >= at + 4 ? platform::LoadU32(&head[at]) : 0;
}

// The numbers of the headers not marked deleted, as entering lists them:
// for the layouts the walk that can go on from its last header cannot
// follow. Nothing when a read failed.
std::optional<NumberRuns> WalkedAsEntering(ByteSource& jhr) {
    NumberRuns runs;
    if (!WalkHeaders(jhr, [&](uint64_t, uint64_t, uint32_t number, uint32_t attribute) {
            if (!(attribute & kDeletedAttribute))
                runs.Add(number);
        }))
        return std::nullopt;
    return runs;
}

// --- the file ---------------------------------------------------------------

class Writer {
  public:
    void U8(uint8_t v) { out_.push_back(v); }
    void U32(uint32_t v) {
        uint8_t b[4];
        platform::StoreU32(b, v);
        out_.insert(out_.end(), b, b + 4);
    }
    void I64(int64_t v) {
        const auto u = static_cast<uint64_t>(v);
        U32(static_cast<uint32_t>(u));
        U32(static_cast<uint32_t>(u >> 32));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void Runs(const NumberRuns& runs) {
        U32(static_cast<uint32_t>(runs.Runs().size()));
        for (const NumberRun& r : runs.Runs()) {
            U32(r.first);
            U32(r.count);
        }
    }
    std::vector<uint8_t>& Out() { return out_; }

  private:
    std::vector<uint8_t> out_;
};

class Reader {
  public:
    Reader(const uint8_t* p, size_t n) : r_(p, n) {}
    bool U8(uint8_t& v) {
        const uint8_t* p = nullptr;
        if (!r_.ReadSpan(1, p))
            return false;
        v = *p;
        return true;
    }
    bool U32(uint32_t& v) { return r_.ReadU32(v); }
    bool I64(int64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!r_.ReadU32(lo) || !r_.ReadU32(hi))
            return false;
        v = static_cast<int64_t>(uint64_t{lo} | (uint64_t{hi} << 32));
        return true;
    }
    bool Span(size_t n, const uint8_t*& p) { return r_.ReadSpan(n, p); }
    bool Runs(NumberRuns& runs) {
        uint32_t n = 0;
        if (!U32(n) || n > kMaxRuns || !r_.CanRead(uint64_t{n} * 8))
            return false;
        runs.MutableRuns().resize(n);
        for (NumberRun& r : runs.MutableRuns()) {
            U32(r.first);
            U32(r.count);
            if (r.count == 0 || uint64_t{r.first} + r.count - 1 > UINT32_MAX)
                return false;
        }
        return true;
    }
    bool AtEnd() const { return r_.remaining() == 0; }
    size_t Remaining() const { return r_.remaining(); }

  private:
    platform::ByteReader r_;
};

}  // namespace

// A walk of one header file, and of the index after it, for one record.
// What is set before it runs and what the walk sets are read by the cache's
// thread only once Done is seen under the mutex.
class PendingCount {
  public:
    using Answer = CountCache::Answer;
    using Record = CountCache::Record;

    // Set before the walk, by the cache's thread.
    std::string key;
    std::optional<platform::File> jhr;
    int64_t jhrSize = 0;
    std::string jdxPath;
    int64_t jdxSize = -1;
    bool indexOnly = false;          // the headers as counted before: the index alone
    std::optional<Record> appendTo;  // the record of a base a tosser may only have appended to
    Record record;                   // completed by the walk

    // Set by the walk.
    Answer answer = Answer::Walked;
    bool failed = false;

    // The cache's thread's own.
    bool merged = false;
    bool submitted = false;  // handed to the pool
    uint64_t walkBytes = 0;  // about what the walk reads
    uint64_t bytes = 0;      // the same, while it waits for a thread
    struct LastRead {
        int64_t size, time;
        uint32_t user;
        std::optional<LastReadRecord> found;
    };
    std::optional<LastRead> lastRead;

    // Runs the walk unless a thread has taken it up already.
    void RunIfQueued() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Queued)
                return;
            state_ = State::Running;
        }
        Walk();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = State::Done;
        }
        done_.notify_all();
    }
    void WaitDone() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return state_ == State::Done; });
    }

  private:
    void Walk();

    enum class State { Queued, Running, Done };
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Queued;
};

void PendingCount::Walk() {
    Record& fresh = record;
    bool walked = indexOnly;
    if (indexOnly) {
        answer = Answer::IndexOnly;
    } else {
        FileWindow window(*jhr, jhrSize);
        if (const Record* old = appendTo ? &*appendTo : nullptr) {
            // Only appended to, as far as its last header tells: walked on
            // from that header, which a torn tail may since have completed.
            const uint8_t* last = window.At(old->end.lastHeader, kMessageHeaderSize);
            if (last && std::memcmp(last, "JAM\0", 4) == 0 &&
                platform::LoadU32(last + kMessageNumberOffset) == old->end.lastNumber) {
                fresh.walked = old->walked;
                if (old->end.lastLive)
                    fresh.walked.DropLast();
                fresh.end = old->end;
                uint64_t headers = 0;
                const WalkOutcome outcome =
                    WalkForCount(window, old->end.lastHeader, fresh.walked, fresh.end, &headers);
                failed = outcome == WalkOutcome::Failed;
                walked = outcome == WalkOutcome::Done;
                // Maintenance may have deleted messages in place before the
                // tosser appended, which the size does not tell. Every
                // change to a base moves its counter of changes, a message
                // appended at most once: moved further, the base changed
                // otherwise too. Where the base header's count of active
                // messages agreed with the walk before, it must agree now.
                const uint64_t appended = headers > 0 ? headers - 1 : 0;
                if (walked && (uint32_t{fresh.modCounter - old->modCounter} > appended ||
                               (old->walked.Count() == old->activeMsgs &&
                                fresh.walked.Count() != fresh.activeMsgs)))
                    walked = false;
                if (walked)
                    answer = Answer::Appended;
            }
        }
        if (!walked && !failed) {
            answer = Answer::Walked;
            fresh.walked.Clear();
            fresh.end = {};
            const WalkOutcome outcome =
                WalkForCount(window, kFixedHeaderSize, fresh.walked, fresh.end);
            failed = outcome == WalkOutcome::Failed;
            if (outcome == WalkOutcome::Irregular) {
                auto all = WalkedAsEntering(window);
                failed = !all;
                if (all)
                    fresh.walked = std::move(*all);
                fresh.regular = false;
            }
        }
    }
    appendTo.reset();
    // Closed as soon as it is walked: many walks may be waiting.
    jhr.reset();
    if (failed)
        return;
    if (auto jdx = jdxSize >= 0 ? platform::File::Open(jdxPath, platform::File::Mode::Read)
                                : std::nullopt) {
        FileWindow index(*jdx, jdxSize);
        fresh.live = fresh.walked.WithoutEmptied(index, fresh.baseNumber);
    } else {
        fresh.live = fresh.walked;
    }
}

std::optional<BaseSummary> SummarizeBytes(ByteSource& jhr, ByteSource& jdx) {
    BaseSummary summary;
    summary.headerFileSize = static_cast<int64_t>(jhr.Size());
    const size_t headSize = static_cast<size_t>(std::min<uint64_t>(jhr.Size(), kFixedHeaderSize));
    if (const uint8_t* head = jhr.At(0, headSize))
        summary.head.assign(head, head + headSize);
    NumberRuns walked;
    WalkEnd end;
    const WalkOutcome outcome = WalkForCount(jhr, kFixedHeaderSize, walked, end);
    if (outcome == WalkOutcome::Failed)
        return std::nullopt;
    if (outcome == WalkOutcome::Irregular) {
        auto all = WalkedAsEntering(jhr);
        if (!all)
            return std::nullopt;
        walked = std::move(*all);
    }
    summary.live = walked.WithoutEmptied(jdx, HeadU32(summary.head, kBaseMessageNumberOffset));
    return summary;
}

CountCache::CountCache(std::string file, uint64_t threadBytes)
    : file_(std::move(file)), threadBytes_(threadBytes) {}

CountCache::~CountCache() {
    for (const auto& count : pending_) {
        count->RunIfQueued();
        count->WaitDone();
    }
}

std::string CountCache::DefaultFile() {
    std::string dir;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative directory would be taken from wherever the reader runs.
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        dir = std::string(home) + "/.cache";
    }
    return dir + "/korvina/jam-counts";
}

std::optional<BaseSummary> CountCache::Summarize(const std::string& basePath, bool wait) {
    if (!read_)
        Read();
    const std::string& key = basePath;
    // One walk of a base at a time: what a walk still running finds is
    // the record this one starts from.
    for (const auto& count : pending_) {
        if (count->key == key) {
            Finish(std::shared_ptr<PendingCount>(count));
            break;
        }
    }
    auto it = Find(key);
    const Record* old = it != records_.end() && it->second.settled ? &it->second : nullptr;

    // The header file and the index as they were when the record was taken:
    // answered from it, with no file opened (the first real use opens them).
    Stamp jdxStamp;
    bool jdxLooked = false;
    if (old) {
        const Stamp jhrStamp = StampAt(basePath + kHeaderExtension);
        if (jhrStamp.size >= 0 && jhrStamp.size == old->jhrSize && jhrStamp.time == old->jhrTime) {
            jdxStamp = StampAt(basePath + kIndexExtension);
            jdxLooked = true;
            if (jdxStamp.size == old->jdxSize && jdxStamp.time == old->jdxTime) {
                last_ = Answer::Remembered;
                BaseSummary summary;
                summary.live = old->live;
                summary.head = old->head;
                summary.head.resize(old->headSize);
                summary.headerFileSize = jhrStamp.size;
                summary.headerFileStamp.emplace(jhrStamp.size, jhrStamp.time);
                it->second.used = platform::SecondsSince1970();
                return summary;
            }
        }
    }

    auto jhr = platform::File::Open(basePath + kHeaderExtension, platform::File::Mode::Read);
    // Taken before the file is read: a change while it is read leaves the
    // file newer than the record, and the next look reads it again.
    const Stamp jhrStamp = StampOf(jhr);
    if (!jhr || jhrStamp.size < 0)
        return std::nullopt;

    BaseSummary summary;
    summary.headerFileSize = jhrStamp.size;
    summary.headerFileStamp.emplace(jhrStamp.size, jhrStamp.time);
    const size_t headSize =
        static_cast<size_t>(std::min<int64_t>(jhrStamp.size, int64_t{kFixedHeaderSize}));
    summary.head.resize(headSize);
    const int64_t got = jhr->ReadAt(0, summary.head.data(), headSize);
    if (got < 0)
        return std::nullopt;
    summary.head.resize(static_cast<size_t>(got));

    // Looked at, and opened only when it has to be read. A look taken
    // above, before the header file's, is as good: a change since leaves
    // the index newer than the record.
    const std::string jdxPath = basePath + kIndexExtension;
    if (!jdxLooked)
        jdxStamp = StampAt(jdxPath);
    Record fresh;
    fresh.jhrSize = jhrStamp.size;
    fresh.jhrTime = jhrStamp.time;
    fresh.modCounter = HeadU32(summary.head, kModCounterOffset);
    fresh.activeMsgs = HeadU32(summary.head, kActiveMessagesOffset);
    fresh.baseNumber = HeadU32(summary.head, kBaseMessageNumberOffset);
    fresh.jdxSize = jdxStamp.size;
    fresh.jdxTime = jdxStamp.time;
    const int64_t settledBefore = NowNanos() - kSettleNanos;
    fresh.settled = jhrStamp.time < settledBefore && jdxStamp.time < settledBefore;
    fresh.used = platform::SecondsSince1970();
    fresh.headSize = static_cast<uint32_t>(summary.head.size());
    size_t stored = summary.head.size();
    while (stored > 0 && summary.head[stored - 1] == 0)
        --stored;
    fresh.head.assign(summary.head.begin(), summary.head.begin() + stored);
    // The last-read file is told apart by its own stamp.
    if (it != records_.end()) {
        fresh.jlrSize = it->second.jlrSize;
        fresh.jlrTime = it->second.jlrTime;
        fresh.jlrUser = it->second.jlrUser;
        fresh.jlrFound = it->second.jlrFound;
        fresh.lastRead = it->second.lastRead;
    }

    const bool sameHeaders = old && old->jhrSize == fresh.jhrSize &&
                             old->jhrTime == fresh.jhrTime && old->modCounter == fresh.modCounter &&
                             old->activeMsgs == fresh.activeMsgs &&
                             old->baseNumber == fresh.baseNumber;
    const bool sameIndex = old && old->jdxSize == fresh.jdxSize && old->jdxTime == fresh.jdxTime;

    if (sameHeaders && sameIndex) {
        last_ = Answer::Remembered;
        summary.live = old->live;
        it->second.used = fresh.used;
        return summary;
    }

    auto count = std::make_shared<PendingCount>();
    count->key = key;
    count->jhrSize = jhrStamp.size;
    count->jdxPath = jdxPath;
    count->jdxSize = jdxStamp.size;
    if (sameHeaders) {
        fresh.regular = old->regular;
        fresh.end = old->end;
        fresh.walked = old->walked;
        count->indexOnly = true;
    } else if (const Record* grown = it != records_.end() ? &it->second : nullptr;
               grown && grown->regular && grown->baseNumber == fresh.baseNumber &&
               fresh.jhrSize > grown->jhrSize && grown->end.lastHeader != 0) {
        // Walked on from even when the record's times were not settled: a
        // change in place since shows in the counter of changes, which the
        // walk checks, not in the times.
        count->appendTo = *grown;
    }
    count->walkBytes = static_cast<uint64_t>(std::max<int64_t>(jhrStamp.size, 0)) +
                       static_cast<uint64_t>(std::max<int64_t>(jdxStamp.size, 0));
    if (count->indexOnly)
        count->walkBytes = static_cast<uint64_t>(std::max<int64_t>(jdxStamp.size, 0));
    else if (count->appendTo)
        count->walkBytes -= std::min(count->walkBytes, count->appendTo->end.lastHeader);
    count->jhr = std::move(jhr);
    count->record = std::move(fresh);
    summary.pending = count;
    pending_.push_back(count);
    // Only the header file's walk is worth a thread of its own.
    if (wait || count->indexOnly || WorkPool::DefaultThreads() < 2) {
        summary.pending.reset();
        auto live = Finish(count);
        if (!live)
            return std::nullopt;
        summary.live = std::move(*live);
        return summary;
    }
    // Each walk waiting holds its header file open: a few dozen at most.
    constexpr size_t kMaxPending = 64;
    while (pending_.size() > kMaxPending)
        Finish(std::shared_ptr<PendingCount>(pending_.front()));
    // A walk is run when its count is asked for, in the thread that asks,
    // until there is enough to walk for threads to pay: several bases, and
    // more bytes than are read in the time it takes to start them.
    count->bytes = count->walkBytes;
    unsubmittedBytes_ += count->bytes;
    if (!pool_ && (pending_.size() < 2 || unsubmittedBytes_ < threadBytes_))
        return summary;
    if (!pool_)
        pool_ = std::make_unique<WorkPool>(WorkPool::DefaultThreads());
    unsubmittedBytes_ = 0;
    for (const auto& waiting : pending_) {
        if (!waiting->submitted) {
            waiting->submitted = true;
            pool_->Submit([waiting] { waiting->RunIfQueued(); });
        }
    }
    return summary;
}

std::optional<NumberRuns> CountCache::Finish(const std::shared_ptr<PendingCount>& count) {
    if (!count)
        return std::nullopt;
    count->RunIfQueued();
    count->WaitDone();
    if (!count->merged) {
        count->merged = true;
        if (!count->submitted)
            unsubmittedBytes_ -= std::min(unsubmittedBytes_, count->bytes);
        pending_.erase(std::remove(pending_.begin(), pending_.end(), count), pending_.end());
        last_ = count->answer;
        Record& fresh = count->record;
        if (const auto& lr = count->lastRead)
            SetLastRead(fresh, lr->size, lr->time, lr->user, lr->found);
        if (!count->failed && fresh.walked.Runs().size() <= kMaxRuns) {
            stored_.erase(count->key);
            records_[count->key] = fresh;
            changed_ = true;
            lastChange_ = platform::SecondsSince1970();
            // A record whose files changed a moment ago is not trusted by
            // the next start, which reads their headers again either way;
            // the record before it leads that start to the same few new
            // headers. Written for it alone, the cache would cost more
            // than it saves. A whole walk, or a long one, is worth it.
            if (fresh.settled || count->answer == Answer::Walked ||
                count->walkBytes > kWorthWritingBytes)
                worthWriting_ = true;
        }
    }
    if (count->failed)
        return std::nullopt;
    return count->record.live;
}

std::optional<std::optional<LastReadRecord>> CountCache::RememberedLastRead(
    const std::string& basePath, uint32_t userCrc, std::optional<FileStamp>& stamp) {
    stamp.reset();
    if (!read_)
        Read();
    const auto it = Find(basePath);
    if (it == records_.end() || it->second.jlrSize == -2 || it->second.jlrUser != userCrc)
        return std::nullopt;
    const Record& r = it->second;
    int error = 0;
    const Stamp now = StampAt(basePath + kLastReadExtension, &error);
    if (r.jlrSize == -1) {
        if (now.size >= 0 || error != ENOENT)
            return std::nullopt;
    } else {
        if (now.size != r.jlrSize || now.time != r.jlrTime)
            return std::nullopt;
        stamp.emplace(now.size, now.time);
    }
    return r.jlrFound ? std::optional<LastReadRecord>(r.lastRead) : std::nullopt;
}

bool CountCache::SetLastRead(Record& r, int64_t size, int64_t time, uint32_t userCrc,
                             const std::optional<LastReadRecord>& found) {
    const LastReadRecord record = found.value_or(LastReadRecord{});
    if (r.jlrSize == size && r.jlrTime == time && r.jlrUser == userCrc &&
        r.jlrFound == found.has_value() && r.lastRead == record)
        return false;
    r.jlrSize = size;
    r.jlrTime = time;
    r.jlrUser = userCrc;
    r.jlrFound = found.has_value();
    r.lastRead = record;
    return true;
}

void CountCache::RememberLastRead(const std::string& basePath, uint32_t userCrc,
                                  const std::optional<LastReadRecord>& found,
                                  const std::optional<FileStamp>& stamp, bool missing) {
    if (!read_)
        Read();
    int64_t size = -2;
    int64_t time = 0;
    if (missing) {
        size = -1;
    } else if (stamp && stamp->second < NowNanos() - kSettleNanos) {
        size = stamp->first;
        time = stamp->second;
    }
    // A base still being walked gets its record when the walk is done.
    for (const auto& count : pending_)
        if (count->key == basePath)
            count->lastRead = PendingCount::LastRead{size, time, userCrc, found};
    const auto it = Find(basePath);
    if (it != records_.end() && SetLastRead(it->second, size, time, userCrc, found)) {
        it->second.rawSize = 0;
        changed_ = true;
        worthWriting_ = true;
        lastChange_ = platform::SecondsSince1970();
    }
}

// The file: the magic, the record count, the records. A record: its path,
// when it was last used, its body's size, the body, and the CRC-32 of all
// of it before. The records are taken apart only when their base is asked
// for: a cache that also holds the bases of other configurations costs a
// start little more than its own. Anything that does not read back whole
// is no cache at all; a record whose CRC fails is none.
void CountCache::Read() {
    read_ = true;
    if (file_.empty())
        return;
    auto bytes = platform::ReadWholeFile(file_);
    if (!bytes || bytes->size() < sizeof kMagic + 4 ||
        std::memcmp(bytes->data(), kMagic, sizeof kMagic) != 0)
        return;
    Reader in(bytes->data() + sizeof kMagic, bytes->size() - sizeof kMagic);
    uint32_t count = 0;
    if (!in.U32(count) || count > kMaxRecords)
        return;
    fileBytes_ = std::move(*bytes);
    const uint8_t* base = fileBytes_.data();
    std::unordered_map<std::string_view, Stored> stored;
    // No more records than the bytes left can hold, each at least its
    // path's size, time of use, body's size and CRC: a damaged count costs
    // no table of thousands of empty places.
    constexpr size_t kSmallestRecord = 4 + 8 + 4 + 4;
    stored.reserve(std::min<size_t>(count, in.Remaining() / kSmallestRecord));
    uint32_t listed = 0;
    for (; listed < count; ++listed) {
        uint32_t pathSize = 0, bodySize = 0;
        const uint8_t* path = nullptr;
        const uint8_t* body = nullptr;
        const uint8_t* crc = nullptr;
        int64_t used = 0;
        if (!in.U32(pathSize) || pathSize > 4096 || !in.Span(pathSize, path) || !in.I64(used) ||
            !in.U32(bodySize) || !in.Span(bodySize, body) || !in.Span(4, crc))
            break;
        const uint8_t* start = path - 4;
        stored[std::string_view(reinterpret_cast<const char*>(path), pathSize)] = {
            static_cast<size_t>(start - base), static_cast<size_t>(crc + 4 - start), used};
    }
    if (listed != count || !in.AtEnd()) {
        fileBytes_.clear();
        return;
    }
    // What was counted this session before the file was read stays.
    for (const auto& [path, record] : records_)
        stored.erase(path);
    stored_ = std::move(stored);
}

std::unordered_map<std::string, CountCache::Record>::iterator CountCache::Find(
    const std::string& key) {
    auto it = records_.find(key);
    if (it != records_.end())
        return it;
    const auto raw = stored_.find(key);
    if (raw == stored_.end())
        return records_.end();
    const Stored where = raw->second;
    stored_.erase(raw);
    Record r;
    if (!Decode(fileBytes_.data() + where.offset, where.size, r))
        return records_.end();
    r.used = where.used;
    r.rawOffset = where.offset;
    r.rawSize = where.size;
    r.rawUsed = where.used;
    return records_.emplace(key, std::move(r)).first;
}

bool CountCache::Decode(const uint8_t* p, size_t size, Record& r) {
    if (size < 4 || Crc32(p, size - 4) != platform::LoadU32(p + size - 4))
        return false;
    Reader in(p, size - 4);
    uint32_t pathSize = 0, bodySize = 0;
    const uint8_t* path = nullptr;
    int64_t used = 0;
    uint8_t flags = 0;
    if (!in.U32(pathSize) || !in.Span(pathSize, path) || !in.I64(used) || !in.U32(bodySize) ||
        !in.I64(r.jhrSize) || !in.I64(r.jhrTime) || !in.U32(r.modCounter) ||
        !in.U32(r.activeMsgs) || !in.U32(r.baseNumber) || !in.I64(r.jdxSize) ||
        !in.I64(r.jdxTime) || !in.U8(flags))
        return false;
    int64_t lastHeader = 0;
    if (!in.I64(lastHeader) || lastHeader < 0 || !in.U32(r.end.lastNumber) || !in.Runs(r.walked) ||
        !in.Runs(r.live))
        return false;
    uint32_t headStored = 0;
    const uint8_t* head = nullptr;
    uint8_t found = 0;
    if (!in.U32(r.headSize) || r.headSize > kFixedHeaderSize || !in.U32(headStored) ||
        headStored > r.headSize || !in.Span(headStored, head) || !in.I64(r.jlrSize) ||
        r.jlrSize < -2 || !in.I64(r.jlrTime) || !in.U32(r.jlrUser) || !in.U8(found) ||
        !in.U32(r.lastRead.userCrc) || !in.U32(r.lastRead.userId) || !in.U32(r.lastRead.lastRead) ||
        !in.U32(r.lastRead.highRead) || !in.AtEnd())
        return false;
    r.head.assign(head, head + headStored);
    r.jlrFound = found != 0;
    r.settled = flags & 1;
    r.regular = flags & 2;
    r.end.lastLive = flags & 4;
    r.end.lastHeader = static_cast<uint64_t>(lastHeader);
    return true;
}

namespace {

void Encode(Writer& out, const std::string& path, const CountCache::Record& r) {
    const size_t start = out.Out().size();
    out.U32(static_cast<uint32_t>(path.size()));
    out.Bytes(path.data(), path.size());
    out.I64(r.used);
    const size_t sizeAt = out.Out().size();
    out.U32(0);  // the body's size, once it is written
    out.I64(r.jhrSize);
    out.I64(r.jhrTime);
    out.U32(r.modCounter);
    out.U32(r.activeMsgs);
    out.U32(r.baseNumber);
    out.I64(r.jdxSize);
    out.I64(r.jdxTime);
    out.U8(
        static_cast<uint8_t>((r.settled ? 1 : 0) | (r.regular ? 2 : 0) | (r.end.lastLive ? 4 : 0)));
    out.I64(static_cast<int64_t>(r.end.lastHeader));
    out.U32(r.end.lastNumber);
    out.Runs(r.walked);
    out.Runs(r.live);
    out.U32(r.headSize);
    out.U32(static_cast<uint32_t>(r.head.size()));
    out.Bytes(r.head.data(), r.head.size());
    out.I64(r.jlrSize);
    out.I64(r.jlrTime);
    out.U32(r.jlrUser);
    out.U8(r.jlrFound ? 1 : 0);
    out.U32(r.lastRead.userCrc);
    out.U32(r.lastRead.userId);
    out.U32(r.lastRead.lastRead);
    out.U32(r.lastRead.highRead);
    std::vector<uint8_t>& bytes = out.Out();
    platform::StoreU32(&bytes[sizeAt], static_cast<uint32_t>(bytes.size() - sizeAt - 4));
    out.U32(Crc32(bytes.data() + start, bytes.size() - start));
}

}  // namespace

bool CountCache::Save() {
    while (!pending_.empty())
        Finish(std::shared_ptr<PendingCount>(pending_.front()));
    if (!changed_ || !worthWriting_)
        return true;
    if (file_.empty()) {
        changed_ = worthWriting_ = false;
        return true;
    }
    // The records taken apart and those still as read, the most recently
    // used kept when there are too many.
    struct Kept {
        int64_t used;
        const std::string* path;
        const Record* record;  // null: written as read, from `raw`
        Stored raw;
    };
    // A record used again since it was read but changed in nothing else
    // goes out as read while its time of use is this close: that time only
    // orders records to drop beyond the bound, and writing each anew would
    // cost every start after a toss the whole cache's encoding.
    constexpr int64_t kUsedSlack = 24 * 60 * 60;
    std::vector<Kept> kept;
    kept.reserve(records_.size() + stored_.size());
    for (const auto& [path, record] : records_) {
        if (record.rawSize > 0 && record.used - record.rawUsed < kUsedSlack)
            kept.push_back({record.used, nullptr, nullptr, {record.rawOffset, record.rawSize, 0}});
        else
            kept.push_back({record.used, &path, &record, {}});
    }
    for (const auto& [path, where] : stored_)
        kept.push_back({where.used, nullptr, nullptr, where});
    if (kept.size() > kMaxRecords) {
        std::nth_element(kept.begin(), kept.begin() + kMaxRecords, kept.end(),
                         [](const Kept& a, const Kept& b) { return a.used > b.used; });
        kept.resize(kMaxRecords);
    }
    // The records as read go out straight from the bytes read, in runs of
    // those that lay side by side; the others after them.
    Writer out;
    out.Bytes(kMagic, sizeof kMagic);
    out.U32(static_cast<uint32_t>(kept.size()));
    std::vector<std::pair<size_t, size_t>> runs;  // offset, size in fileBytes_
    std::vector<const Stored*> asRead;
    for (const Kept& k : kept)
        if (!k.record)
            asRead.push_back(&k.raw);
    std::sort(asRead.begin(), asRead.end(),
              [](const Stored* a, const Stored* b) { return a->offset < b->offset; });
    for (const Stored* where : asRead) {
        if (!runs.empty() && runs.back().first + runs.back().second == where->offset)
            runs.back().second += where->size;
        else
            runs.emplace_back(where->offset, where->size);
    }
    const size_t head = out.Out().size();
    for (const Kept& k : kept)
        if (k.record)
            Encode(out, *k.path, *k.record);

    platform::ReplacementFile file;
    bool begun = file.Begin(file_);
    // The directory is made when missing, as the cache directory's users
    // do, and the file begun again; only then, since it is there at every
    // save but the first.
    const size_t slash = file_.rfind('/');
    if (!begun && file.Error() == ENOENT && slash != std::string::npos && slash > 0) {
        const std::string dir = file_.substr(0, slash);
        const size_t parent = dir.rfind('/');
        if (parent != std::string::npos && parent > 0)
            ::mkdir(dir.substr(0, parent).c_str(), 0700);
        ::mkdir(dir.c_str(), 0700);
        begun = file.Begin(file_);
    }
    // Not synced: a cache lost in a crash of the system, or left damaged,
    // fails its check and only costs a walk.
    bool written = begun && file.Write(out.Out().data(), head);
    for (const auto& [offset, size] : runs)
        written = written && file.Write(fileBytes_.data() + offset, size);
    if (!written || !file.Write(out.Out().data() + head, out.Out().size() - head))
        return false;
    // The old file goes first: renamed over, a file system may write the
    // new one out at once to guard the old one's contents, which a cache
    // does not need. A reader in between finds no cache, which only costs
    // time. A link is left for the replacement to follow.
    struct stat old {};
    if (::lstat(file_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::unlink(file_.c_str());
    if (!file.Commit(platform::ReplacementFile::Durable::No))
        return false;
    changed_ = worthWriting_ = false;
    return true;
}

}  // namespace korvina::jam

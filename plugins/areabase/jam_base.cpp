#include "plugins/areabase/jam_base.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_crc.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_lock.h"
#include "plugins/areabase/jam_walk.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::jam {

namespace {

// Subfield data is used as text: it ends at its first NUL, as a C string
// made from it would.
std::string_view AsText(const uint8_t* data, size_t size) {
    const auto* p = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(p, 0, size);
    return std::string_view(p, nul ? static_cast<const char*>(nul) - p : size);
}

// How long ago a file must have changed for its time to be trusted: a file
// system's clock may leave a second change within the same tick unseen.
constexpr int64_t kSettleSeconds = 2;

// A last-read record is written whenever a message is shown: waiting long
// for a tosser there would freeze the reader, and the write is tried again
// with the next message anyway.
constexpr std::chrono::milliseconds kLastReadPatience{250};

bool IsDeleted(ByteSource& index, uint32_t baseNumber, uint32_t number, uint32_t attribute) {
    return (attribute & kDeletedAttribute) || IndexRecordEmpty(index, baseNumber, number);
}

uint32_t HeadU32(const std::vector<uint8_t>& head, size_t at) {
    return head.size() >= at + 4 ? platform::LoadU32(&head[at]) : 0;
}

using FileStamp = std::pair<int64_t, int64_t>;  // size, nanoseconds since 1970

// Whether a file last changed at `time` could not change again now and keep
// the same time.
bool Settled(int64_t time) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return time < (int64_t{now.tv_sec} - kSettleSeconds) * 1'000'000'000 + now.tv_nsec;
}

std::optional<FileStamp> SettledOnly(std::optional<FileStamp> stamp) {
    return stamp && Settled(stamp->second) ? stamp : std::nullopt;
}

// Whether the file at `path` (a base path and extension) is a regular file
// still of the size and time `stamp` gives.
bool StillStamped(const std::string& path, const FileStamp& stamp) {
    int64_t size = -1;
    int64_t time = 0;
    return platform::StatFile(path, size, time) && size == stamp.first && time == stamp.second;
}

// The header file is walked through a window this big: few reads for a big
// base, and small enough to stay in the processor's cache while its
// headers are walked.
constexpr size_t kWalkWindow = 256 * 1024;
// A message's header is read with the bytes around it, since messages are
// mostly read one after another (a list, a search, the next message).
constexpr size_t kViewBytes = 32 * 1024;

}  // namespace

void CJamBase::Touch() {
    lastUsed_ = platform::SecondsSince1970();
}

std::string_view CJamBase::Name() const {
    return platform::FieldText(echo_.name, sizeof echo_.name);
}

bool CJamBase::ReadOpening(const EchoInfo* echo, std::string_view userName) {
    Touch();
    std::memcpy(&echo_, echo, sizeof echo_);
    basePath_ = std::string(platform::FieldText(echo_.path, sizeof echo_.path));
    loaded_ = false;
    entries_.clear();
    entries_.shrink_to_fit();
    jhr_.reset();
    viewHeld_ = 0;
    text_.reset();
    textSize_ = 0;
    pending_.reset();
    if (!Summarize())
        return false;
    // The user's record is read when it is first needed: a probe that only
    // asks whether the base is there never needs it.
    lastReadUser_ = JamCrc(userName);
    lastReadKnown_ = false;
    parkedLastRead_.reset();
    lastReadStamp_.reset();
    lastReadPending_ = false;
    lastReadWritable_ = !bytes_;
    placed_ = false;
    return true;
}

void CJamBase::LoadLastRead() {
    if (lastReadKnown_)
        return;
    lastReadKnown_ = true;
    const uint32_t crc = lastReadUser_;
    // The record read when the base was parked, while the file still has
    // the size and the settled time it had then: one look instead of a read.
    if (parkedLastRead_ && lastReadStamp_ && parkedLastRead_->userCrc == crc &&
        StillStamped(basePath_ + kLastReadExtension, *lastReadStamp_)) {
        lastRead_ = *parkedLastRead_;
        parkedLastRead_.reset();
        return;
    }
    parkedLastRead_.reset();
    lastReadStamp_.reset();
    std::optional<LastReadRecord> stored;
    if (bytes_) {
        stored = FindLastRead(bytes_->lastRead.data(), bytes_->lastRead.size(), crc);
    } else if (auto remembered = counts_
                                     ? counts_->RememberedLastRead(basePath_, crc, lastReadStamp_)
                                     : std::nullopt) {
        stored = *remembered;
    } else {
        bool missing = false;
        stored = ReadLastRead(basePath_, crc, &lastReadStamp_, &missing);
        if (counts_)
            counts_->RememberLastRead(basePath_, crc, stored, lastReadStamp_, missing);
    }
    lastReadStamp_ = SettledOnly(lastReadStamp_);
    lastRead_ = stored.value_or(LastReadRecord{crc, crc, 0, 0});
}

bool CJamBase::Open(const EchoInfo* echo, std::string_view userName, CountCache* counts) {
    counts_ = counts;
    bytes_.reset();
    // An empty path would name ".jhr" in whatever the current directory is.
    if (platform::FieldText(echo->path, sizeof echo->path).empty()) {
        basePath_.clear();
        return false;
    }
    return ReadOpening(echo, userName);
}

bool CJamBase::OpenBytes(const EchoInfo* echo, BaseBytes files, std::string_view userName) {
    counts_ = nullptr;
    bytes_ = std::make_shared<const BaseBytes>(std::move(files));
    return ReadOpening(echo, userName);
}

namespace {

// A parked header keeps its bytes before the zeros that end it.
void TrimHead(ParkedBase& parked) {
    std::vector<uint8_t>& head = parked.head;
    parked.headSize = head.size();
    size_t used = head.size();
    // Eight bytes a step: the zeros are most of it.
    for (uint64_t word = 0; used >= 8; used -= 8) {
        std::memcpy(&word, head.data() + used - 8, 8);
        if (word != 0)
            break;
    }
    while (used > 0 && head[used - 1] == 0)
        --used;
    head.resize(used);
    head.shrink_to_fit();
}

}  // namespace

bool CJamBase::Parkable() const {
    return !loaded_ && !bytes_ && !basePath_.empty() && !lastReadPending_;
}

void CJamBase::ParkedLastRead(LastReadRecord& record,
                              std::optional<std::pair<int64_t, int64_t>>& stamp) const {
    // A record not yet read leaves nothing to keep; one kept from an
    // earlier parking and not yet looked at goes on as it was.
    if (lastReadKnown_) {
        record = lastRead_;
        stamp = lastReadStamp_;
    } else if (parkedLastRead_) {
        record = *parkedLastRead_;
        stamp = lastReadStamp_;
    }
}

std::optional<ParkedBase> CJamBase::Park() const& {
    if (!Parkable())
        return std::nullopt;
    ParkedBase parked{basePath_, summary_, head_, 0,        headerFileSize_,
                      stamp_,    {},       {},    pending_, pendingIn_};
    ParkedLastRead(parked.lastRead, parked.lastReadStamp);
    TrimHead(parked);
    return parked;
}

std::optional<ParkedBase> CJamBase::Park() && {
    if (!Parkable())
        return std::nullopt;
    ParkedBase parked{std::move(basePath_),
                      std::move(summary_),
                      std::move(head_),
                      0,
                      headerFileSize_,
                      stamp_,
                      {},
                      {},
                      std::move(pending_),
                      pendingIn_};
    ParkedLastRead(parked.lastRead, parked.lastReadStamp);
    TrimHead(parked);
    return parked;
}

void CJamBase::Unpark(const EchoInfo* echo, ParkedBase parked, std::string_view userName,
                      CountCache* counts) {
    Touch();
    std::memcpy(&echo_, echo, sizeof echo_);
    counts_ = counts;
    bytes_.reset();
    basePath_ = std::move(parked.path);
    loaded_ = false;
    entries_.clear();
    jhr_.reset();
    viewHeld_ = 0;
    text_.reset();
    textSize_ = 0;
    summary_ = std::move(parked.live);
    pending_ = std::move(parked.pending);
    pendingIn_ = parked.counts;
    head_ = std::move(parked.head);
    head_.resize(std::max(parked.headSize, head_.size()));
    headerFileSize_ = parked.headerFileSize;
    stamp_ = parked.stamp;
    baseMessageNumber_ = HeadU32(head_, kBaseMessageNumberOffset);
    lastReadUser_ = JamCrc(userName);
    lastReadKnown_ = false;
    parkedLastRead_.reset();
    lastReadStamp_ = parked.lastReadStamp;
    if (lastReadStamp_)
        parkedLastRead_ = parked.lastRead;
    lastReadPending_ = false;
    lastReadWritable_ = true;
    placed_ = false;
    // A base selected again is asked for its counts next: its record is
    // looked at now, with its header file, while the look-ups of the
    // selection share the checks of their directory.
    LoadLastRead();
}

bool CJamBase::Summarize() {
    std::optional<BaseSummary> summary;
    if (bytes_) {
        MemorySource jhr(bytes_->header.data(), bytes_->header.size());
        MemorySource jdx(bytes_->index.data(), bytes_->index.size());
        summary = SummarizeBytes(jhr, jdx);
    } else if (counts_) {
        summary = counts_->Summarize(basePath_, false);
    } else {
        CountCache once{std::string()};
        summary = once.Summarize(basePath_);
    }
    if (!summary)
        return false;
    summary_ = std::move(summary->live);
    pending_ = std::move(summary->pending);
    pendingIn_ = counts_;
    head_ = std::move(summary->head);
    headerFileSize_ = summary->headerFileSize;
    // What the count read is what Refresh would compare: once the file's
    // time is settled, one look at its size and time tells it is unchanged.
    stamp_ = SettledOnly(summary->headerFileStamp);
    baseMessageNumber_ = HeadU32(head_, kBaseMessageNumberOffset);
    return true;
}

void CJamBase::Counted() {
    if (!pending_)
        return;
    // A walk whose reads failed counts nothing: the base opened, and
    // entering it reads the file again.
    summary_ = pendingIn_->Finish(pending_).value_or(NumberRuns{});
    pending_.reset();
    placed_ = false;
}

void CJamBase::Place() {
    Counted();
    if (!lastReadKnown_) {
        LoadLastRead();
        placed_ = false;
    }
    if (!placed_) {
        placed_ = true;
        position_ = FirstUnreadPosition();
    }
}

bool CJamBase::EnsureLoaded() {
    if (loaded_)
        return true;
    Place();
    if (!Load())
        return false;
    loaded_ = true;
    // Nothing moved the base before: it stands where opening puts it.
    position_ = FirstUnreadPosition();
    summary_.Clear();
    summary_.MutableRuns().shrink_to_fit();
    return true;
}

template <typename Use>
auto CJamBase::WithIndex(Use&& use) {
    if (bytes_) {
        MemorySource index(bytes_->index.data(), bytes_->index.size());
        return use(static_cast<ByteSource&>(index));
    }
    // Without an index no message can be told deleted by it; the attribute
    // still tells.
    auto jdx = platform::File::Open(basePath_ + kIndexExtension, platform::File::Mode::Read);
    if (!jdx) {
        MemorySource none(nullptr, 0);
        return use(static_cast<ByteSource&>(none));
    }
    FileWindow index(*jdx, jdx->OpenedSize());
    return use(static_cast<ByteSource&>(index));
}

bool CJamBase::Load() {
    std::optional<platform::File> jhr;
    if (!bytes_) {
        jhr = platform::File::Open(basePath_ + kHeaderExtension, platform::File::Mode::Read);
        if (!jhr)
            return false;
    }
    // The size before the walk: a tosser appending meanwhile leaves the file
    // bigger than this, and the next Refresh reads it again.
    const int64_t size = jhr ? jhr->OpenedSize() : static_cast<int64_t>(bytes_->header.size());
    if (size < 0)
        return false;
    // Opening counted how many there will be (no more than the file can
    // hold, whatever a cache says).
    std::vector<Entry> entries;
    entries.reserve(
        static_cast<size_t>(std::min<uint64_t>(loaded_ ? entries_.size() : summary_.Count(),
                                               static_cast<uint64_t>(size) / kMessageHeaderSize)));
    std::vector<uint8_t> head;
    const bool walked = WithIndex([&](ByteSource& index) {
        auto walk = [&](ByteSource& source) {
            const size_t headSize =
                static_cast<size_t>(std::min<uint64_t>(source.Size(), kFixedHeaderSize));
            if (const uint8_t* p = source.At(0, headSize))
                head.assign(p, p + headSize);
            const uint32_t base = HeadU32(head, kBaseMessageNumberOffset);
            return WalkHeaders(
                source, [&](uint64_t header, uint64_t end, uint32_t number, uint32_t attribute) {
                    if (IsDeleted(index, base, number, attribute))
                        return;
                    // Subfields beyond 4 GB in one header are not read.
                    const uint64_t span = std::min<uint64_t>(end - header, UINT32_MAX);
                    entries.push_back({header, static_cast<uint32_t>(span), number});
                });
        };
        if (jhr) {
            FileWindow window(*jhr, size, kWalkWindow);
            return walk(window);
        }
        MemorySource memory(bytes_->header.data(), bytes_->header.size());
        return walk(memory);
    });
    if (!walked)
        return false;
    entries_ = std::move(entries);
    jhr_ = std::move(jhr);
    viewHeld_ = 0;
    headerFileSize_ = size;
    stamp_.reset();
    head_ = std::move(head);
    baseMessageNumber_ = HeadU32(head_, kBaseMessageNumberOffset);
    if (bytes_) {
        textSize_ = static_cast<int64_t>(bytes_->text.size());
    } else {
        // Opened again each time: a tosser packing the base puts new files
        // in place of the old ones.
        text_ = platform::File::Open(basePath_ + kTextExtension, platform::File::Mode::Read);
        textSize_ = text_ ? std::max<int64_t>(text_->OpenedSize(), 0) : 0;
    }
    return true;
}

bool CJamBase::Reload() {
    const uint32_t shown = MessageNumber(position_);
    if (!Load())
        return false;
    if (shown == 0) {
        position_ = FirstUnreadPosition();
        return true;
    }
    // The same message, or the first one after it; the last one when none
    // follows.
    position_ = static_cast<uint32_t>(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number >= shown) {
            position_ = static_cast<uint32_t>(i + 1);
            break;
        }
    }
    return true;
}

bool CJamBase::ReadHeader(const Entry& entry, HeaderBytes& out) {
    const uint64_t end = entry.header + entry.span;
    if (bytes_) {
        const std::vector<uint8_t>& file = bytes_->header;
        if (end > file.size())
            return false;
        out = {file.data() + entry.header, entry.span};
        return HeaderStillThere(out.data, out.size, entry.number);
    }
    if (!jhr_)
        return false;
    if (entry.header < viewStart_ || end > viewStart_ + viewHeld_) {
        const size_t want = std::max<size_t>(entry.span, kViewBytes);
        if (want > viewRoom_) {
            // Not cleared: only what the read fills is looked at.
            view_.reset(new uint8_t[want]);
            viewRoom_ = want;
        }
        // Going back, the bytes before it come along.
        uint64_t from = entry.header;
        if (viewHeld_ > 0 && entry.header < viewStart_)
            from = end > want ? end - want : 0;
        const int64_t got = jhr_->ReadAt(static_cast<int64_t>(from), view_.get(), want);
        viewStart_ = from;
        viewHeld_ = got > 0 ? static_cast<size_t>(got) : 0;
        if (end > viewStart_ + viewHeld_)
            return false;
    }
    out = {view_.get() + (entry.header - viewStart_), entry.span};
    return HeaderStillThere(out.data, out.size, entry.number);
}

bool CJamBase::ReadHeaderOf(uint32_t& index, HeaderBytes& out) {
    if (ReadHeader(entries_[index], out))
        return true;
    // Changed in place since it was walked (a tosser that packs or rewrites
    // the file where it stands): the file as it is now, and the same
    // message in it.
    if (bytes_)
        return false;
    const uint32_t number = entries_[index].number;
    if (!Reload())
        return false;
    const int position = NumberOfMessage(number);
    if (position == 0)
        return false;
    index = static_cast<uint32_t>(position - 1);
    return ReadHeader(entries_[index], out);
}

bool CJamBase::Refresh() {
    if (basePath_.empty() || bytes_)
        return false;
    // The file's size and time as they were when it was last found as read:
    // one look at them tells it is still so.
    if (stamp_) {
        if (StillStamped(basePath_ + kHeaderExtension, *stamp_)) {
            headerFileGone_ = false;
            return false;
        }
        stamp_.reset();
    }
    {
        auto jhr = platform::File::Open(basePath_ + kHeaderExtension, platform::File::Mode::Read);
        // A base whose header file went away keeps what it read: there is
        // nothing better to show.
        headerFileGone_ = !jhr;
        if (!jhr)
            return false;
        uint8_t head[kFixedHeaderSize];
        const size_t held = head_.size();
        // The size and the time in opening's look, taken before the read:
        // a change while it reads leaves the file newer than the stamp.
        int64_t size = -1;
        int64_t time = 0;
        jhr->OpenedStamp(size, time);
        const int64_t got = jhr->ReadAt(0, head, sizeof head);
        if (got >= 0 && size == headerFileSize_ && static_cast<size_t>(got) == held &&
            std::memcmp(head, head_.data(), held) == 0) {
            // Its time is trusted only when it lies far enough back that a
            // change now could not leave it as it is.
            stamp_ = SettledOnly(FileStamp{size, time});
            return false;
        }
    }
    if (!loaded_) {
        if (!Summarize())
            return false;
        placed_ = false;
        return true;
    }
    return Reload();
}

uint32_t CJamBase::FirstUnreadPosition() const {
    if (!loaded_)
        return summary_.FirstAbove(lastRead_.highRead);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number > lastRead_.highRead)
            return static_cast<uint32_t>(i + 1);
    }
    return static_cast<uint32_t>(entries_.size());
}

size_t CJamBase::Bytes() const {
    return sizeof *this + entries_.capacity() * sizeof(Entry) + viewRoom_ + summary_.Bytes() +
           head_.capacity();
}

uint32_t CJamBase::MessageCount() {
    Touch();
    Counted();
    return loaded_ ? static_cast<uint32_t>(entries_.size()) : summary_.Count();
}

uint32_t CJamBase::CurrentPosition() {
    Touch();
    Place();
    return position_;
}

int CJamBase::SetPosition(int n) {
    Touch();
    if (!EnsureLoaded())
        return -1;
    const auto wanted = static_cast<uint32_t>(n);
    if (wanted < 1 || wanted > entries_.size())
        return -1;
    position_ = wanted;
    return n;
}

uint32_t CJamBase::MessageNumber(uint32_t position) const {
    if (position < 1 || position > entries_.size())
        return 0;
    return entries_[position - 1].number;
}

std::string_view CJamBase::FindSubfield(HeaderBytes header, uint16_t id) {
    size_t pos = kMessageHeaderSize;
    // ReadHeader checked that the subfields end exactly where the header does.
    const uint8_t* data = header.data;
    while (pos < header.size) {
        const uint16_t got = platform::LoadU16(data + pos);
        const uint32_t length = platform::LoadU32(data + pos + kSubfieldDataLengthOffset);
        if (got == id)
            return AsText(data + pos + kSubfieldHeadSize, length);
        pos += kSubfieldHeadSize + length;
    }
    // Not {}: a null data() must not reach memcpy, even for 0 bytes.
    return std::string_view("");
}

// Every kludge subfield becomes one kludge line, in the order the base holds
// them: a message seen by many systems has several SEEN-BY and PATH lines,
// and their order is part of what they say.
std::string CJamBase::BuildKludges(HeaderBytes header) {
    std::string out;
    size_t pos = kMessageHeaderSize;
    while (pos < header.size) {
        const uint16_t id = platform::LoadU16(header.data + pos);
        const uint32_t length = platform::LoadU32(header.data + pos + kSubfieldDataLengthOffset);
        const std::string_view data = AsText(header.data + pos + kSubfieldHeadSize, length);
        pos += kSubfieldHeadSize + length;

        const char* prefix = nullptr;
        switch (id) {
            case kMsgId:
                prefix = "MSGID: ";
                break;
            case kReplyId:
                prefix = "REPLY: ";
                break;
            case kPid:
                prefix = "PID: ";
                break;
            case kSeenBy:
                prefix = "SEEN-BY: ";
                break;
            case kPath:
                prefix = "PATH: ";
                break;
            case kKludge:
                prefix = "";
                break;
            default:
                continue;
        }
        // A named kludge with nothing in it says nothing; a whole-line one is
        // kept as it stands, empty or not.
        if (id != kKludge && data.empty())
            continue;
        out += '\x01';
        out += prefix;
        out += data;
        out += '\r';
    }
    return out;
}

std::vector<char> CJamBase::ReadText(HeaderBytes header, const std::string& kludges) const {
    const uint64_t offset = platform::LoadU32(header.data + kTextOffsetOffset);
    const uint64_t length = platform::LoadU32(header.data + kTextLengthOffset);
    // Read only what the text file holds: a stored length may promise more.
    const uint64_t size = static_cast<uint64_t>(textSize_);
    const uint64_t available = offset < size ? std::min(length, size - offset) : 0;

    std::vector<char> text(static_cast<size_t>(available) + kludges.size() + 1, '\0');
    int64_t got = 0;
    if (available > 0 && bytes_) {
        std::memcpy(text.data(), bytes_->text.data() + offset, static_cast<size_t>(available));
        got = static_cast<int64_t>(available);
    } else if (available > 0 && text_) {
        got = text_->ReadAt(static_cast<int64_t>(offset), text.data(),
                            static_cast<size_t>(available));
        if (got < 0)
            got = 0;
    }
    // The kludge lines go behind the body, which ends at its first NUL.
    const auto* nul =
        static_cast<const char*>(std::memchr(text.data(), 0, static_cast<size_t>(got)));
    const size_t body = nul ? static_cast<size_t>(nul - text.data()) : static_cast<size_t>(got);
    std::memcpy(text.data() + body, kludges.data(), kludges.size());
    text.resize(body + kludges.size() + 1);
    text[body + kludges.size()] = '\0';
    return text;
}

std::optional<uint32_t> CJamBase::IndexOf(int number) const {
    const uint32_t position = number <= 0 ? position_ : static_cast<uint32_t>(number);
    if (position < 1 || position > entries_.size())
        return std::nullopt;
    return position - 1;
}

// The sender's address is the origin address subfield; a base without one
// still has the origin line of an echomail body. The receiver's address is
// known only where the base holds one (netmail kept in JAM).
void CJamBase::FillAddresses(HeaderBytes header, Message& message) const {
    MessageRecord& r = message.record;
    if (auto from = ftn::ParseAddress(FindSubfield(header, kOriginAddress))) {
        r.from = *from;
    } else {
        std::vector<char> body;
        const char* text = message.text.empty() ? nullptr : message.text.data();
        if (!text) {
            body = ReadText(header, std::string());
            text = body.data();
        }
        if (auto origin = ftn::OriginAddress(text))
            r.from = *origin;
    }
    if (auto to = ftn::ParseAddress(FindSubfield(header, kDestAddress)))
        r.to = *to;
}

std::unique_ptr<Message> CJamBase::ReadMessage(int number, bool withText) {
    Touch();
    if (!EnsureLoaded())
        return nullptr;
    std::optional<uint32_t> index = IndexOf(number);
    HeaderBytes header;
    if (!index || !ReadHeaderOf(*index, header))
        return nullptr;

    auto message = std::make_unique<Message>();
    MessageRecord& r = message->record;
    platform::CopyToField(r.fromName, sizeof r.fromName, FindSubfield(header, kSenderName));
    platform::CopyToField(r.toName, sizeof r.toName, FindSubfield(header, kReceiverName));
    platform::CopyToField(r.subject, sizeof r.subject, FindSubfield(header, kSubject));
    if (withText)
        message->text = ReadText(header, BuildKludges(header));
    FillAddresses(header, *message);
    if (withText)
        r.text = message->text.data();
    return message;
}

void CJamBase::MarkRead(uint32_t position) {
    Touch();
    if (!EnsureLoaded())
        return;
    const uint32_t number = MessageNumber(position);
    if (number == 0)
        return;
    const LastReadRecord before = lastRead_;
    lastRead_.lastRead = number;
    lastRead_.highRead = std::max(lastRead_.highRead, number);
    if (!(lastRead_ == before))
        lastReadPending_ = true;
    StoreLastRead();
}

void CJamBase::StoreLastRead() {
    if (!lastReadPending_ || !lastReadWritable_)
        return;
    switch (WriteLastRead(basePath_, lastRead_, kLastReadPatience)) {
        case LastReadWrite::Written:
            lastReadPending_ = false;
            lastReadStamp_.reset();
            break;
        case LastReadWrite::Busy:
            break;
        case LastReadWrite::Failed:
            // Kept in memory for this session; trying again on every message
            // would only fail again.
            lastReadWritable_ = false;
            break;
    }
}

uint32_t CJamBase::UnreadCount() {
    Touch();
    Place();
    if (!loaded_)
        return summary_.Above(lastRead_.highRead);
    uint32_t unread = 0;
    for (const Entry& e : entries_) {
        if (e.number > lastRead_.highRead)
            ++unread;
    }
    return unread;
}

DeleteResult CJamBase::Delete(uint32_t position) {
    Touch();
    if (!EnsureLoaded() || position < 1 || position > entries_.size())
        return DeleteResult::NoMessage;
    if (bytes_)
        return DeleteResult::Missing;
    const Entry entry = entries_[position - 1];

    std::optional<JamBaseLock> lock;
    switch (JamBaseLock::Acquire(basePath_, JamBaseLock::Need::WriteHeader, lock)) {
        case JamBaseLock::Status::Ok:
            break;
        case JamBaseLock::Status::Missing:
            return DeleteResult::Missing;
        case JamBaseLock::Status::ReadOnly:
            return DeleteResult::ReadOnly;
        case JamBaseLock::Status::Busy:
            return DeleteResult::Busy;
        case JamBaseLock::Status::Failed:
            return DeleteResult::WriteFailed;
    }
    // The file as it is now: a tosser may have added messages, linked
    // replies or packed the base since it was read.
    platform::File& jhr = lock->HeaderFile();
    uint8_t head[kFixedHeaderSize];
    uint8_t fixed[kMessageHeaderSize];
    const int64_t size = jhr.Size();
    const size_t at = entry.header;
    if (size < 0 || jhr.ReadAt(0, head, sizeof head) < 0)
        return DeleteResult::WriteFailed;
    {
        // Still a header where the walk found it, inside the headers' chain.
        FileWindow window(jhr, size);
        HeaderChain chain(window);
        const bool inside =
            size >= static_cast<int64_t>(kFixedHeaderSize) && chain.Covers(at + kMessageHeaderSize);
        if (window.Failed())
            return DeleteResult::WriteFailed;
        if (!inside ||
            jhr.ReadAt(static_cast<int64_t>(at), fixed, sizeof fixed) !=
                static_cast<int64_t>(sizeof fixed) ||
            std::memcmp(fixed, "JAM\0", 4) != 0 ||
            platform::LoadU32(fixed + kMessageNumberOffset) != entry.number)
            return DeleteResult::Changed;
    }

    const uint32_t attribute = platform::LoadU32(fixed + kAttributeOffset);
    if (!(attribute & kDeletedAttribute)) {
        // The attribute is what every reader goes by, so it is written first:
        // a crash after it leaves a deleted message and counters that are one
        // off, never counters that promise a message that is still there.
        uint8_t bytes[4];
        platform::StoreU32(bytes, attribute | kDeletedAttribute);
        if (!jhr.WriteAt(static_cast<int64_t>(at + kAttributeOffset), bytes, 4))
            return DeleteResult::WriteFailed;

        // The index record is emptied only when it points at this header,
        // and only when no other listed header carries the same number (a
        // damaged base): an empty record deletes every header of its
        // number, and this deletes one message.
        const uint32_t base = platform::LoadU32(head + kBaseMessageNumberOffset);
        const bool numberShared =
            std::count_if(entries_.begin(), entries_.end(),
                          [&](const Entry& e) { return e.number == entry.number; }) > 1;
        if (entry.number >= base && !numberShared) {
            if (auto index = platform::File::Open(basePath_ + kIndexExtension,
                                                  platform::File::Mode::ReadWrite)) {
                const int64_t record = static_cast<int64_t>(entry.number - base) *
                                       static_cast<int64_t>(kIndexRecordSize);
                uint8_t old[kIndexRecordSize];
                if (index->ReadAt(record, old, sizeof old) == static_cast<int64_t>(sizeof old) &&
                    platform::LoadU32(old + kIndexHeaderOffsetOffset) == at) {
                    uint8_t empty[kIndexRecordSize];
                    platform::StoreU32(empty, kNoHeader);
                    platform::StoreU32(empty + 4, kNoHeader);
                    index->WriteAt(record, empty, sizeof empty);
                }
            }
        }

        uint8_t counters[8];
        const uint32_t active = platform::LoadU32(head + kActiveMessagesOffset);
        platform::StoreU32(counters, platform::LoadU32(head + kModCounterOffset) + 1);
        platform::StoreU32(counters + 4, active > 0 ? active - 1 : 0);
        jhr.WriteAt(static_cast<int64_t>(kModCounterOffset), counters, 8);
    }
    // Walked again once the lock is given back: closing the descriptor the
    // base read through while it is held would drop the lock.
    lock.reset();
    if (!Load())
        entries_.erase(entries_.begin() + (position - 1));
    position_ = static_cast<uint32_t>(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number > entry.number) {
            position_ = static_cast<uint32_t>(i + 1);
            break;
        }
    }
    return DeleteResult::Deleted;
}

}  // namespace korvina::jam

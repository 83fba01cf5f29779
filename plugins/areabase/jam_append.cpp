/*
 * Appends one message to a JAM base under the base's lock. The text is split into body and
 * kludges, and a walk over the headers counts the live messages, finds the one being answered and
 * cuts off what an interrupted save left. Then text, header and index record are added at the ends
 * of their files, the reply links are set, the header's deleted mark is cleared and the counters
 * are written. Undo notes these writes, so that a failing step puts the files back.
 */
#include "plugins/areabase/jam_append.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_crc.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_lock.h"
#include "plugins/areabase/jam_source.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::jam {

namespace {

using platform::File;

constexpr size_t kRevisionOffset = 4;
constexpr size_t kMsgIdCrcOffset = 16;
constexpr size_t kReplyCrcOffset = 20;
constexpr size_t kPasswordCrcOffset = 68;
// A reply chain longer than this is a loop in a damaged base.
constexpr int kMaxChain = 100000;

// Appends a fixed head with the id and the data length, then the data with no padding or NUL. The
// head starts out zeroed, so any byte that the two stores leave alone is written as 0.
void AddSubfield(std::vector<uint8_t>& out, uint16_t id, std::string_view data) {
    uint8_t head[kSubfieldHeadSize] = {};
    platform::StoreU16(head, id);
    platform::StoreU32(head + kSubfieldDataLengthOffset, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
}

// The body goes to the text file, the rest into subfields of the header. msgid, reply and pid hold
// values without the kludge name; kludges holds whole lines without the leading 0x01 byte.
struct SplitText {
    std::string body;  // lines ended by CR
    std::string msgid, reply, pid;
    std::vector<std::string> kludges;
};

// Lines that begin with 0x01 are taken out wherever they stand, and the others form the body. For
// example, 0x01 "PID: X 1" CR "Hi" LF "Bye" gives the pid "X 1" and the body "Hi" CR "Bye" CR.
SplitText Split(std::string_view text) {
    SplitText out;
    // Every line ends in one CR: the body is at most one longer than the text.
    out.body.reserve(text.size() + 1);
    size_t at = 0;
    // The next CR and the next LF, each found by memchr and looked for
    // again only once passed: no character is compared one at a time.
    size_t cr = text.find('\r');
    size_t lf = text.find('\n');
    while (at < text.size()) {
        if (cr != std::string_view::npos && cr < at)
            cr = text.find('\r', at);
        if (lf != std::string_view::npos && lf < at)
            lf = text.find('\n', at);
        // npos is the largest size_t, so a line end that is not found loses to the size of the
        // text, and a last line without an ending is still taken.
        const size_t end = std::min({cr, lf, text.size()});
        std::string_view line = text.substr(at, end - at);
        at = end;
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
        if (!line.empty() && line.front() == '\x01') {
            line.remove_prefix(1);
            // The name must match in case and be followed by a colon or a space, so "MSGIDX: 1" or
            // a bare "MSGID" stays an ordinary kludge. When a name comes twice, the last value
            // wins.
            auto value = [&line](std::string_view name) -> std::optional<std::string> {
                if (line.size() > name.size() && line.substr(0, name.size()) == name &&
                    (line[name.size()] == ':' || line[name.size()] == ' ')) {
                    std::string_view v = line.substr(name.size() + 1);
                    while (!v.empty() && v.front() == ' ')
                        v.remove_prefix(1);
                    return std::string(v);
                }
                return std::nullopt;
            };
            if (auto v = value("MSGID"))
                out.msgid = *v;
            else if (auto v2 = value("REPLY"))
                out.reply = *v2;
            else if (auto v3 = value("PID"))
                out.pid = *v3;
            else
                out.kludges.emplace_back(line);
            continue;
        }
        out.body.append(line);
        out.body.push_back('\r');
    }
    return out;
}

// What the append changed in place, to be put back when a later step fails.
struct Patch {
    // Not owned: the file must outlive the Undo that holds this.
    File* file;
    int64_t offset;
    // Room for the largest patch made here, two counters of four bytes each; a greater size would
    // overrun it.
    uint8_t before[8];
    size_t size;
};

// Puts the files back unless Keep is called, since the destructor rolls back whatever is still
// noted. The early returns in AppendMessage rely on this once writing has begun.
class Undo {
  public:
    void Grown(File* file, int64_t size) { grown_.push_back({file, size}); }
    bool Patch4(File* file, int64_t offset, const uint8_t* before, uint32_t value) {
        uint8_t bytes[4];
        platform::StoreU32(bytes, value);
        return PatchBytes(file, offset, before, bytes, 4);
    }
    // Up to eight bytes side by side, in one write.
    bool PatchBytes(File* file, int64_t offset, const uint8_t* before, const uint8_t* after,
                    size_t size) {
        Patch p{file, offset, {}, size};
        std::memcpy(p.before, before, size);
        if (!file->WriteAt(offset, after, size))
            return false;
        patches_.push_back(p);
        return true;
    }
    void Rollback() {
        // Patches go back before the files are cut: one of them can lie in the newly appended
        // header, and writing it after the cut would make the file grow again. Going backwards
        // lets the oldest bytes win where one place was patched twice.
        for (auto it = patches_.rbegin(); it != patches_.rend(); ++it)
            it->file->WriteAt(it->offset, it->before, it->size);
        for (auto it = grown_.rbegin(); it != grown_.rend(); ++it)
            it->first->Truncate(it->second);
        patches_.clear();
        grown_.clear();
    }
    void Keep() {
        patches_.clear();
        grown_.clear();
    }
    ~Undo() { Rollback(); }

  private:
    std::vector<Patch> patches_;
    std::vector<std::pair<File*, int64_t>> grown_;
};

std::string Why(JamBaseLock::Status status) {
    switch (status) {
        case JamBaseLock::Status::Missing:
            return "The message base is not there any more.";
        case JamBaseLock::Status::ReadOnly:
            return "The message base cannot be written (its files are read-only).";
        case JamBaseLock::Status::Busy:
            return "The tosser is writing to this message base; nothing was saved. Try again in a "
                   "moment.";
        default:
            return "The message base could not be locked for writing.";
    }
}

}  // namespace

AppendResult AppendMessage(const std::string& basePath, const MessageRecord& record, uint32_t mode,
                           const AppendOptions& options) {
    AppendResult result;
    auto fail = [&result](std::string why) {
        result.number = 0;
        result.error = std::move(why);
        return result;
    };
    if (!record.text)
        return fail("The message has no text.");
    std::optional<JamBaseLock> lock;
    const JamBaseLock::Status status =
        JamBaseLock::Acquire(basePath, JamBaseLock::Need::WriteHeader, lock);
    if (status != JamBaseLock::Status::Ok)
        return fail(Why(status));
    File& jhr = lock->HeaderFile();
    // The header file is walked through a window, never held: a sparse or
    // huge one costs no memory for its size.
    int64_t jhrSize = jhr.Size();
    uint8_t base[kFixedHeaderSize];
    if (jhrSize < static_cast<int64_t>(kFixedHeaderSize) ||
        jhr.ReadAt(0, base, sizeof base) != static_cast<int64_t>(sizeof base) ||
        std::memcmp(base, "JAM\0", 4) != 0)
        return fail("The message base's header file is damaged; nothing was saved.");
    std::optional<File> jdt = File::Open(basePath + kTextExtension, File::Mode::ReadWrite);
    std::optional<File> jdx = File::Open(basePath + kIndexExtension, File::Mode::ReadWrite);
    if (!jdt || !jdx)
        return fail("The message base's text or index file cannot be written.");
    // Opened under the lock, which keeps every writer out: their sizes
    // cannot have moved since opening looked at them.
    const int64_t jdtSize = jdt->OpenedSize();
    const int64_t jdxSize = jdx->OpenedSize();
    // The index holds header offsets, and headers hold text offsets, in 32 bits, so a place beyond
    // that could not be pointed at. An index that is not a whole number of records would put the
    // new record out of step.
    if (jdtSize < 0 || jdxSize < 0 || jdxSize % static_cast<int64_t>(kIndexRecordSize) != 0 ||
        jhrSize > 0xFFFFFFFFLL || jdtSize > 0xFFFFFFFFLL)
        return fail("The message base's index is damaged; nothing was saved.");
    const uint32_t baseNumber = platform::LoadU32(&base[kBaseMessageNumberOffset]);
    FileWindow index(*jdx, jdxSize);
    FileWindow headers(jhr, jhrSize);
    // A message's number follows from the place of its index record: a base that starts at 1 and
    // has ten records makes this one 11.
    const uint32_t number =
        baseNumber + static_cast<uint32_t>(jdxSize / static_cast<int64_t>(kIndexRecordSize));

    const SplitText text = Split(record.text ? std::string_view(record.text) : std::string_view());

    // The header offset the index gives message n, if it has a record.
    auto indexed = [&](uint32_t n) -> std::optional<uint32_t> {
        const uint8_t* r = IndexRecord(index, baseNumber, n);
        if (!r)
            return std::nullopt;
        return platform::LoadU32(r + kIndexHeaderOffsetOffset);
    };
    // Gives an offset only when a whole fixed header with the signature lies there. jhrSize is
    // captured by reference, so once leftovers are cut off the shortened size applies.
    auto headerOf = [&](uint32_t n) -> std::optional<size_t> {
        const std::optional<uint32_t> offset = indexed(n);
        uint8_t signature[4];
        if (!offset || *offset == kNoHeader ||
            uint64_t{*offset} + kMessageHeaderSize > static_cast<uint64_t>(jhrSize) ||
            jhr.ReadAt(*offset, signature, 4) != 4 || std::memcmp(signature, "JAM\0", 4) != 0)
            return std::nullopt;
        return *offset;
    };
    using Fixed = std::array<uint8_t, kMessageHeaderSize>;
    auto readFixed = [&](size_t at, Fixed& out) {
        return jhr.ReadAt(static_cast<int64_t>(at), out.data(), out.size()) ==
               static_cast<int64_t>(out.size());
    };

    // The headers as they are now: the active ones, and the one answered.
    uint32_t active = 0;
    std::optional<size_t> answered;
    // Where a run of headers that a killed save left behind begins: marked
    // deleted, numbered past the index and reaching to the end of the file.
    // Nobody can see them, and the number they hold is the next one; they
    // are cut off before this message goes in.
    std::optional<size_t> leftovers;
    const uint32_t nextNumber = number;
    uint64_t walked = kFixedHeaderSize;
    for (uint64_t at = kFixedHeaderSize; at + kMessageHeaderSize <= uint64_t(jhrSize);) {
        const uint8_t* fixed = headers.At(at, kMessageHeaderSize);
        if (!fixed || std::memcmp(fixed, "JAM\0", 4) != 0)
            break;
        const uint32_t length = platform::LoadU32(fixed + kSubfieldLengthOffset);
        // Summed in 64 bits: the length comes from the file, and a 32-bit sum could wrap back to
        // an earlier header and keep the loop going for ever.
        const uint64_t end = at + kMessageHeaderSize + uint64_t{length};
        if (end > uint64_t(jhrSize))
            break;
        const uint32_t attribute = platform::LoadU32(fixed + kAttributeOffset);
        const uint32_t n = platform::LoadU32(fixed + kMessageNumberOffset);
        // This header has the signature, so the index points at it exactly
        // when it holds its offset.
        const std::optional<uint32_t> offset = indexed(n);
        const bool pointedAt = offset && *offset == at;
        const bool live = !(attribute & kDeletedAttribute) && pointedAt;
        if (live)
            ++active;
        // With ten messages numbered from 1, a header marked deleted, numbered 11 and not pointed
        // at by the index is a leftover. Any other header behind it resets the run, because a cut
        // from there would take that header too.
        const bool leftover = (attribute & kDeletedAttribute) && n >= nextNumber && !pointedAt;
        if (!leftover)
            leftovers.reset();
        else if (!leftovers)
            leftovers = static_cast<size_t>(at);
        walked = end;
        if (live && !text.reply.empty() && !answered) {
            for (uint64_t sf = at + kMessageHeaderSize; sf + kSubfieldHeadSize <= end;) {
                const uint8_t* head = headers.At(sf, kSubfieldHeadSize);
                if (!head)
                    break;
                const uint16_t id = platform::LoadU16(head);
                const uint32_t len = platform::LoadU32(head + kSubfieldDataLengthOffset);
                // A subfield that claims to reach past its header ends the search in this header,
                // but the walk goes on.
                if (sf + kSubfieldHeadSize + uint64_t{len} > end)
                    break;
                if (id == kMsgId && len == text.reply.size() && len <= ByteSource::kMaxSpan) {
                    const uint8_t* data = headers.At(sf + kSubfieldHeadSize, len);
                    if (data && std::memcmp(data, text.reply.data(), len) == 0)
                        answered = static_cast<size_t>(at);
                }
                sf += kSubfieldHeadSize + len;
            }
        }
        at = end;
    }

    // Cutting needs the walk to have reached the exact end of the file; otherwise something unread
    // lies behind the run. The cut is made before Undo exists, so it stays even when a later step
    // fails. jhrSize follows it, since the new header goes there.
    if (leftovers && walked == uint64_t(jhrSize)) {
        if (!jhr.Truncate(static_cast<int64_t>(*leftovers)))
            return fail("The message base's header file cannot be written.");
        jhrSize = static_cast<int64_t>(*leftovers);
    }
    Fixed answeredHeader{};
    // A header that cannot be read again costs the message its reply link, not the save.
    if (answered && !readFixed(*answered, answeredHeader))
        answered.reset();
    const size_t answeredAt = answered.value_or(0);

    // The header and its subfields.
    const std::string_view fromName = platform::FieldText(record.fromName, sizeof record.fromName);
    const std::string_view toName = platform::FieldText(record.toName, sizeof record.toName);
    const std::string_view subject = platform::FieldText(record.subject, sizeof record.subject);
    const bool netmail = !ftn::IsZero(record.to);
    std::vector<uint8_t> subfields;
    if (!ftn::IsZero(record.from))
        AddSubfield(subfields, kOriginAddress, ftn::FormatAddress(record.from));
    if (netmail)
        AddSubfield(subfields, kDestAddress, ftn::FormatAddress(record.to));
    // Names and subject are written even when empty; addresses, MSGID, REPLY and PID only when
    // there is a value.
    AddSubfield(subfields, kSenderName, fromName);
    AddSubfield(subfields, kReceiverName, toName);
    AddSubfield(subfields, kSubject, subject);
    if (!text.msgid.empty())
        AddSubfield(subfields, kMsgId, text.msgid);
    if (!text.reply.empty())
        AddSubfield(subfields, kReplyId, text.reply);
    if (!text.pid.empty())
        AddSubfield(subfields, kPid, text.pid);
    for (const std::string& k : text.kludges)
        AddSubfield(subfields, kKludge, k);

    // A type bit from the caller wins; without one the destination address decides. The deleted
    // bit is taken out, so this variable holds the attribute as it will finally stand, while the
    // header below first goes out with the mark set.
    uint32_t attribute = mode | KORVINA_MSG_LOCAL;
    if (!(attribute & (KORVINA_MSG_TYPEECHO | KORVINA_MSG_TYPENET | KORVINA_MSG_TYPELOCAL)))
        attribute |= netmail ? KORVINA_MSG_TYPENET : KORVINA_MSG_TYPEECHO;
    attribute &= ~kDeletedAttribute;
    std::tm local{};
    // tm_gmtoff is the offset from UTC in force at that moment: at UTC+2, a time of 1000000 is
    // stored as 1007200.
    localtime_r(&options.now, &local);
    // JAM keeps the local clock reading, as seconds since 1970 of it.
    const uint32_t written = static_cast<uint32_t>(options.now + local.tm_gmtoff);

    // Zero-filled, so that the fields not set below, such as the links to replies, read as none.
    std::vector<uint8_t> header(kMessageHeaderSize, 0);
    std::memcpy(header.data(), "JAM\0", 4);
    platform::StoreU16(&header[kRevisionOffset], 1);
    platform::StoreU32(&header[kSubfieldLengthOffset], static_cast<uint32_t>(subfields.size()));
    platform::StoreU32(&header[kMsgIdCrcOffset],
                       text.msgid.empty() ? 0xFFFFFFFFu : JamCrc(text.msgid));
    platform::StoreU32(&header[kReplyCrcOffset],
                       text.reply.empty() ? 0xFFFFFFFFu : JamCrc(text.reply));
    if (answered)
        platform::StoreU32(&header[kReplyToOffset],
                           platform::LoadU32(&answeredHeader[kMessageNumberOffset]));
    platform::StoreU32(&header[kDateWrittenOffset], written);
    platform::StoreU32(&header[kDateProcessedOffset], written);
    platform::StoreU32(&header[kMessageNumberOffset], number);
    platform::StoreU32(&header[kAttributeOffset], attribute | kDeletedAttribute);
    platform::StoreU32(&header[kTextOffsetOffset], static_cast<uint32_t>(jdtSize));
    platform::StoreU32(&header[kTextLengthOffset], static_cast<uint32_t>(text.body.size()));
    platform::StoreU32(&header[kPasswordCrcOffset], 0xFFFFFFFFu);
    header.insert(header.end(), subfields.begin(), subfields.end());

    uint8_t record8[kIndexRecordSize];
    platform::StoreU32(record8, JamCrc(toName));
    platform::StoreU32(record8 + kIndexHeaderOffsetOffset, static_cast<uint32_t>(jhrSize));

    // Declared after the lock and the files, so it is destroyed before them: a rollback finds the
    // files open and the lock still held.
    Undo undo;
    // The hook can stop the save before a step by returning false, which then takes the same path
    // as a failed write.
    auto step = [&](AppendStep s) { return !options.beforeStep || options.beforeStep(s); };
    const std::string diskFull =
        "The message could not be written into the base (is the disk full?); the base is as it "
        "was.";

    if (!step(AppendStep::Text))
        return fail(diskFull);
    // Noted before the write, because a write that fails half-way may already have made the file
    // longer.
    undo.Grown(&*jdt, jdtSize);
    if (!text.body.empty() && !jdt->WriteAt(jdtSize, text.body.data(), text.body.size()))
        return fail(diskFull);

    if (!step(AppendStep::Header))
        return fail(diskFull);
    undo.Grown(&jhr, jhrSize);
    if (!jhr.WriteAt(jhrSize, header.data(), header.size()))
        return fail(diskFull);

    // The index record follows the header it points at. A save killed between the two leaves a
    // header that is marked deleted and not indexed, which the walk above recognises next time.
    if (!step(AppendStep::Index))
        return fail(diskFull);
    undo.Grown(&*jdx, jdxSize);
    if (!jdx->WriteAt(jdxSize, record8, sizeof record8))
        return fail(diskFull);

    // The answered message's links: its first reply, or the last sibling's
    // next reply.
    if (!step(AppendStep::Links))
        return fail(diskFull);
    if (answered) {
        const size_t at = answeredAt;
        // 0 means no reply yet. Otherwise the chain is followed to its end: if message 5 has the
        // replies 7 and 9, it points at 7, 7 points at 9, and a new number 11 goes into 9.
        if (platform::LoadU32(&answeredHeader[kReply1stOffset]) == 0) {
            if (!undo.Patch4(&jhr, static_cast<int64_t>(at + kReply1stOffset),
                             &answeredHeader[kReply1stOffset], number))
                return fail(diskFull);
        } else {
            std::optional<size_t> sibling =
                headerOf(platform::LoadU32(&answeredHeader[kReply1stOffset]));
            Fixed fixed{};
            // When the first reply's header cannot be found, or the chain is longer than
            // kMaxChain, no link is written and the message is saved all the same.
            for (int guard = 0; sibling && guard < kMaxChain && readFixed(*sibling, fixed);
                 ++guard) {
                const uint32_t next = platform::LoadU32(&fixed[kReplyNextOffset]);
                // A next reply that leads to no header counts as the end of the chain, and the new
                // number takes its place.
                const std::optional<size_t> following = next ? headerOf(next) : std::nullopt;
                if (!following) {
                    if (!undo.Patch4(&jhr, static_cast<int64_t>(*sibling + kReplyNextOffset),
                                     &fixed[kReplyNextOffset], number))
                        return fail(diskFull);
                    break;
                }
                sibling = following;
            }
        }
    }

    // The message becomes visible: its header is no longer marked deleted.
    if (!step(AppendStep::Commit))
        return fail(diskFull);
    // Despite the name, this is the attribute as it stands on disk, deleted mark included: Undo
    // needs the bytes from before the patch.
    uint8_t unmarked[4];
    platform::StoreU32(unmarked, attribute | kDeletedAttribute);
    if (!undo.Patch4(&jhr, jhrSize + static_cast<int64_t>(kAttributeOffset), unmarked, attribute))
        return fail(diskFull);

    // The counters: the active messages as counted now, so that a count a
    // crashed writer left off is put right.
    if (!step(AppendStep::Counters))
        return fail(diskFull);
    // The two lie side by side: one write.
    static_assert(kActiveMessagesOffset == kModCounterOffset + 4);
    uint8_t counters[8];
    // base was read under the lock, so its counter is current. active comes from the walk, made
    // before this message was added, hence the 1 below.
    platform::StoreU32(counters, platform::LoadU32(&base[kModCounterOffset]) + 1);
    platform::StoreU32(counters + 4, active + 1);
    if (!undo.PatchBytes(&jhr, static_cast<int64_t>(kModCounterOffset), &base[kModCounterOffset],
                         counters, sizeof counters))
        return fail(diskFull);
    // Must come after the last write: from here on the destructor has nothing left to undo.
    undo.Keep();
    result.number = number;
    return result;
}

}  // namespace korvina::jam

// One open JAM message base.
//
// Opening reads only what counting needs: the 1 KB base header, the index,
// the user's last-read record, and what the count cache remembers of the
// walk of its message headers (jam_count_cache.h). The first real use (a
// position, a message, a mark or a deletion) reads the header file, up to
// the first message header without the signature, once through a window of
// fixed size, and keeps one small entry per message that is not deleted
// (where its header lies, how long it is, its number); nothing of the file
// itself is kept. A message's header and subfields are read again, in one
// read, when that message is asked for, and its text from the text file;
// both files stay open from then on, so a tosser that puts new files in
// place of the old ones leaves the base reading the files it listed.
// Messages a tosser adds after reading stay invisible until Refresh sees
// the change (or it is made here); a header that is no longer what the
// walk found makes the base read its header file again.
//
// Messages are addressed by position: 1 to MessageCount(), in file order,
// deleted messages left out. The base writes only the user's own last-read
// record (MarkRead) and, when asked to delete, the deleted message's header
// attribute, its index record and the base header's counters, each under the
// lock that tossers take.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvina/plugin.h"
#include "platform/files.h"
#include "plugins/areabase/jam_count_cache.h"
#include "plugins/areabase/jam_lastread.h"
#include "plugins/areabase/jam_source.h"
#include "plugins/areabase/jam_summary.h"

namespace korvina::jam {

// A message as handed out: the record and the text it points at. The record's
// text pointer is null when the text was not asked for.
struct Message {
    MessageRecord record{};
    std::vector<char> text;
};

enum class DeleteResult {
    Deleted,
    NoMessage,    // no message at that position
    Missing,      // the header file is gone
    ReadOnly,     // the header file cannot be written
    Busy,         // another program kept the base locked
    Changed,      // the message is no longer where it was in the header file
    WriteFailed,  // the header file could not be read or written
};

// A base's files held in memory, for a base opened from them.
struct BaseBytes {
    std::vector<uint8_t> header, index, text, lastRead;
};

// What an opened base that was never entered keeps of its opening, to be
// opened again from it (CJamBase::Park).
struct ParkedBase {
    std::string path;
    NumberRuns live;
    // The 1 KB header without the zeros that end it (its reserved space,
    // most of it), and how long it was: hundreds of bases are parked at
    // every start.
    std::vector<uint8_t> head;
    size_t headSize = 0;
    int64_t headerFileSize = 0;
    // The header file's size and time when it was last found unchanged,
    // when that time was long enough ago to be trusted.
    std::optional<std::pair<int64_t, int64_t>> stamp;
    // The user's last-read record as read, and the last-read file's size and
    // time then, when that time was long enough ago to be trusted.
    LastReadRecord lastRead;
    std::optional<std::pair<int64_t, int64_t>> lastReadStamp;
    // The walk that will tell `live`, still running in `counts`.
    std::shared_ptr<PendingCount> pending;
    CountCache* counts = nullptr;
};

class CJamBase {
  public:
    // Opens the base named by echo->path (the base file name without
    // extension) and reads the last-read record of `userName`. `counts`,
    // when given, is asked for the counts and must outlive the base. False
    // when its header file cannot be read; the base is then of no use.
    bool Open(const EchoInfo* echo, std::string_view userName = {}, CountCache* counts = nullptr);
    // The same for a base whose files are the bytes given. Nothing is
    // written back: marks stay in memory and deleting fails as for a base
    // that is gone.
    bool OpenBytes(const EchoInfo* echo, BaseBytes files, std::string_view userName = {});

    // Reads the base again when another program changed it since it was
    // read: the header file's first 1 KB or its size differ. One open and a
    // 1 KB read when nothing changed. The current message stays the same
    // message (the one after it, when it has gone). True when it was read
    // again.
    bool Refresh();
    // Whether the last Refresh found no header file.
    bool HeaderFileGone() const { return headerFileGone_; }

    // The messages that are not deleted.
    uint32_t MessageCount();
    // 1-based; 0 only for an empty base. After opening, the first message
    // after the highest one the user read, or the last one when all are read.
    uint32_t CurrentPosition();
    // Moves to n when 1 <= n <= MessageCount() and returns n; otherwise -1 and
    // the position stays.
    int SetPosition(int n);
    // number <= 0: the current message; otherwise the message at that
    // position. Null when there is none. Neither moves nor marks it read.
    std::unique_ptr<Message> ReadMessage(int number, bool withText);
    // What the header of the message ReadMessage(number) reads says beyond
    // the record (jam_message_info.cpp). False when there is none.
    bool ReadInfo(int number, MessageInfo& out);

    // The message at `position` has been shown to the user: it becomes the
    // last one read, and the highest one read when it is above it. The user's
    // last-read record is written at once, so that a crash loses nothing;
    // while the base is locked the write waits for the next MarkRead.
    void MarkRead(uint32_t position);
    // The messages after the highest one read: all of them in a base the user
    // never read.
    uint32_t UnreadCount();

    // Marks the message at `position` deleted in the files and drops it from
    // the list; the position then stands on the message that followed it
    // (the new last one when it was the last). Anything but Deleted leaves
    // every file and the list as they were.
    DeleteResult Delete(uint32_t position);

    // The JAM message number of the message at `position`, 0 when none
    // (or the base was not read yet).
    uint32_t MessageNumber(uint32_t position) const;

    // What opening read, for a base never entered, its last-read record
    // stored; nothing otherwise.
    std::optional<ParkedBase> Park() const&;
    // The same, taking it from a base about to go.
    std::optional<ParkedBase> Park() &&;
    // Opens the base again from what Park kept, with the last-read record of
    // `userName` read afresh; Refresh then reads what changed since.
    void Unpark(const EchoInfo* echo, ParkedBase parked, std::string_view userName,
                CountCache* counts);

    // Whether the header file was read whole (see the top of this file).
    bool Entered() const { return loaded_; }
    // The memory the base holds.
    size_t Bytes() const;
    CountCache* Counts() const { return counts_; }

    // Seconds since 1970 of the last operation above; reading it is none.
    int64_t LastUsed() const { return lastUsed_; }
    const EchoInfo& Echo() const { return echo_; }
    std::string_view Name() const;
    const std::string& BasePath() const { return basePath_; }

  private:
    struct Entry {
        uint64_t header;  // offset of the 76-byte fixed part in the header file
        uint32_t span;    // from there to the end of its last complete subfield
        uint32_t number;  // the JAM message number
    };
    // One message header as read: the fixed part and its complete subfields.
    struct HeaderBytes {
        const uint8_t* data = nullptr;
        size_t size = 0;
    };

    void Touch();
    bool Parkable() const;
    void ParkedLastRead(LastReadRecord& record,
                        std::optional<std::pair<int64_t, int64_t>>& stamp) const;
    // The entry that ReadMessage(number) reads, if there is one.
    std::optional<uint32_t> IndexOf(int number) const;
    // The position of the message whose JAM number is `messageNumber`; 0
    // when the base holds none (or it is deleted).
    int NumberOfMessage(uint32_t messageNumber) const;
    static std::string_view FindSubfield(HeaderBytes header, uint16_t id);
    static std::string BuildKludges(HeaderBytes header);
    std::vector<char> ReadText(HeaderBytes header, const std::string& kludges) const;
    void FillAddresses(HeaderBytes header, Message& message) const;
    // The header of the entry at `index`, read where it lies; when it is no
    // longer what the walk found there, the header file is read again and
    // `index` follows its message (false when it went).
    bool ReadHeaderOf(uint32_t& index, HeaderBytes& out);
    // The header of `entry` as it is in the file now; false when it is not
    // what the walk found.
    bool ReadHeader(const Entry& entry, HeaderBytes& out);
    // Calls use(index source) with the index as it is now.
    template <typename Use>
    auto WithIndex(Use&& use);
    // Walks the header file, reads the index and the text file's size;
    // false when the header file cannot be read.
    bool Load();
    // Load, keeping the current message (the one after it when it went).
    bool Reload();
    // Reads what Open needs; false when the header file cannot be read.
    // The walk of the header file may be left running (see Counted).
    bool Summarize();
    // Takes the numbers of the walk left running, once it is done.
    void Counted();
    // Reads the user's last-read record, unless it was already.
    void LoadLastRead();
    // Counted, LoadLastRead, and the base placed where opening puts it
    // unless it was placed since.
    void Place();
    // Loads the base when it was not yet; false when it cannot be read.
    bool EnsureLoaded();
    uint32_t FirstUnreadPosition() const;
    void StoreLastRead();
    bool ReadOpening(const EchoInfo* echo, std::string_view userName);

    EchoInfo echo_{};
    std::string basePath_;
    CountCache* counts_ = nullptr;
    std::shared_ptr<const BaseBytes> bytes_;  // for a base opened from bytes
    bool loaded_ = false;
    bool headerFileGone_ = false;
    // The header file's size and time when Refresh last found it unchanged
    // and the time was settled (see Refresh); a look at them then does.
    std::optional<std::pair<int64_t, int64_t>> stamp_;
    NumberRuns summary_;  // before loading: the messages not deleted, unless pending
    std::shared_ptr<PendingCount> pending_;
    CountCache* pendingIn_ = nullptr;
    std::vector<uint8_t> head_;          // the header file's first 1 KB when it was read
    int64_t headerFileSize_ = 0;         // its size when it was read
    std::optional<platform::File> jhr_;  // the header file walked, once entered
    // The bytes last read from it for a message: [viewStart_, + viewHeld_).
    std::unique_ptr<uint8_t[]> view_;
    size_t viewRoom_ = 0;
    uint64_t viewStart_ = 0;
    size_t viewHeld_ = 0;
    uint32_t baseMessageNumber_ = 0;
    std::vector<Entry> entries_;
    std::optional<platform::File> text_;
    int64_t textSize_ = 0;
    uint32_t position_ = 0;
    int64_t lastUsed_ = 0;

    // The user's last-read record as it should be on disk once read
    // (lastReadKnown_), and whether it still has to be written there.
    LastReadRecord lastRead_;
    uint32_t lastReadUser_ = 0;  // the CRC of the user's name
    bool lastReadKnown_ = false;
    // The record a parked base kept, to be taken while its file keeps
    // lastReadStamp_.
    std::optional<LastReadRecord> parkedLastRead_;
    // Whether position_ is where opening puts the base, or where it was
    // moved since.
    bool placed_ = false;
    // The last-read file's as it was read, when settled (see ParkedBase).
    std::optional<std::pair<int64_t, int64_t>> lastReadStamp_;
    bool lastReadPending_ = false;
    bool lastReadWritable_ = true;
};

}  // namespace korvina::jam

// A netmail directory: one stored message per file, read one at a time.
//
// Widget-free and independent of the plug-in exports, so that tests, the
// fuzzer and the benchmark drive the same code the plug-in runs.
//
// Message n is the file named exactly "<n>.msg", n in decimal from 1 up
// without leading zeros (matched without regard to case). The messages are
// addressed by position: 1 to Total(), in the order of their numbers, so
// gaps in the numbering are stepped over. Other *.msg files ("007.msg",
// "readme.msg", "0.msg", "-1.msg") are no messages, and neither is the
// high-water mark that a tosser keeps as 1.msg. A directory called "5.msg"
// is none either.
//
// A tosser adding or removing messages changes the directory's modification
// time, so selecting the area again or Refresh() lists it anew only then.
//
// The "lastread" file holds the highest message number the user has read;
// it is created when missing. Deleting removes the message's file. Nothing
// else is ever written.
#pragma once

#include <korvina/plugin.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/postbox/msg_format.h"

namespace korvina::postbox {

// The decoded header fields this driver uses.
struct StoredHeader {
    std::string_view from, to, subject;  // views into the header buffer
    uint16_t origNet = 0, origNode = 0, destNet = 0, destNode = 0;
};

// Decodes a header buffer; bytes missing from a short file must be zero.
StoredHeader DecodeHeader(const std::array<uint8_t, kHeaderSize>& header);

// A stored message's file as this driver reads it: the header, zero where a
// short file ends, and at most kMaxText bytes of text after it. The text may
// go on past a NUL; what shows of it ends there.
struct StoredFile {
    std::array<uint8_t, kHeaderSize> header{};
    std::string_view text;     // into the bytes that were split
    bool wholeHeader = false;  // the file holds every header byte
};

// Splits the bytes of a whole file (or its first kHeaderSize + kMaxText
// bytes); the text views `data`.
StoredFile SplitStoredFile(const uint8_t* data, size_t size);

// The record of a stored message: names, subject and net/node numbers from
// the header, zones and points from the kludges of its text. The record's
// text pointer is left as it is.
void DecodeStoredRecord(const StoredFile& file, MessageRecord& record);

// A tosser's high-water mark, which is no message: a whole header with the
// subject "HighWater mark" (in any case) and an empty text.
bool IsHighWaterMark(const StoredFile& file);

enum class DeleteResult {
    Deleted,
    NoMessage,  // no message at that position
    Missing,    // its file is gone
    ReadOnly,   // the directory does not let it be removed
    Failed,     // anything else
};

class NetmailArea {
  public:
    NetmailArea();
    // The records point into the object's own buffers: moving keeps them,
    // copying would not.
    NetmailArea(const NetmailArea&) = delete;
    NetmailArea& operator=(const NetmailArea&) = delete;
    NetmailArea(NetmailArea&&) = default;
    NetmailArea& operator=(NetmailArea&&) = default;

    // Accepts the area when its path names a directory holding at least one
    // regular *.msg file, and lists its messages anew. A new area starts on
    // the first message after the highest one read (the last one when all
    // are read); the same area again keeps its message. A refused area
    // changes nothing.
    bool Select(const EchoInfo& echo);

    // Lists the messages of the current area again (after a new one was
    // written), keeping the current message.
    void Rescan();
    // Lists them again only when the directory changed since they were
    // listed (a tosser wrote or removed a message): one stat when it did
    // not. The current message stays the same message, or the one after it
    // when it has gone. True when they were listed again.
    bool Refresh();

    // The messages of the area; 0 without an area.
    int Total() const;
    // The position of the current message; 0 when the area has none.
    int CurrentPosition() const { return position_; }
    // The number kept in the lastread file; 0 when there is none or it holds
    // fewer than two bytes.
    int StoredNumber() const;
    // The messages after the highest one read.
    int Unread() const;
    // The file number of the message at `position`, or 0.
    long NumberAt(int position) const;
    // The position of message `number`, or 0 when the area has none.
    int PositionOf(long number) const;
    // The area's directory with a trailing separator; empty without an area.
    const std::string& Directory() const { return base_; }

    // how 1: the next position, 2: the previous one, anything else:
    // `number`. Loads that message and returns its position, or -1 (and
    // changes nothing) when there is no such message or it cannot be read.
    int Move(int number, int how);

    // number <= 0 or the current position: the current message (the
    // all-zero record, with an empty text, when there is none). Any other
    // position: that message read without moving, or null when there is
    // none. The record and its text stay valid until the next call on this
    // object.
    MessageRecord* Get(int number);

    // The message at `position` has been shown: the lastread file is raised
    // to its number when that is higher.
    void MarkRead(int position);

    // Removes the message's file; the position then stands on the message
    // that followed it (the new last one when it was the last). Anything but
    // Deleted changes nothing.
    DeleteResult Delete(int position);

  private:
    struct Loaded {
        MessageRecord record{};
        std::vector<char> text;
        // Bytes of `text` from here on are zero as far as this area wrote
        // them: a read or a clear zeroes only what an earlier one filled,
        // not the whole buffer of a message's largest size.
        size_t filled = 0;
        long number = 0;  // 0: nothing loaded
    };
    // Zeroes `m.text` from `from` on and says it is filled up to there.
    static void ZeroFrom(Loaded& m, size_t from);
    std::string FileName(long number) const;
    // Reads message `number` into `out`, replacing its content only on
    // success.
    bool Read(long number, Loaded& out);
    void Scan();
    // The directory's modification time in nanoseconds, or -1.
    int64_t DirectoryStamp() const;
    bool IsHighWaterMark(long number) const;
    void WriteLastRead(int number);
    void Clear();
    int PositionAfter(long number) const;

    EchoInfo echo_{};
    std::string base_;  // the area path with a trailing separator; empty without an area
    std::vector<long> numbers_;
    // The directory's stamp when numbers_ was listed; -1 when that listing
    // is not to be trusted (a stamp so recent that a file added in the same
    // clock tick would not have changed it).
    int64_t scannedStamp_ = -1;
    int position_ = 0;
    int highRead_ = 0;
    Loaded currentMessage_;
    Loaded otherMessage_;  // for Get with another number
    Loaded scratch_;       // where a read lands before it is trusted
};

}  // namespace korvina::postbox

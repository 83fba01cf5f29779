// A netmail directory: one stored message per file, read one at a time.
//
// Widget-free and independent of the plug-in exports, so that tests, the
// fuzzer and the benchmark drive the same code the plug-in runs.
//
// Message n is the file named exactly "<n>.msg", n in decimal without
// leading zeros (matched without regard to case). Every regular *.msg file
// counts towards the total, so "007.msg" or "readme.msg" are counted but are
// no message number: 007.msg is not message 7. Negative numbers are never
// loaded, so "-1.msg" is counted and never read. A directory called "5.msg"
// is neither counted nor read.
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
    // regular *.msg file, then loads the message the lastread file names.
    // A refused area changes nothing.
    bool Select(const EchoInfo& echo);

    // The number of *.msg files in the directory; 0 without an area.
    int Total() const;
    // The number kept in the lastread file; 0 when there is none or it holds
    // fewer than two bytes.
    int StoredNumber() const;
    // The number of the message last loaded; -1 before any.
    int CurrentNumber() const { return current_; }
    // The area's directory with a trailing separator; empty without an area.
    const std::string& Directory() const { return base_; }

    // how 1: the next number, 2: the previous one, anything else: `number`.
    // Loads that message and returns its number, or -1 (and changes nothing)
    // when its file is missing or unreadable or the number is negative.
    int Move(int number, int how);

    // number <= 0 or the current number: the current message (the all-zero
    // record, with an empty text, before any). Any other number: that message
    // read without moving, or null when it does not exist. The record and its
    // text stay valid until the next call on this object.
    MessageRecord* Get(int number);

  private:
    struct Loaded {
        MessageRecord record{};
        std::vector<char> text;
    };
    std::string FileName(long number) const;
    // Reads message `number` into `out`, replacing its content only on
    // success.
    bool Read(long number, Loaded& out);
    void WriteLastRead(int number) const;
    void Clear();

    EchoInfo echo_{};
    std::string base_;  // the area path with a trailing separator; empty without an area
    int current_ = -1;
    Loaded currentMessage_;
    Loaded otherMessage_;  // for Get with another number
    Loaded scratch_;       // where a read lands before it is trusted
};

}  // namespace korvina::postbox

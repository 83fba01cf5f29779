// One open JAM message base, read only.
//
// Opening reads the whole header file into one image and indexes its
// message headers; subfields are read from that image when a message is
// asked for, and texts from the text file, which stays open for the life of
// the base. Messages a tosser adds after opening stay invisible until the
// base is opened again. No file of the base is ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvina/plugin.h"
#include "platform/files.h"

namespace korvina::jam {

// A message as handed out: the record and the text it points at. The record's
// text pointer is null when the text was not asked for.
struct Message {
    MessageRecord record{};
    std::vector<char> text;
};

class CJamBase {
  public:
    // Reads the base named by echo->path (the base file name without
    // extension). False when its header file cannot be read; the base is then
    // of no use.
    bool Open(const EchoInfo* echo);

    // Every header in the file counts, deleted messages included.
    uint32_t MessageCount();
    // 1-based; 1 after opening even for an empty base, unless the last-read
    // record gave another position.
    uint32_t CurrentPosition();
    // Moves to n when 1 <= n <= MessageCount() and returns n; otherwise -1 and
    // the position stays.
    int SetPosition(int n);
    // number <= 0: the current message; otherwise the message of that
    // number. Null when there is none. Does not move.
    std::unique_ptr<Message> ReadMessage(int number, bool withText);
    // What the header of the message ReadMessage(number) reads says beyond
    // the record (jam_message_info.cpp). False when there is none.
    bool ReadInfo(int number, MessageInfo& out);

    // Seconds since 1970 of the last operation above; reading it is none.
    int64_t LastUsed() const { return lastUsed_; }
    const EchoInfo& Echo() const { return echo_; }
    std::string_view Name() const;

  private:
    struct Entry {
        size_t header;       // offset of the 76-byte fixed part in image_
        size_t subfieldEnd;  // end of its last complete subfield
    };

    void Touch();
    // The entry that ReadMessage(number) reads, if there is one.
    std::optional<uint32_t> IndexOf(int number) const;
    // The number ReadMessage takes for the message whose JAM number is
    // `messageNumber`; 0 when the base holds none.
    int NumberOfMessage(uint32_t messageNumber) const;
    std::string_view FindSubfield(const Entry& entry, uint16_t id) const;
    std::string BuildKludges(const Entry& entry) const;
    std::vector<char> ReadText(const Entry& entry, const std::string& kludges);
    template <typename Visit>
    void Walk(Visit&& visit) const;
    void Parse();
    void ReadLastRead();

    EchoInfo echo_{};
    std::string basePath_;
    std::vector<uint8_t> image_;  // the whole header file
    uint32_t baseMessageNumber_ = 0;
    std::vector<Entry> entries_;
    std::optional<platform::File> text_;
    int64_t textSize_ = 0;
    uint32_t position_ = 1;
    int64_t lastUsed_ = 0;
};

}  // namespace korvina::jam

// Messages of the current area as the list and the search need them, read
// through the host's services only: the record, MessageInfo where the base
// has it, and the charset each message is read in (as the message view
// chooses it, from the same settings).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "plugins/msglist/threads.h"

namespace korvina::msglist {

struct RowData {
    QString area;  // the echo's name (ANSI), for rows of a search over every area
    std::string areaBytes;
    int position = 0;
    int number = 0;  // the base's own number
    QString from, to, subject, date;
    bool unread = false;
    bool toUser = false;
    bool deleted = false;
};

// What tells one message from another without decoding it: a base that
// was only appended to still has the same message at an old position.
struct MessageMark {
    int number = 0;
    int64_t written = 0;
    std::string from, subject, msgid;

    bool operator==(const MessageMark&) const = default;
};

struct FullMessage {
    RowData row;
    ThreadInput thread;
    std::string text;  // raw bytes of the body, kludges and all
    std::string iconvName;
};

// Bound to the area that is current when it is made, and used only while it
// is still current; or, given another area's name, to that area, read
// without entering it (HostReadEchoMessage).
class AreaReader {
  public:
    explicit AreaReader(const HostServices& services, const char* area = nullptr);

    const std::string& Area() const { return area_; }
    int Count() const { return count_; }
    int LastRead() const { return lastRead_; }

    // Null when the base gives no such message.
    std::optional<RowData> Row(int position) const;
    std::optional<FullMessage> Read(int position, bool withText) const;
    // The reply facts only (no text, no decoding), for building threads.
    std::optional<ThreadInput> ThreadFacts(int position) const;

    std::optional<MessageMark> Mark(int position) const;
    // Whether this reader's area is `area` grown by new messages only: the
    // count is larger and the message that was last is still there, the
    // same. An area that had none is always only grown.
    bool Extends(const std::string& area, int count, const std::optional<MessageMark>& last) const;
    // The position of the message with this base number, or of the first
    // one after it (the last position when none follows); 0 in an empty
    // area. The bases keep their numbers ascending, so this reads only a
    // few messages.
    int PositionOfNumber(int number) const;

    // Bytes of the message's charset as UTF-8.
    QString Decode(const std::string& bytes, const std::string& iconvName) const;

  private:
    std::optional<FullMessage> ReadRecord(int position, bool withText, bool decode) const;
    bool Fetch(int position, bool withText, MessageRecord& record, std::string& text,
               MessageInfo& info, bool& haveInfo) const;

    const HostServices& s_;
    std::string area_;
    bool named_ = false;
    int count_ = 0;
    int lastRead_ = 0;
    std::string userName_;
    std::vector<std::string> akas_;
    std::string areaSetting_, areaConfig_, userDefault_;
};

// The thread facts of every message of the current area.
Threads BuildThreads(const AreaReader& reader);

}  // namespace korvina::msglist

// Adding a new message to a JAM base, under the lock that tossers take.
//
// The message number is the base number plus the index records there are;
// the text goes to the end of the text file, the header with its subfields
// to the end of the header file, an index record to the end of the index,
// and the base header counts one more message. The header is written
// marked deleted and made visible only once everything else is in place,
// so that a process killed half-way leaves no message that is only half
// there. Any failure puts every file back as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "korvina/plugin.h"

namespace korvina::jam {

struct AppendResult {
    uint32_t number = 0;  // the new message's JAM number; 0 when not saved
    std::string error;    // for the user; empty when saved
};

// Steps of an append, for tests that make one fail or stop in between.
enum class AppendStep { Text, Header, Index, Links, Commit, Counters };

struct AppendOptions {
    std::time_t now = 0;  // the clock; the date written is its local time
    // Called before each step; false makes that step fail as a full disk
    // would.
    std::function<bool(AppendStep)> beforeStep;
};

// `record` and its text as the host hands them to MsgBaseSaveMessage; `mode`
// its JAM attributes (local, and the area's type from the addresses, are
// added). Kludge lines of the text become subfields (MSGID 4, REPLY 5,
// PID 7, the others 2000); the message answered (by REPLY) gets its reply
// links.
AppendResult AppendMessage(const std::string& basePath, const MessageRecord& record, uint32_t mode,
                           const AppendOptions& options);

}  // namespace korvina::jam

// MessageInfo for stored (*.msg) messages: the date field, the attribute
// word mapped onto the JAM meanings, the reply fields and the kludges.
#pragma once

#include <korvina/plugin.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/postbox/msg_format.h"
#include "plugins/postbox/netmail_area.h"

namespace korvina::postbox {

// The stored attribute word in the JAM meanings every base reports. Bits
// that JAM has no meaning for (0x400, "is a return receipt" 0x2000 and
// "file update request" 0x8000) are dropped; "audit request" becomes
// confirmation requested.
uint32_t MapStoredAttributes(uint16_t word);

// Everything MessageInfo says about one message that its file alone tells:
// written date (unknown when the field does not parse), attributes, reply
// links (message numbers as they are stored), MSGID, REPLY, the charset
// kludge and TZUTC. `number`, `position` and `count` are left to the caller.
MessageInfo InfoFromStored(const std::array<uint8_t, kHeaderSize>& header, std::string_view text);
// The same of a whole file's bytes, split as the reader splits them: the
// kludges are read up to the text's first NUL, as far as it shows.
MessageInfo InfoFromStoredFile(const StoredFile& file);

// The message numbers a directory listing names ("12.msg" is 12; names that
// are no message number are left out), sorted.
std::vector<int> MessageNumbers(const std::vector<std::string>& fileNames);

// The whole MessageInfo of message `number` of the area (<= 0: the current
// one), read from its file without moving. False when it does not exist.
bool ReadStoredInfo(const NetmailArea& area, int number, MessageInfo& out);

}  // namespace korvina::postbox

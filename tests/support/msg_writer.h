// Writes netmail directories of stored messages (*.msg) and their lastread
// files from a short description, for tests, benchmarks, fuzz seeds and the
// sample tree.
//
// The layout is spelled out here on its own, not taken from the reader's
// header, so that a wrong offset in the reader cannot hide behind the same
// wrong offset in the fixtures.
//
// Files look like those a real tosser leaves behind: the name and subject
// fields end at a NUL followed by leftover bytes (not zeros), netmail kludges
// (INTL, FMPT, TOPT, MSGID) stand at the start of the text, lines end with a
// CR alone, and the text ends with a NUL.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvina::fixtures {

struct MsgAddress {
    uint16_t zone = 2;
    uint16_t net = 5020;
    uint16_t node = 0;
    uint16_t point = 0;
};

struct StoredMessage {
    std::string from = "Sysop";
    std::string to = "Point";
    std::string subject = "Hello";
    std::string date = "22 Dec 26  13:45:00";  // 19 characters, FTS-0001 style
    MsgAddress orig{2, 5020, 1, 0};
    MsgAddress dest{2, 5020, 2, 0};
    uint16_t timesRead = 0;
    uint16_t cost = 0;
    uint16_t replyTo = 0;
    uint16_t attributes = 0x0100;  // local
    uint16_t nextReply = 0;

    // INTL always, FMPT and TOPT when the point is not 0, built from orig and
    // dest, before everything else in the text.
    bool netmailKludges = true;
    // Written as "\x01MSGID: <msgid>\r" after the netmail kludges when set.
    std::string msgid;
    // Further kludge lines, without the leading 0x01 or the CR.
    std::vector<std::string> kludges;
    // The visible text, written as it stands: end lines with "\r".
    std::string body = "Hi there.\r";
    // A NUL behind the text, as tossers write it.
    bool nulTerminated = true;
    // Fill the bytes behind each field's NUL with leftover text instead of
    // zeros.
    bool leftoverBytes = true;
};

// The text part of the file: kludges, body and (when asked for) the NUL.
std::string MessageText(const StoredMessage& message);

// The whole file: the 190-byte header followed by MessageText. Texts longer
// than their fields are cut so that a NUL still fits (36, 36, 72 and 20
// bytes), unless the text is exactly the field's size: then it fills the
// field with no NUL, as a careless writer would leave it.
std::vector<uint8_t> EncodeStoredMessage(const StoredMessage& message);

// Writes <directory>/<number>.msg; the directory is created when missing.
bool WriteStoredMessage(const std::string& directory, long number, const StoredMessage& message);
// Writes <directory>/<fileName> with the encoded message ("007.msg", ...).
bool WriteStoredMessageAs(const std::string& directory, const std::string& fileName,
                          const StoredMessage& message);

// Writes messages as 1.msg, 2.msg, ... in order; with `lastread` also the
// lastread file holding that number.
bool WriteMsgArea(const std::string& directory, const std::vector<StoredMessage>& messages,
                  std::optional<uint16_t> lastread = std::nullopt);

// The lastread file: the number as two little-endian bytes, then `extra`.
bool WriteLastRead(const std::string& directory, uint16_t number,
                   const std::vector<uint8_t>& extra = {});
// A lastread file of exactly these bytes (0 or 1 byte ones included).
bool WriteLastReadBytes(const std::string& directory, const std::vector<uint8_t>& bytes);

// Any file of exactly these bytes, creating its directory when missing.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A new, empty directory "<prefix>XXXXXX" in the system's temporary
// directory ($TMPDIR or the platform default); empty on failure.
std::string MakeTempMsgDirectory(const std::string& prefix);

// Every regular file below `directory` (relative name -> content), for
// checking that a reader changed nothing.
std::map<std::string, std::vector<uint8_t>> SnapshotMsgDirectory(const std::string& directory);

}  // namespace korvina::fixtures

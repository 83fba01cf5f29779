// How a fuzz input makes a JAM base, for both JAM targets.
//
// Bytes 0-1: the length of the text file; byte 2: the length of the
// last-read file (modulo 17) and, as byte 2 / 17, the number of 8-byte index
// records (0 to 15); then the text file, the last-read file, and the header
// file with the index records at its end (the rest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "korvina/plugin.h"
#include "platform/bytes.h"
#include "plugins/areabase/jam_base.h"

namespace korvina::fuzz {

inline bool SplitJamInput(const uint8_t* data, size_t size, jam::BaseBytes& out) {
    if (size < 3)
        return false;
    size_t textSize = platform::LoadU16(data);
    size_t lastReadSize = data[2] % 17;
    size_t indexSize = size_t{data[2] / 17u} * 8;
    data += 3;
    size -= 3;
    textSize = textSize < size ? textSize : size;
    lastReadSize = lastReadSize < size - textSize ? lastReadSize : size - textSize;
    const size_t rest = size - textSize - lastReadSize;
    indexSize = indexSize < rest ? indexSize : rest;
    const uint8_t* text = data;
    const uint8_t* lastRead = text + textSize;
    const uint8_t* header = lastRead + lastReadSize;
    const uint8_t* index = header + rest - indexSize;
    out.text.assign(text, text + textSize);
    out.lastRead.assign(lastRead, lastRead + lastReadSize);
    out.header.assign(header, header + rest - indexSize);
    out.index.assign(index, index + indexSize);
    return true;
}

inline EchoInfo FuzzEcho(const char* path) {
    EchoInfo echo{};
    std::memcpy(echo.name, "FUZZ", 5);
    std::strncpy(echo.path, path, sizeof echo.path - 1);
    return echo;
}

// Reads every message of an opened base and checks what the reader promises:
// the counts it opened with are those entering gives, positions lie in the
// list, texts end at their NUL, every field stays terminated.
inline void ExerciseJamBase(jam::CJamBase& jam) {
    const uint32_t count = jam.MessageCount();
    const uint32_t unread = jam.UnreadCount();
    const uint32_t position = jam.CurrentPosition();
    // A position on a message, or none in an empty base.
    if (count > 0 ? position < 1 || position > count : position != 0)
        ::abort();
    if (unread > count)
        ::abort();
    // Entering the base lists exactly what opening counted.
    jam.ReadMessage(0, false);
    if (count > 0 && !jam.Entered())
        ::abort();
    if (jam.MessageCount() != count || jam.UnreadCount() != unread ||
        jam.CurrentPosition() != position)
        ::abort();
    for (uint32_t n = 0; n <= count + 1; ++n) {
        auto m = jam.ReadMessage(static_cast<int>(n), true);
        // Every message listed reads: nothing changed the files since.
        const bool listed = n <= count && (n >= 1 || count > 0);
        if (listed != (m != nullptr))
            ::abort();
        if (m && std::strlen(m->record.text) + 1 != m->text.size())
            ::abort();
        if (m && (m->record.fromName[131] || m->record.toName[131] || m->record.subject[131]))
            ::abort();
        // MessageInfo exactly where a message is, with its texts ended.
        MessageInfo info;
        const bool has = jam.ReadInfo(static_cast<int>(n), info);
        if (has != (m != nullptr))
            ::abort();
        if (has && (info.position < 1 || static_cast<uint32_t>(info.position) > count ||
                    info.msgid[sizeof info.msgid - 1] || info.reply[sizeof info.reply - 1] ||
                    info.charset[sizeof info.charset - 1]))
            ::abort();
    }
    jam.SetPosition(static_cast<int>(count));
    jam.ReadMessage(0, false);
    jam.MarkRead(jam.CurrentPosition());
}

}  // namespace korvina::fuzz

#include "plugins/postbox/netmail_area.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace korvina::postbox {

using platform::File;

namespace {

std::string_view HeaderText(const std::array<uint8_t, kHeaderSize>& header, size_t at,
                            size_t size) {
    return platform::FieldText(reinterpret_cast<const char*>(header.data() + at), size);
}

}  // namespace

StoredHeader DecodeHeader(const std::array<uint8_t, kHeaderSize>& header) {
    StoredHeader h;
    h.from = HeaderText(header, kFromAt, kFromSize);
    h.to = HeaderText(header, kToAt, kToSize);
    h.subject = HeaderText(header, kSubjectAt, kSubjectSize);
    h.destNode = platform::LoadU16(header.data() + kDestNodeAt);
    h.origNode = platform::LoadU16(header.data() + kOrigNodeAt);
    h.origNet = platform::LoadU16(header.data() + kOrigNetAt);
    h.destNet = platform::LoadU16(header.data() + kDestNetAt);
    return h;
}

NetmailArea::NetmailArea() {
    for (Loaded* m : {&currentMessage_, &otherMessage_, &scratch_}) {
        m->text.assign(kTextBufferSize, '\0');
        m->record.text = m->text.data();
    }
}

std::string NetmailArea::FileName(long number) const {
    // snprintf rather than std::to_string, whose digit table would otherwise
    // be exported from the plug-in as a unique global symbol.
    char name[32];
    std::snprintf(name, sizeof name, "%ld.msg", number);
    return base_ + name;
}

void NetmailArea::Clear() {
    currentMessage_.record = MessageRecord{};
    std::fill(currentMessage_.text.begin(), currentMessage_.text.end(), '\0');
    currentMessage_.record.text = currentMessage_.text.data();
}

bool NetmailArea::Select(const EchoInfo& echo) {
    const std::string_view path = platform::FieldText(echo.path, sizeof echo.path);
    // An empty path would search the root of the file system ("\*.msg").
    if (path.empty())
        return false;
    // One trailing separator however the path was written, so that "x\" and
    // "x" are the same area.
    std::string base(path);
    while (base.size() > 1 && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    base += '\\';
    if (platform::FindFiles(base + "*.msg").empty())
        return false;

    // A message of the area left behind must not show up as the current
    // message of this one, nor lend it its number for "next".
    const bool sameArea = platform::EqualsNoCase(base, base_);
    echo_ = echo;
    base_ = std::move(base);
    if (!sameArea) {
        current_ = -1;
        Clear();
    }
    Move(StoredNumber(), 0);
    return true;
}

int NetmailArea::Total() const {
    if (base_.empty())
        return 0;
    const size_t n = platform::FindFiles(base_ + "*.msg").size();
    return static_cast<int>(std::min<size_t>(n, INT_MAX));
}

int NetmailArea::StoredNumber() const {
    if (base_.empty())
        return 0;
    auto file = File::Open(base_ + kLastReadName, File::Mode::Read);
    uint8_t bytes[kLastReadSize];
    if (!file || file->ReadAt(0, bytes, sizeof bytes) != static_cast<int64_t>(sizeof bytes)) {
        return 0;
    }
    return platform::LoadU16(bytes);
}

int NetmailArea::Move(int number, int how) {
    const int64_t target = how == KORVINA_MOVE_NEXT   ? int64_t{current_} + 1
                           : how == KORVINA_MOVE_PREV ? int64_t{current_} - 1
                                                      : int64_t{number};
    // A negative number cannot be loaded: the caller would take the result
    // (-1, -2, ...) for a refusal or an error code while the message had
    // changed underneath.
    if (base_.empty() || target < 0 || target > INT_MAX)
        return -1;
    if (!Read(static_cast<long>(target), currentMessage_))
        return -1;
    current_ = static_cast<int>(target);
    WriteLastRead(current_);
    return current_;
}

MessageRecord* NetmailArea::Get(int number) {
    if (number <= 0 || number == current_)
        return &currentMessage_.record;
    if (base_.empty() || !Read(number, otherMessage_))
        return nullptr;
    return &otherMessage_.record;
}

bool NetmailArea::Read(long number, Loaded& out) {
    // Opening fails for a directory named like a message ("5.msg") as well.
    auto file = File::Open(FileName(number), File::Mode::Read);
    if (!file)
        return false;
    // A file shorter than the header leaves the missing header bytes zero.
    std::array<uint8_t, kHeaderSize> header{};
    if (file->Read(header.data(), header.size()) < 0)
        return false;
    // Read at most kMaxText bytes whatever the file claims to hold; the rest
    // of the buffer stays zero, so the text always ends with a NUL.
    const int64_t got = file->Read(scratch_.text.data(), kMaxText);
    if (got < 0)
        return false;
    std::fill(scratch_.text.begin() + got, scratch_.text.end(), '\0');

    const StoredHeader h = DecodeHeader(header);
    MessageRecord& r = scratch_.record;
    r = MessageRecord{};
    platform::CopyToField(r.fromName, sizeof r.fromName, h.from);
    platform::CopyToField(r.toName, sizeof r.toName, h.to);
    platform::CopyToField(r.subject, sizeof r.subject, h.subject);
    r.from.net = h.origNet;
    r.from.node = h.origNode;
    r.to.net = h.destNet;
    r.to.node = h.destNode;
    r.text = scratch_.text.data();
    std::swap(out.record, scratch_.record);
    std::swap(out.text, scratch_.text);
    return true;
}

void NetmailArea::WriteLastRead(int number) const {
    // Writing the low 16 bits of a higher number would remember another
    // message; keep the last position that can be stored instead.
    if (number > kMaxStoredNumber)
        return;
    // Only an existing file is written, and only its first two bytes.
    auto file = File::Open(base_ + kLastReadName, File::Mode::ReadWrite);
    if (!file)
        return;
    uint8_t bytes[kLastReadSize];
    platform::StoreU16(bytes, static_cast<uint16_t>(number));
    uint8_t old[kLastReadSize];
    if (file->ReadAt(0, old, sizeof old) == static_cast<int64_t>(sizeof old) &&
        std::memcmp(old, bytes, sizeof bytes) == 0) {
        return;
    }
    file->WriteAt(0, bytes, sizeof bytes);
}

}  // namespace korvina::postbox

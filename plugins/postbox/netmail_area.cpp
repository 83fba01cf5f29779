#include "plugins/postbox/netmail_area.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/dirsearch.h"
#include "platform/dospath.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::postbox {

using platform::File;

namespace {

std::string_view HeaderText(const std::array<uint8_t, kHeaderSize>& header, size_t at,
                            size_t size) {
    return platform::FieldText(reinterpret_cast<const char*>(header.data() + at), size);
}

// The number in a message file's name: decimal digits from 1 up, without a
// leading zero, then ".msg" in any case. 0 for any other name.
long NumberOfName(std::string_view name) {
    constexpr std::string_view kExtension = ".msg";
    if (name.size() <= kExtension.size() ||
        !platform::EqualsNoCase(name.substr(name.size() - kExtension.size()), kExtension)) {
        return 0;
    }
    const std::string_view digits = name.substr(0, name.size() - kExtension.size());
    if (digits.empty() || digits.front() == '0' || digits.size() > 9)
        return 0;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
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

StoredFile SplitStoredFile(const uint8_t* data, size_t size) {
    StoredFile file;
    const size_t header = std::min(size, kHeaderSize);
    if (header > 0)
        std::memcpy(file.header.data(), data, header);
    file.wholeHeader = header == kHeaderSize;
    file.text = std::string_view(reinterpret_cast<const char*>(data) + header,
                                 std::min(size - header, kMaxText));
    return file;
}

void DecodeStoredRecord(const StoredFile& file, MessageRecord& r) {
    const StoredHeader h = DecodeHeader(file.header);
    platform::CopyToField(r.fromName, sizeof r.fromName, h.from);
    platform::CopyToField(r.toName, sizeof r.toName, h.to);
    platform::CopyToField(r.subject, sizeof r.subject, h.subject);
    r.from = FtnAddress{};
    r.to = FtnAddress{};
    r.from.net = h.origNet;
    r.from.node = h.origNode;
    r.to.net = h.destNet;
    r.to.node = h.destNode;
    // The header has no room for zones and points; the kludges carry them.
    // Only the text up to its NUL counts: bytes after it are never shown,
    // so they must not set addresses either.
    ftn::ApplyNetmailKludges(file.text.substr(0, file.text.find('\0')), r.from, r.to);
}

bool IsHighWaterMark(const StoredFile& file) {
    return file.wholeHeader && (file.text.empty() || file.text.front() == '\0') &&
           platform::EqualsNoCase(DecodeHeader(file.header).subject, kHighWaterSubject);
}

NetmailArea::NetmailArea() {
    // The current message always has a text to show, empty at first; the
    // other buffers are made by the first read that needs one.
    currentMessage_.text.assign(kTextBufferSize, '\0');
    currentMessage_.record.text = currentMessage_.text.data();
}

void NetmailArea::ZeroFrom(Loaded& m, size_t from) {
    // The byte at `from` is always written, so the text ends there whatever
    // a caller did to the buffer it was handed.
    m.text[from] = '\0';
    if (m.filled > from + 1)
        std::fill(m.text.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                  m.text.begin() + static_cast<std::ptrdiff_t>(m.filled), '\0');
    m.filled = from;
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
    ZeroFrom(currentMessage_, 0);
    currentMessage_.record.text = currentMessage_.text.data();
    currentMessage_.number = 0;
}

bool NetmailArea::IsHighWaterMark(long number) const {
    if (number != 1)
        return false;
    auto file = File::Open(FileName(number), File::Mode::Read);
    if (!file)
        return false;
    // The header and the text's first byte tell.
    std::array<uint8_t, kHeaderSize + 1> bytes{};
    const int64_t got = file->Read(bytes.data(), bytes.size());
    return got > 0 &&
           postbox::IsHighWaterMark(SplitStoredFile(bytes.data(), static_cast<size_t>(got)));
}

int64_t NetmailArea::DirectoryStamp() const {
    struct stat st {};
    if (base_.empty() || ::stat(platform::HostPath(base_).c_str(), &st) != 0)
        return -1;
    return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

void NetmailArea::Scan() {
    // Taken before the listing: a message written during it changes the
    // stamp again, and the next look lists it.
    const int64_t stamp = DirectoryStamp();
    // File systems stamp with a coarse clock: a message added within the
    // same tick as the last change would leave the stamp as it is. A stamp
    // that recent is therefore not trusted, and the next look lists again.
    constexpr int64_t kTick = 2'000'000'000;
    const int64_t now = platform::SecondsSince1970() * 1'000'000'000;
    scannedStamp_ = stamp >= 0 && now - stamp > kTick ? stamp : -1;
    numbers_.clear();
    for (const std::string& name : platform::FindFiles(base_ + "*.msg")) {
        if (const long n = NumberOfName(name); n > 0 && !IsHighWaterMark(n))
            numbers_.push_back(n);
    }
    std::sort(numbers_.begin(), numbers_.end());
    numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
}

int NetmailArea::PositionAfter(long number) const {
    const auto it = std::upper_bound(numbers_.begin(), numbers_.end(), number);
    if (it == numbers_.end())
        return static_cast<int>(numbers_.size());
    return static_cast<int>(it - numbers_.begin()) + 1;
}

void NetmailArea::Rescan() {
    if (base_.empty())
        return;
    const long shown = NumberAt(position_);
    Scan();
    if (shown > 0)
        position_ = PositionOf(shown);
}

bool NetmailArea::Refresh() {
    if (base_.empty())
        return false;
    if (scannedStamp_ >= 0 && DirectoryStamp() == scannedStamp_)
        return false;
    const long shown = NumberAt(position_);
    Scan();
    position_ = shown > 0 ? PositionAfter(shown - 1) : PositionAfter(highRead_);
    return true;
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
    // A directory without messages is still a netmail area: a new system's
    // netmail directory is empty until the first message is written or
    // tossed, and writing that first message needs the area open.
    if (!platform::DirectoryEntries(platform::HostPath(base)).IsOpen())
        return false;
    base += '\\';

    const bool sameArea = !base_.empty() && platform::EqualsNoCase(base, base_);
    const long shown = sameArea ? NumberAt(position_) : 0;
    echo_ = echo;
    if (sameArea && scannedStamp_ >= 0 && DirectoryStamp() == scannedStamp_)
        return true;
    base_ = std::move(base);
    Scan();
    if (sameArea) {
        // The same message, or the one after it when it has gone.
        position_ = shown > 0 ? PositionAfter(shown - 1) : std::min<int>(1, Total());
        return true;
    }
    // A message of the area left behind must not show up as the current
    // message of this one.
    Clear();
    highRead_ = StoredNumber();
    position_ = PositionAfter(highRead_);
    return true;
}

int NetmailArea::Total() const {
    return static_cast<int>(std::min<size_t>(numbers_.size(), INT_MAX));
}

long NetmailArea::NumberAt(int position) const {
    if (position < 1 || static_cast<size_t>(position) > numbers_.size())
        return 0;
    return numbers_[static_cast<size_t>(position) - 1];
}

int NetmailArea::PositionOf(long number) const {
    const auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (number <= 0 || it == numbers_.end() || *it != number)
        return 0;
    return static_cast<int>(it - numbers_.begin()) + 1;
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

int NetmailArea::Unread() const {
    return static_cast<int>(numbers_.end() - std::upper_bound(numbers_.begin(), numbers_.end(),
                                                              static_cast<long>(highRead_)));
}

int NetmailArea::Move(int number, int how) {
    const int64_t target = how == KORVINA_MOVE_NEXT   ? int64_t{position_} + 1
                           : how == KORVINA_MOVE_PREV ? int64_t{position_} - 1
                                                      : int64_t{number};
    if (target < 1 || target > Total())
        return -1;
    const int position = static_cast<int>(target);
    if (!Read(NumberAt(position), currentMessage_))
        return -1;
    position_ = position;
    return position_;
}

MessageRecord* NetmailArea::Get(int number) {
    if (number <= 0 || number == position_) {
        // Loaded on demand: selecting an area reads no message.
        const long wanted = NumberAt(position_);
        if (wanted > 0 && currentMessage_.number != wanted && !Read(wanted, currentMessage_))
            Clear();
        if (wanted == 0)
            Clear();
        return &currentMessage_.record;
    }
    const long wanted = NumberAt(number);
    if (wanted == 0 || !Read(wanted, otherMessage_))
        return nullptr;
    return &otherMessage_.record;
}

bool NetmailArea::Read(long number, Loaded& out) {
    // Opening fails for a directory named like a message ("5.msg") as well.
    auto file = File::Open(FileName(number), File::Mode::Read);
    if (!file)
        return false;
    // A file shorter than the header leaves the missing header bytes zero.
    StoredFile stored;
    const int64_t headerBytes = file->Read(stored.header.data(), stored.header.size());
    if (headerBytes < 0)
        return false;
    stored.wholeHeader = headerBytes == static_cast<int64_t>(kHeaderSize);
    if (scratch_.text.size() != kTextBufferSize) {
        scratch_.text.assign(kTextBufferSize, '\0');
        scratch_.filled = 0;
    }
    // Read at most kMaxText bytes whatever the file claims to hold, straight
    // into the text buffer; the rest of it stays zero, so the text always
    // ends with a NUL.
    const int64_t got = stored.wholeHeader ? file->Read(scratch_.text.data(), kMaxText) : 0;
    if (got < 0) {
        // The failed read may have left bytes anywhere in the buffer.
        scratch_.filled = kMaxText;
        return false;
    }
    scratch_.filled = std::max(scratch_.filled, static_cast<size_t>(got));
    ZeroFrom(scratch_, static_cast<size_t>(got));
    stored.text = std::string_view(scratch_.text.data(), static_cast<size_t>(got));

    MessageRecord& r = scratch_.record;
    r = MessageRecord{};
    DecodeStoredRecord(stored, r);
    r.text = scratch_.text.data();
    scratch_.number = number;
    std::swap(out.record, scratch_.record);
    std::swap(out.text, scratch_.text);
    std::swap(out.number, scratch_.number);
    std::swap(out.filled, scratch_.filled);
    return true;
}

void NetmailArea::MarkRead(int position) {
    const long number = NumberAt(position);
    if (number <= highRead_)
        return;
    highRead_ = static_cast<int>(std::min<long>(number, INT_MAX));
    WriteLastRead(highRead_);
}

void NetmailArea::WriteLastRead(int number) {
    // Writing the low 16 bits of a higher number would remember another
    // message; keep the last position that can be stored instead.
    if (number > kMaxStoredNumber)
        return;
    // Created when missing; only its first two bytes are ever written.
    auto file = File::Open(base_ + kLastReadName, File::Mode::Update);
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

DeleteResult NetmailArea::Delete(int position) {
    const long number = NumberAt(position);
    if (number == 0)
        return DeleteResult::NoMessage;
    int error = 0;
    if (!platform::RemoveFile(FileName(number), &error)) {
        switch (error) {
            case ENOENT:
                return DeleteResult::Missing;
            case EACCES:
            case EPERM:
            case EROFS:
                return DeleteResult::ReadOnly;
            default:
                return DeleteResult::Failed;
        }
    }
    Scan();
    position_ = PositionAfter(number);
    if (currentMessage_.number == number)
        Clear();
    return DeleteResult::Deleted;
}

}  // namespace korvina::postbox

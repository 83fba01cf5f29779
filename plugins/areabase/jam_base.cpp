#include "plugins/areabase/jam_base.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_crc.h"
#include "plugins/areabase/jam_format.h"
#include "plugins/areabase/jam_lock.h"
#include "plugins/ftninfo/ftn_address.h"

namespace korvina::jam {

namespace {

// Subfield data is used as text: it ends at its first NUL, as a C string
// made from it would.
std::string_view AsText(const uint8_t* data, size_t size) {
    const auto* p = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(p, 0, size);
    return std::string_view(p, nul ? static_cast<const char*>(nul) - p : size);
}

// A last-read record is written whenever a message is shown: waiting long
// for a tosser there would freeze the reader, and the write is tried again
// with the next message anyway.
constexpr std::chrono::milliseconds kLastReadPatience{250};

bool IsDeleted(const std::vector<uint8_t>& index, uint32_t baseNumber, uint32_t number,
               uint32_t attribute) {
    if (attribute & kDeletedAttribute)
        return true;
    // A message numbered below the base number has no index record to ask.
    if (number < baseNumber)
        return false;
    const uint64_t at = uint64_t{number - baseNumber} * kIndexRecordSize;
    if (at + kIndexRecordSize > index.size())
        return false;
    return platform::LoadU32(&index[at + kIndexHeaderOffsetOffset]) == kNoHeader;
}

}  // namespace

void CJamBase::Touch() {
    lastUsed_ = platform::SecondsSince1970();
}

std::string_view CJamBase::Name() const {
    return platform::FieldText(echo_.name, sizeof echo_.name);
}

bool CJamBase::Open(const EchoInfo* echo, std::string_view userName) {
    Touch();
    std::memcpy(&echo_, echo, sizeof echo_);
    basePath_ = std::string(platform::FieldText(echo_.path, sizeof echo_.path));
    // An empty path would name ".jhr" in whatever the current directory is.
    if (basePath_.empty())
        return false;

    if (!Load())
        return false;

    const uint32_t crc = JamCrc(userName);
    lastRead_ = ReadLastRead(basePath_, crc).value_or(LastReadRecord{crc, crc, 0, 0});
    lastReadPending_ = false;
    lastReadWritable_ = true;
    position_ = FirstUnreadPosition();
    return true;
}

bool CJamBase::Load() {
    auto jhr = platform::File::Open(basePath_ + kHeaderExtension, platform::File::Mode::Read);
    if (!jhr)
        return false;
    // The size before the read: a tosser appending meanwhile leaves the file
    // bigger than this, and the next Refresh reads it again.
    const int64_t size = jhr->Size();
    auto image = ReadHeaderImage(*jhr);
    if (!image)
        return false;
    image_ = std::move(*image);
    headerFileSize_ = size;
    // Without an index no message can be told deleted by it; the attribute
    // still tells.
    Parse(platform::ReadWholeFile(basePath_ + kIndexExtension).value_or(std::vector<uint8_t>{}));

    // Opened again each time: a tosser packing the base puts new files in
    // place of the old ones.
    text_ = platform::File::Open(basePath_ + kTextExtension, platform::File::Mode::Read);
    textSize_ = text_ ? std::max<int64_t>(text_->Size(), 0) : 0;
    return true;
}

bool CJamBase::Refresh() {
    if (basePath_.empty())
        return false;
    {
        auto jhr = platform::File::Open(basePath_ + kHeaderExtension, platform::File::Mode::Read);
        // A base whose header file went away keeps what it read: there is
        // nothing better to show.
        if (!jhr)
            return false;
        uint8_t head[kFixedHeaderSize];
        const size_t held = std::min(image_.size(), kFixedHeaderSize);
        const int64_t got = jhr->ReadAt(0, head, sizeof head);
        if (got >= 0 && jhr->Size() == headerFileSize_ && static_cast<size_t>(got) == held &&
            std::memcmp(head, image_.data(), held) == 0)
            return false;
    }
    const uint32_t shown = MessageNumber(position_);
    if (!Load())
        return false;
    if (shown == 0) {
        position_ = FirstUnreadPosition();
        return true;
    }
    // The same message, or the first one after it; the last one when none
    // follows.
    position_ = static_cast<uint32_t>(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number >= shown) {
            position_ = static_cast<uint32_t>(i + 1);
            break;
        }
    }
    return true;
}

// Calls visit(header offset, end of its last complete subfield) for every
// message header in the image, in file order. Every read goes through the
// cursor, which refuses to run past the end of the image.
template <typename Visit>
void CJamBase::Walk(Visit&& visit) const {
    platform::ByteReader reader(image_.data(), image_.size());
    if (!reader.Seek(kFixedHeaderSize))
        return;
    while (reader.CanRead(kMessageHeaderSize)) {
        const size_t header = reader.position();
        // Without the signature this is no header, and what follows cannot
        // be trusted to be one either.
        if (std::memcmp(&image_[header], "JAM\0", 4) != 0)
            break;
        uint32_t subfieldLength = 0;
        reader.Skip(kSubfieldLengthOffset);
        reader.ReadU32(subfieldLength);
        reader.Seek(header + kMessageHeaderSize);
        size_t end = reader.position();
        uint64_t total = 0;
        bool torn = false;
        while (total < subfieldLength) {
            uint32_t dataLength = 0;
            if (!reader.Skip(kSubfieldDataLengthOffset) || !reader.ReadU32(dataLength) ||
                !reader.Skip(dataLength)) {
                torn = true;
                break;
            }
            end = reader.position();
            total += kSubfieldHeadSize + uint64_t{dataLength};
        }
        visit(header, end);
        // A subfield running past the end of the file is a torn tail: what
        // follows cannot be trusted to be a header.
        if (torn)
            break;
    }
}

void CJamBase::Parse(const std::vector<uint8_t>& index) {
    baseMessageNumber_ = image_.size() >= kBaseMessageNumberOffset + 4
                             ? platform::LoadU32(&image_[kBaseMessageNumberOffset])
                             : 0;
    // No header is shorter than 76 bytes, so this bounds the count: the list
    // is allocated once, and only the part filled is ever touched.
    entries_.clear();
    entries_.reserve(image_.size() / kMessageHeaderSize);
    Walk([&](size_t header, size_t end) {
        const uint32_t number = platform::LoadU32(&image_[header + kMessageNumberOffset]);
        const uint32_t attribute = platform::LoadU32(&image_[header + kAttributeOffset]);
        if (!IsDeleted(index, baseMessageNumber_, number, attribute))
            entries_.push_back({header, end, number});
    });
}

uint32_t CJamBase::FirstUnreadPosition() const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number > lastRead_.highRead)
            return static_cast<uint32_t>(i + 1);
    }
    return static_cast<uint32_t>(entries_.size());
}

uint32_t CJamBase::MessageCount() {
    Touch();
    return static_cast<uint32_t>(entries_.size());
}

uint32_t CJamBase::CurrentPosition() {
    Touch();
    return position_;
}

int CJamBase::SetPosition(int n) {
    Touch();
    const auto wanted = static_cast<uint32_t>(n);
    if (wanted < 1 || wanted > entries_.size())
        return -1;
    position_ = wanted;
    return n;
}

uint32_t CJamBase::MessageNumber(uint32_t position) const {
    if (position < 1 || position > entries_.size())
        return 0;
    return entries_[position - 1].number;
}

std::string_view CJamBase::FindSubfield(const Entry& entry, uint16_t id) const {
    size_t pos = entry.header + kMessageHeaderSize;
    // Parse() only kept subfields that lie wholly inside the image.
    while (pos < entry.subfieldEnd) {
        const uint16_t got = platform::LoadU16(&image_[pos]);
        const uint32_t length = platform::LoadU32(&image_[pos + kSubfieldDataLengthOffset]);
        if (got == id)
            return AsText(&image_[pos + kSubfieldHeadSize], length);
        pos += kSubfieldHeadSize + length;
    }
    // Not {}: a null data() must not reach memcpy, even for 0 bytes.
    return std::string_view("");
}

// Every kludge subfield becomes one kludge line, in the order the base holds
// them: a message seen by many systems has several SEEN-BY and PATH lines,
// and their order is part of what they say.
std::string CJamBase::BuildKludges(const Entry& entry) const {
    std::string out;
    size_t pos = entry.header + kMessageHeaderSize;
    while (pos < entry.subfieldEnd) {
        const uint16_t id = platform::LoadU16(&image_[pos]);
        const uint32_t length = platform::LoadU32(&image_[pos + kSubfieldDataLengthOffset]);
        const std::string_view data = AsText(&image_[pos + kSubfieldHeadSize], length);
        pos += kSubfieldHeadSize + length;

        const char* prefix = nullptr;
        switch (id) {
            case kMsgId:
                prefix = "MSGID: ";
                break;
            case kReplyId:
                prefix = "REPLY: ";
                break;
            case kPid:
                prefix = "PID: ";
                break;
            case kSeenBy:
                prefix = "SEEN-BY: ";
                break;
            case kPath:
                prefix = "PATH: ";
                break;
            case kKludge:
                prefix = "";
                break;
            default:
                continue;
        }
        // A named kludge with nothing in it says nothing; a whole-line one is
        // kept as it stands, empty or not.
        if (id != kKludge && data.empty())
            continue;
        out += '\x01';
        out += prefix;
        out += data;
        out += '\r';
    }
    return out;
}

std::vector<char> CJamBase::ReadText(const Entry& entry, const std::string& kludges) const {
    const uint64_t offset = platform::LoadU32(&image_[entry.header + kTextOffsetOffset]);
    const uint64_t length = platform::LoadU32(&image_[entry.header + kTextLengthOffset]);
    // Read only what the text file holds: a stored length may promise more.
    const uint64_t size = static_cast<uint64_t>(textSize_);
    const uint64_t available = offset < size ? std::min(length, size - offset) : 0;

    std::vector<char> text(static_cast<size_t>(available) + kludges.size() + 1, '\0');
    int64_t got = 0;
    if (available > 0 && text_) {
        got = text_->ReadAt(static_cast<int64_t>(offset), text.data(),
                            static_cast<size_t>(available));
        if (got < 0)
            got = 0;
    }
    // The kludge lines go behind the body, which ends at its first NUL.
    const auto* nul =
        static_cast<const char*>(std::memchr(text.data(), 0, static_cast<size_t>(got)));
    const size_t body = nul ? static_cast<size_t>(nul - text.data()) : static_cast<size_t>(got);
    std::memcpy(text.data() + body, kludges.data(), kludges.size());
    text.resize(body + kludges.size() + 1);
    text[body + kludges.size()] = '\0';
    return text;
}

std::optional<uint32_t> CJamBase::IndexOf(int number) const {
    const uint32_t position = number <= 0 ? position_ : static_cast<uint32_t>(number);
    if (position < 1 || position > entries_.size())
        return std::nullopt;
    return position - 1;
}

// The sender's address is the origin address subfield; a base without one
// still has the origin line of an echomail body. The receiver's address is
// known only where the base holds one (netmail kept in JAM).
void CJamBase::FillAddresses(const Entry& entry, Message& message) const {
    MessageRecord& r = message.record;
    if (auto from = ftn::ParseAddress(FindSubfield(entry, kOriginAddress))) {
        r.from = *from;
    } else {
        std::vector<char> body;
        const char* text = message.text.empty() ? nullptr : message.text.data();
        if (!text) {
            body = ReadText(entry, std::string());
            text = body.data();
        }
        if (auto origin = ftn::OriginAddress(text))
            r.from = *origin;
    }
    if (auto to = ftn::ParseAddress(FindSubfield(entry, kDestAddress)))
        r.to = *to;
}

std::unique_ptr<Message> CJamBase::ReadMessage(int number, bool withText) {
    Touch();
    const std::optional<uint32_t> index = IndexOf(number);
    if (!index)
        return nullptr;
    const Entry& entry = entries_[*index];

    auto message = std::make_unique<Message>();
    MessageRecord& r = message->record;
    platform::CopyToField(r.fromName, sizeof r.fromName, FindSubfield(entry, kSenderName));
    platform::CopyToField(r.toName, sizeof r.toName, FindSubfield(entry, kReceiverName));
    platform::CopyToField(r.subject, sizeof r.subject, FindSubfield(entry, kSubject));
    if (withText)
        message->text = ReadText(entry, BuildKludges(entry));
    FillAddresses(entry, *message);
    if (withText)
        r.text = message->text.data();
    return message;
}

void CJamBase::MarkRead(uint32_t position) {
    Touch();
    const uint32_t number = MessageNumber(position);
    if (number == 0)
        return;
    const LastReadRecord before = lastRead_;
    lastRead_.lastRead = number;
    lastRead_.highRead = std::max(lastRead_.highRead, number);
    if (!(lastRead_ == before))
        lastReadPending_ = true;
    StoreLastRead();
}

void CJamBase::StoreLastRead() {
    if (!lastReadPending_ || !lastReadWritable_)
        return;
    switch (WriteLastRead(basePath_, lastRead_, kLastReadPatience)) {
        case LastReadWrite::Written:
            lastReadPending_ = false;
            break;
        case LastReadWrite::Busy:
            break;
        case LastReadWrite::Failed:
            // Kept in memory for this session; trying again on every message
            // would only fail again.
            lastReadWritable_ = false;
            break;
    }
}

uint32_t CJamBase::UnreadCount() {
    Touch();
    uint32_t unread = 0;
    for (const Entry& e : entries_) {
        if (e.number > lastRead_.highRead)
            ++unread;
    }
    return unread;
}

DeleteResult CJamBase::Delete(uint32_t position) {
    Touch();
    if (position < 1 || position > entries_.size())
        return DeleteResult::NoMessage;
    const Entry entry = entries_[position - 1];

    std::optional<JamBaseLock> lock;
    switch (JamBaseLock::Acquire(basePath_, JamBaseLock::Need::WriteHeader, lock)) {
        case JamBaseLock::Status::Ok:
            break;
        case JamBaseLock::Status::Missing:
            return DeleteResult::Missing;
        case JamBaseLock::Status::ReadOnly:
            return DeleteResult::ReadOnly;
        case JamBaseLock::Status::Busy:
            return DeleteResult::Busy;
        case JamBaseLock::Status::Failed:
            return DeleteResult::WriteFailed;
    }
    // The file as it is now: a tosser may have added messages, linked
    // replies or packed the base since it was read.
    auto image = ReadHeaderImage(lock->HeaderFile());
    if (!image)
        return DeleteResult::WriteFailed;
    std::vector<uint8_t>& now = *image;
    const size_t at = entry.header;
    if (now.size() < kFixedHeaderSize || at + kMessageHeaderSize > now.size() ||
        std::memcmp(&now[at], "JAM\0", 4) != 0 ||
        platform::LoadU32(&now[at + kMessageNumberOffset]) != entry.number) {
        return DeleteResult::Changed;
    }

    const uint32_t attribute = platform::LoadU32(&now[at + kAttributeOffset]);
    if (!(attribute & kDeletedAttribute)) {
        // The attribute is what every reader goes by, so it is written first:
        // a crash after it leaves a deleted message and counters that are one
        // off, never counters that promise a message that is still there.
        uint8_t bytes[4];
        platform::StoreU32(bytes, attribute | kDeletedAttribute);
        if (!lock->HeaderFile().WriteAt(static_cast<int64_t>(at + kAttributeOffset), bytes, 4))
            return DeleteResult::WriteFailed;
        std::memcpy(&now[at + kAttributeOffset], bytes, 4);

        // The index record is emptied only when it points at this header.
        const uint32_t base = platform::LoadU32(&now[kBaseMessageNumberOffset]);
        if (entry.number >= base) {
            if (auto index = platform::File::Open(basePath_ + kIndexExtension,
                                                  platform::File::Mode::ReadWrite)) {
                const int64_t record = static_cast<int64_t>(entry.number - base) *
                                       static_cast<int64_t>(kIndexRecordSize);
                uint8_t old[kIndexRecordSize];
                if (index->ReadAt(record, old, sizeof old) == static_cast<int64_t>(sizeof old) &&
                    platform::LoadU32(old + kIndexHeaderOffsetOffset) == at) {
                    uint8_t empty[kIndexRecordSize];
                    platform::StoreU32(empty, kNoHeader);
                    platform::StoreU32(empty + 4, kNoHeader);
                    index->WriteAt(record, empty, sizeof empty);
                }
            }
        }

        uint8_t counters[8];
        const uint32_t active = platform::LoadU32(&now[kActiveMessagesOffset]);
        platform::StoreU32(counters, platform::LoadU32(&now[kModCounterOffset]) + 1);
        platform::StoreU32(counters + 4, active > 0 ? active - 1 : 0);
        if (lock->HeaderFile().WriteAt(static_cast<int64_t>(kModCounterOffset), counters, 8))
            std::memcpy(&now[kModCounterOffset], counters, 8);
    }

    headerFileSize_ = lock->HeaderFile().Size();
    image_ = std::move(now);
    Parse(platform::ReadWholeFile(basePath_ + kIndexExtension).value_or(std::vector<uint8_t>{}));
    if (text_)
        textSize_ = std::max<int64_t>(text_->Size(), 0);
    position_ = static_cast<uint32_t>(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number > entry.number) {
            position_ = static_cast<uint32_t>(i + 1);
            break;
        }
    }
    return DeleteResult::Deleted;
}

}  // namespace korvina::jam

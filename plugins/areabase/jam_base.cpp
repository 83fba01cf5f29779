#include "plugins/areabase/jam_base.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "plugins/areabase/jam_format.h"

namespace korvina::jam {

namespace {

// Subfield data is used as text: it ends at its first NUL, as a C string
// made from it would.
std::string_view AsText(const uint8_t* data, size_t size) {
    const auto* p = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(p, 0, size);
    return std::string_view(p, nul ? static_cast<const char*>(nul) - p : size);
}

}  // namespace

void CJamBase::Touch() {
    lastUsed_ = platform::SecondsSince1970();
}

std::string_view CJamBase::Name() const {
    return platform::FieldText(echo_.name, sizeof echo_.name);
}

bool CJamBase::Open(const EchoInfo* echo) {
    Touch();
    std::memcpy(&echo_, echo, sizeof echo_);
    basePath_ = std::string(platform::FieldText(echo_.path, sizeof echo_.path));
    // An empty path would name ".jhr" in whatever the current directory is.
    if (basePath_.empty())
        return false;

    auto image = platform::ReadWholeFile(basePath_ + kHeaderExtension);
    if (!image)
        return false;
    image_ = std::move(*image);
    Parse();

    text_ = platform::File::Open(basePath_ + kTextExtension, platform::File::Mode::Read);
    textSize_ = text_ ? std::max<int64_t>(text_->Size(), 0) : 0;
    ReadLastRead();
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

void CJamBase::Parse() {
    baseMessageNumber_ = image_.size() >= kBaseMessageNumberOffset + 4
                             ? platform::LoadU32(&image_[kBaseMessageNumberOffset])
                             : 0;
    // No header is shorter than 76 bytes, so this bounds the count: the list
    // is allocated once, and only the part filled is ever touched.
    entries_.clear();
    entries_.reserve(image_.size() / kMessageHeaderSize);
    Walk([this](size_t header, size_t end) { entries_.push_back({header, end}); });
}

void CJamBase::ReadLastRead() {
    position_ = 1;
    auto file = platform::File::Open(basePath_ + kLastReadExtension, platform::File::Mode::Read);
    if (!file)
        return;
    uint8_t record[kLastReadRecordSize];
    if (file->Read(record, sizeof record) != static_cast<int64_t>(sizeof record))
        return;
    const uint32_t value = platform::LoadU32(record + kLastReadValueOffset);
    if (value != 0 && value < entries_.size())
        position_ = value;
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

std::string CJamBase::BuildKludges(const Entry& entry) const {
    static constexpr struct {
        uint16_t id;
        const char* prefix;
    } kNamed[] = {
        {kMsgId, "MSGID: "}, {kReplyId, "REPLYID: "}, {kPid, "PID: "},
        {kPath, "PATH: "},   {kSeenBy, "SEEN-BY: "},
    };
    std::string out;
    for (const auto& k : kNamed) {
        const std::string_view data = FindSubfield(entry, k.id);
        if (data.empty())
            continue;
        out += '\x01';
        out += k.prefix;
        out += data;
        out += '\r';
    }
    size_t pos = entry.header + kMessageHeaderSize;
    while (pos < entry.subfieldEnd) {
        const uint16_t id = platform::LoadU16(&image_[pos]);
        const uint32_t length = platform::LoadU32(&image_[pos + kSubfieldDataLengthOffset]);
        if (id == kKludge) {
            out += '\x01';
            out += AsText(&image_[pos + kSubfieldHeadSize], length);
            out += '\r';
        }
        pos += kSubfieldHeadSize + length;
    }
    return out;
}

std::vector<char> CJamBase::ReadText(const Entry& entry, const std::string& kludges) {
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
    if (entries_.empty())
        return std::nullopt;
    uint32_t index;
    if (number <= 0) {
        index = position_ - 1;
    } else {
        const uint32_t first =
            platform::LoadU32(&image_[entries_[0].header + kMessageNumberOffset]);
        index = static_cast<uint32_t>(number - 1) + (first - baseMessageNumber_);
    }
    if (index >= entries_.size())
        return std::nullopt;
    return index;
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
    if (withText) {
        message->text = ReadText(entry, BuildKludges(entry));
        r.text = message->text.data();
    }
    return message;
}

}  // namespace korvina::jam

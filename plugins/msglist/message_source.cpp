/*
 * Reads messages from the host's bases and turns them into list rows, search input, thread facts
 * and marks for telling whether a base only grew. A reader takes the area's count, read position
 * and charset settings once, when built, and each later call fetches a message anew. Fetch hides
 * whether the area is the current one or is read by name. ReadRecord builds on it for Row, Read
 * and ThreadFacts, while Mark uses it directly and serves Extends and PositionOfNumber.
 */
#include "plugins/msglist/message_source.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/qt/ui.h"
#include "platform/strings.h"
#include "plugins/ftninfo/kludges.h"
#include "plugins/letterpad/charset.h"
#include "plugins/letterpad/message_header.h"
#include "plugins/letterpad/panel_reading.h"
#include "plugins/letterpad/panel_settings.h"

namespace korvina::msglist {

// The counts are not renewed later, so following a growing base takes a new reader, as FollowBase
// makes one. Naming the current area, in whatever case, is the same as naming none.
AreaReader::AreaReader(const HostServices& s, const char* area) : s_(s) {
    const char* echo = s.HostGetCurrentEcho ? s.HostGetCurrentEcho() : nullptr;
    // Another area than the current one is read without entering it.
    const char* name = nullptr;
    if (area && (!echo || !platform::EqualsNoCase(area, echo))) {
        area_ = area;
        named_ = true;
        name = area_.c_str();
    } else {
        area_ = echo ? echo : "";
    }
    count_ = s.HostGetTotalMessageNumber ? s.HostGetTotalMessageNumber(name) : 0;
    if (count_ < 0)
        count_ = 0;
    // Unread is what lies after the highest message read, wherever the
    // reader stands now.
    const int unread = s.HostGetUnreadMessageNumber ? s.HostGetUnreadMessageNumber(name) : -1;
    // With 120 messages and 20 unread this gives 100, so position 101 is the first that ReadRecord
    // marks unread.
    if (unread >= 0)
        lastRead_ = std::max(0, count_ - unread);
    else
        lastRead_ = s.HostGetCurrentMessageNumber ? s.HostGetCurrentMessageNumber(name) : 0;
    if (const char* user = s.HostGetUserName ? s.HostGetUserName() : nullptr)
        userName_ = user;
    // The first null ends the list; the limit of 64 ends the loop for a host that never returns
    // one.
    for (int i = 0; s.HostGetAka && i < 64; ++i) {
        const char* aka = s.HostGetAka(i);
        if (!aka)
            break;
        akas_.emplace_back(aka);
    }
    using letterpad::ReadPanelSetting;
    areaSetting_ = area_.empty() ? "" : ReadPanelSetting(s, letterpad::AreaCharsetKey(area_));
    areaConfig_ = letterpad::AreaConfigCharset(s, area_);
    userDefault_ = ReadPanelSetting(s, "charset", platform::OemCodePage());
}

QString AreaReader::Decode(const std::string& bytes, const std::string& iconvName) const {
    return QString::fromStdString(letterpad::DecodeToUtf8(bytes, iconvName));
}

// Fills the caller's own copies, so nothing in them depends on the host's memory afterwards. On
// false the outputs are not to be used. `haveInfo` can be false on success: then only the record
// and the text count.
bool AreaReader::Fetch(int position, bool withText, MessageRecord& record, std::string& text,
                       MessageInfo& info, bool& haveInfo) const {
    info = MessageInfo{};
    info.size = sizeof info;
    if (named_) {
        if (!s_.HostReadEchoMessage)
            return false;
        std::vector<char> buffer(withText ? 64 * 1024 : 0);
        for (;;) {
            const int length =
                s_.HostReadEchoMessage(area_.c_str(), position, &record, &info, buffer.data(),
                                       static_cast<int>(buffer.size()));
            if (length < 0)
                return false;
            // The text fits only if the length is below the buffer's size. A length of 70000
            // against 65536 leads to a second read with 70001 bytes, and so on should the text
            // have grown in between.
            if (!withText || static_cast<size_t>(length) < buffer.size()) {
                if (withText)
                    text.assign(buffer.data(), static_cast<size_t>(length));
                break;
            }
            buffer.resize(static_cast<size_t>(length) + 1);  // a longer text: once more
        }
        // The text is handed over in `text`, so no pointer to a buffer that is about to go stays
        // in the record.
        record.text = nullptr;
        // The size decides which fields may be used: up to msgid is enough for numbers, dates and
        // attributes, while ReadRecord and Mark take the texts only from a full one.
        haveInfo = info.size >= offsetof(MessageInfo, msgid);
        return true;
    }
    if (!s_.HostGetMessage)
        return false;
    // Read for the list or a search, not shown: nothing counts as read.
    const MessageRecord* p =
        s_.HostGetMessage(position, withText ? KORVINA_TEXT_UNSHOWN : KORVINA_TEXT_NONE);
    if (!p)
        return false;
    // The record belongs to the base until the next call into it.
    std::memcpy(&record, p, sizeof record);
    if (withText && p->text)
        text = p->text;
    record.text = nullptr;
    haveInfo = s_.HostGetMessageInfo && s_.HostGetMessageInfo(position, &info) != 0 &&
               info.size >= offsetof(MessageInfo, msgid);
    return true;
}

// With `decode` false it stops after the raw thread facts, sparing the charset choice and the
// decoding when a whole area is walked through.
std::optional<FullMessage> AreaReader::ReadRecord(int position, bool withText, bool decode) const {
    MessageRecord record{};
    MessageInfo info{};
    bool haveInfo = false;
    FullMessage m;
    if (!Fetch(position, withText, record, m.text, info, haveInfo))
        return std::nullopt;
    const bool infoTexts = haveInfo && info.size >= sizeof info;

    m.row.position = position;
    // Without info from the host the position stands in for the number.
    m.row.number = haveInfo ? info.number : position;
    m.row.deleted = haveInfo && (info.attributes & KORVINA_MSG_DELETED) != 0;
    m.row.unread = position > lastRead_;
    m.row.areaBytes = area_;
    m.row.area = platform::FromAnsi(area_);
    m.thread.position = position;
    m.thread.number = m.row.number;
    m.thread.replyTo = haveInfo ? info.replyTo : 0;
    m.thread.subject = platform::FieldText(record.subject, sizeof record.subject);
    if (infoTexts) {
        m.thread.msgid = platform::FieldText(info.msgid, sizeof info.msgid);
        m.thread.reply = platform::FieldText(info.reply, sizeof info.reply);
    }
    if (!decode)
        return m;

    letterpad::CharsetInputs in;
    in.kludge = infoTexts ? std::string(platform::FieldText(info.charset, sizeof info.charset))
                          : std::string();
    // The message's own text is searched only when the info names no charset. List rows are read
    // without text, so for them the choice then rests on the settings.
    if (in.kludge.empty() && !m.text.empty())
        if (auto value = ftn::CharsetKludge(
                [&m](std::string_view name) { return ftn::FindKludge(m.text, name); }))
            in.kludge = std::string(*value);
    in.areaSetting = areaSetting_;
    in.areaConfig = areaConfig_;
    in.userDefault = userDefault_;
    // Kept with the message so that a search decodes the body with the same charset as the header
    // fields.
    m.iconvName = letterpad::ChooseCharset(in).iconvName;

    auto field = [&](const char* bytes, size_t size) {
        return Decode(std::string(platform::FieldText(bytes, size)), m.iconvName);
    };
    m.row.from = field(record.fromName, sizeof record.fromName);
    m.row.to = field(record.toName, sizeof record.toName);
    m.row.subject = field(record.subject, sizeof record.subject);
    // As written: the list is for finding a message, the header tells the
    // zone.
    if (haveInfo && info.written != 0)
        m.row.date = QDateTime::fromSecsSinceEpoch(info.written, QTimeZone::utc())
                         .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    m.row.toUser = letterpad::AddressedToUser(record, userName_, akas_);
    return m;
}

std::optional<RowData> AreaReader::Row(int position) const {
    auto m = ReadRecord(position, false, true);
    if (!m)
        return std::nullopt;
    return std::move(m->row);
}

std::optional<FullMessage> AreaReader::Read(int position, bool withText) const {
    return ReadRecord(position, withText, true);
}

// Subject and ids stay undecoded bytes here. Deleted and unreadable messages give nothing and so
// take no part in the chains.
std::optional<ThreadInput> AreaReader::ThreadFacts(int position) const {
    auto m = ReadRecord(position, false, false);
    if (!m || m->row.deleted)
        return std::nullopt;
    return std::move(m->thread);
}

// Compares by raw bytes, so a changed charset setting does not make a message look like another.
// What the host does not supply keeps its default.
std::optional<MessageMark> AreaReader::Mark(int position) const {
    if (position < 1)
        return std::nullopt;  // 0 would ask for the current message
    MessageRecord record{};
    MessageInfo info{};
    bool haveInfo = false;
    std::string text;
    if (!Fetch(position, false, record, text, info, haveInfo))
        return std::nullopt;
    MessageMark mark;
    mark.number = haveInfo ? info.number : position;
    mark.from = platform::FieldText(record.fromName, sizeof record.fromName);
    mark.subject = platform::FieldText(record.subject, sizeof record.subject);
    if (haveInfo) {
        mark.written = info.written;
        if (info.size >= sizeof info)
            mark.msgid = platform::FieldText(info.msgid, sizeof info.msgid);
    }
    return mark;
}

// With 100 messages shown and 105 now, message 100 must still match its mark for the 5 to count as
// new. An empty list has nothing to compare, so any growth extends it.
bool AreaReader::Extends(const std::string& area, int count,
                         const std::optional<MessageMark>& last) const {
    if (!platform::EqualsNoCase(area, area_) || count_ <= count)
        return false;
    return count <= 0 || Mark(count) == last;
}

// Relies on numbers rising with the position. For numbers 10, 20 and 30, asking for 20 gives 2,
// and 25 gives 3. Asking for 99 also gives 3, as the search ends at the last position, so a caller
// that needs that very message must check it.
int AreaReader::PositionOfNumber(int number) const {
    int low = 1, high = count_;
    if (high <= 0)
        return 0;
    // The first position whose number is at least `number`; an unreadable
    // message counts as after it, so the search still ends.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const std::optional<MessageMark> mark = Mark(middle);
        if (mark && mark->number < number)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Left-out messages close up the list, so an index is not a position: with message 2 deleted,
// index 1 holds position 3.
Threads BuildThreads(const AreaReader& reader) {
    std::vector<ThreadInput> facts;
    facts.reserve(static_cast<size_t>(reader.Count()));
    for (int p = 1; p <= reader.Count(); ++p) {
        if (auto f = reader.ThreadFacts(p))
            facts.push_back(std::move(*f));
    }
    return Threads(facts);
}

}  // namespace korvina::msglist

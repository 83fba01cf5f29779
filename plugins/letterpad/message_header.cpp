/*
 * Turns the gathered HeaderInput into the strings of the message header, window title and status
 * line. BuildHeader drives the rest: it decodes the fixed-size name fields, appends address,
 * nodelist and "to you" parts in display order, then formats dates, attributes and position. Title
 * and status reuse the position and charset texts, so those are set first. Nothing is kept between
 * calls, which lets a caller build the header again from a changed input.
 */
#include "plugins/letterpad/message_header.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cstdio>

#include "platform/qt/ui.h"
#include "platform/strings.h"
#include "plugins/letterpad/message_text.h"

namespace korvina::letterpad {

namespace {

// The capacity must be the size of the array itself, which is why callers pass sizeof of the field
// and not of a pointer. The bytes go through UTF-8 because that is what QString::fromStdString
// expects.
QString Decoded(const char* field, size_t capacity, const CharsetChoice& charset) {
    const std::string utf8 = DecodeToUtf8(platform::FieldText(field, capacity), charset.iconvName);
    return QString::fromStdString(utf8);
}

// Strips spaces and tabs only; a text of nothing but blanks becomes empty.
std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Walks the table in order, so the order of the entries and not the bit values decides the output:
// LOCAL with PRIVATE gives "Pvt Local". Bits without an entry are dropped, and 0 gives an empty
// string.
QString AttributeText(uint32_t attributes) {
    static constexpr struct {
        uint32_t bit;
        const char* text;
    } kShort[] = {
        {KORVINA_MSG_PRIVATE, "Pvt"},     {KORVINA_MSG_CRASH, "Crash"},
        {KORVINA_MSG_READ, "Rcvd"},       {KORVINA_MSG_SENT, "Sent"},
        {KORVINA_MSG_FILEATTACH, "File"}, {KORVINA_MSG_INTRANSIT, "Trs"},
        {KORVINA_MSG_ORPHAN, "Orphan"},   {KORVINA_MSG_KILLSENT, "K/s"},
        {KORVINA_MSG_LOCAL, "Local"},     {KORVINA_MSG_HOLD, "Hold"},
        {KORVINA_MSG_IMMEDIATE, "Imm"},   {KORVINA_MSG_DIRECT, "Dir"},
        {KORVINA_MSG_FILEREQUEST, "Frq"}, {KORVINA_MSG_RECEIPTREQ, "Rrq"},
        {KORVINA_MSG_DELETED, "Del"},
    };
    QStringList parts;
    for (const auto& s : kShort)
        if (attributes & s.bit)
            parts << QString::fromLatin1(s.text);
    return parts.join(u' ');
}

namespace {

// Reading and printing the seconds both in UTC leaves the calendar fields untouched; a local
// conversion would shift them by this machine's offset.
QString AsWritten(uint32_t seconds) {
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()),
                              QLocale::ShortFormat);
}

}  // namespace

QString FormatMessageDate(uint32_t written, std::optional<int> tzutcMinutes) {
    if (written == 0)
        return {};
    const QLocale locale;
    // Tests whether an offset is present, not its value: an offset of 0 is a known zone and still
    // converts to the user's time.
    if (tzutcMinutes) {
        // The calendar fields were the writer's clock at that offset.
        const qint64 utc = qint64(written) - qint64(*tzutcMinutes) * 60;
        // With 12:00 written at an offset of 120 minutes, 7200 seconds come off and this instant
        // is 10:00 UTC. The 64-bit arithmetic keeps a small date with a positive offset from
        // wrapping below zero.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(utc).toLocalTime();
        return locale.toString(local, QLocale::ShortFormat) + QStringLiteral(" (your time)");
    }
    return AsWritten(written) + QStringLiteral(" (as written)");
}

std::optional<FtnAddress> ParseAddress(const std::string& text) {
    unsigned zone = 0, net = 0, node = 0, point = 0;
    int used = 0;
    const std::string t = Trimmed(text);
    // %n stores how many characters were consumed and does not count towards the 3. For
    // "2:5020/1042.7@fidonet" used is 11, the index of the dot; ".7" adds 2, and the check further
    // down finds '@' at 13.
    if (std::sscanf(t.c_str(), "%u:%u/%u%n", &zone, &net, &node, &used) != 3)
        return std::nullopt;
    size_t at = static_cast<size_t>(used);
    if (at < t.size() && t[at] == '.') {
        int more = 0;
        // A dot must be followed by a number, so "2:5020/1042." is no address. Without a dot the
        // point stays 0.
        if (std::sscanf(t.c_str() + at, ".%u%n", &point, &more) != 1)
            return std::nullopt;
        at += static_cast<size_t>(more);
    }
    // Only the end or a domain may follow the numbers. The domain itself is dropped and takes no
    // part in comparisons.
    if (at < t.size() && t[at] != '@')
        return std::nullopt;
    // Checked before narrowing, since 65536 would otherwise turn into 0 and name another system.
    if (zone > 0xFFFF || net > 0xFFFF || node > 0xFFFF || point > 0xFFFF)
        return std::nullopt;
    return FtnAddress{uint16_t(zone), uint16_t(net), uint16_t(node), uint16_t(point)};
}

bool AddressedToUser(const MessageRecord& record, const std::string& userName,
                     const std::vector<std::string>& akas) {
    const std::string to = Trimmed(platform::FieldText(record.toName, sizeof record.toName));
    const std::string me = Trimmed(userName);
    // An empty user name must not match, or each message with a blank receiver would count as the
    // user's.
    if (!me.empty() && platform::EqualsNoCase(to, me))
        return true;
    const FtnAddress& d = record.to;
    for (const std::string& aka : akas) {
        const auto a = ParseAddress(aka);
        // An AKA written without a point matches only destination point 0. The last condition
        // keeps a destination with zone, net and node all zero from matching an AKA of "0:0/0";
        // AKAs that do not parse are passed over.
        if (a && a->zone == d.zone && a->net == d.net && a->node == d.node && a->point == d.point &&
            (d.zone | d.net | d.node) != 0)
            return true;
    }
    return false;
}

HeaderTexts BuildHeader(const HeaderInput& in) {
    HeaderTexts h;
    const MessageRecord& r = in.record;
    h.from = Decoded(r.fromName, sizeof r.fromName, in.charset) +
             QString::fromStdString(FormatAddress(r.from));
    h.to = Decoded(r.toName, sizeof r.toName, in.charset) +
           QString::fromStdString(FormatAddress(r.to));
    // The systems as the nodelist lists them; the listing is in the ANSI
    // code page like every other text of the system.
    auto system = [](const ftn::NodeEntry& e, QString& line, QString& full) {
        line += QStringLiteral("  — ") + platform::FromAnsi(ftn::SystemAndPlace(e));
        full = platform::FromAnsi(ftn::SystemAndPlace(e)) + QStringLiteral("\nSysop: ") +
               platform::FromAnsi(e.sysop) + QStringLiteral("\nPhone: ") +
               platform::FromAnsi(e.phone) + QStringLiteral("\nFlags: ") +
               platform::FromAnsi(e.flags);
    };
    // Without a listing entry the line ends at the address and the system text stays empty.
    if (in.fromNode)
        system(*in.fromNode, h.from, h.fromSystem);
    if (in.toNode)
        system(*in.toNode, h.to, h.toSystem);
    h.subject = Decoded(r.subject, sizeof r.subject, in.charset);
    h.toUser = AddressedToUser(r, in.userName, in.akas);
    // Appended last, so the mark stands after the system name when there is one.
    if (h.toUser)
        h.to += QStringLiteral("  \u25C4 to you");

    int position = in.position, count = in.count;
    if (in.info) {
        const MessageInfo& info = *in.info;
        // The offset counts only when its flag is set; otherwise the date is shown as written.
        const std::optional<int> tz =
            (info.flags & KORVINA_INFO_TZUTC) ? std::optional<int>(info.tzutc) : std::nullopt;
        if (const QString written = FormatMessageDate(info.written, tz); !written.isEmpty())
            h.fromDate = QStringLiteral("Written ") + written;
        // Arrival is this system's own clock: shown as the base keeps it.
        if (info.arrived != 0)
            h.toDate = QStringLiteral("Arrived ") + AsWritten(info.arrived);
        h.attributes = AttributeText(info.attributes);
        // Position and count replace the host's numbers independently, and only when positive, so
        // a zero in MessageInfo leaves the host's value in force.
        if (info.position > 0)
            position = info.position;
        if (info.count > 0)
            count = info.count;
    }
    const QString area = QString::fromStdString(in.area);
    // Both numbers are needed: position 3 with count 0 shows the area name alone.
    if (position > 0 && count > 0)
        h.position = QStringLiteral("%1: %2 of %3").arg(area).arg(position).arg(count);
    else
        h.position = area;
    h.charset = QString::fromStdString(DescribeCharset(in.charset));
    h.title = h.position + QStringLiteral(" - Korvina");
    h.status = (position > 0 && count > 0
                    ? QStringLiteral("Message %1 of %2 in %3").arg(position).arg(count).arg(area)
                    : area) +
               QStringLiteral("    ") + h.charset;
    return h;
}

}  // namespace korvina::letterpad

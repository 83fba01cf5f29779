/*
 * Puts together the text of a new message as one string in which CR ends each line.
 * BuildMessageText sets the order: control lines, then the body with its line ends unified and its
 * tail trimmed, then two closing lines for echomail. The CHRS value comes ready-made from the
 * caller, in the form ChrsValue returns.
 */
#include "plugins/composer/message_lines.h"

#include <QStringList>
#include <cstdlib>

#include "platform/strings.h"

#ifndef KORVINA_VERSION_TEXT
#define KORVINA_VERSION_TEXT "1.0"
#endif

namespace korvina::composer {

namespace {

constexpr int kOriginMax = 79;

QString Kludge(const char* name, const QString& value) {
    return QChar(1) + QLatin1String(name) + QStringLiteral(": ") + value + QLatin1Char('\r');
}

}  // namespace

QString ProgramName() {
    return QStringLiteral("Korvina " KORVINA_VERSION_TEXT);
}

QString FormatTzutc(int minutes) {
    // The sign is set apart first, since -330 would divide into -5 and -30, each with its own
    // minus; this way it gives "-0530".
    const int magnitude = std::abs(minutes);
    return QStringLiteral("%1%2%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString ChrsValue(std::string_view iconvName) {
    const std::string name = platform::ToLower(iconvName);
    if (name == "utf-8" || name == "utf8")
        return QStringLiteral("UTF-8 4");
    if (name == "ascii" || name == "us-ascii")
        return QStringLiteral("ASCII 1");
    if (name == "iso-8859-1" || name == "latin1" || name == "latin-1")
        return QStringLiteral("LATIN-1 2");
    return QString::fromStdString(name).toUpper() + QStringLiteral(" 2");
}

QString OriginLine(const QString& text, const QString& address) {
    const QString head = QStringLiteral(" * Origin: ");
    const QString tail = QStringLiteral(" (") + address + QLatin1Char(')');
    // For the address "2:5020/1234.5" the head takes 11 characters and the tail 16, leaving 52.
    // The floor of 0 matters because left() returns the whole string for a negative count.
    const int room = std::max(0, kOriginMax - static_cast<int>(head.size() + tail.size()));
    // Line breaks become blanks too, so the text cannot split the origin line in two.
    QString shown = text.simplified();
    if (shown.size() > room)
        shown = shown.left(room).trimmed();
    return head + shown + tail;
}

QString BuildMessageText(const NewMessageLines& m) {
    QString out;
    out += Kludge("MSGID", m.fromAddress + QLatin1Char(' ') +
                               QStringLiteral("%1").arg(m.serial, 8, 16, QLatin1Char('0')));
    if (!m.reply.trimmed().isEmpty())
        out += Kludge("REPLY", m.reply.trimmed());
    out += Kludge("PID", ProgramName());
    out += Kludge("CHRS", m.chrs);
    out += Kludge("TZUTC", FormatTzutc(m.tzutcMinutes));

    QString body = m.body;
    // CR LF goes first, or each pair would turn into two line ends.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = body.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // A typed 0x01 would make the line a kludge, and a NUL would end the
        // text early; neither is the user's text.
        line.remove(QChar(1));
        line.remove(QChar(0));
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    }
    // Lines of blanks are already empty by now. An empty body splits into one empty line, which is
    // dropped here as well.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        out += line + QLatin1Char('\r');
    if (m.echomail) {
        out += QStringLiteral("--- ") + ProgramName() + QLatin1Char('\r');
        out += OriginLine(m.origin, m.fromAddress) + QLatin1Char('\r');
    }
    return out;
}

}  // namespace korvina::composer

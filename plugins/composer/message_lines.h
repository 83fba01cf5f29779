// The lines a new message carries besides what the user typed: the kludges
// in front (MSGID, REPLY, PID, CHRS, TZUTC) and, in echomail, the tearline
// and the origin line at the end.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvina::composer {

// The writer's name and version, as PID and the tearline give them.
QString ProgramName();

// TZUTC's value for an offset of `minutes` east of UTC: "0300", "-0500",
// "0000", "0530".
QString FormatTzutc(int minutes);

// The CHRS value for text written in an iconv charset: "CP866 2",
// "UTF-8 4", "LATIN-1 2" for ISO-8859-1, "ASCII 1"; other 8-bit charsets
// by their upper-case name with level 2.
QString ChrsValue(std::string_view iconvName);

// " * Origin: <text> (<address>)", the text cut so that the whole line has
// at most 79 characters.
QString OriginLine(const QString& text, const QString& address);

struct NewMessageLines {
    QString fromAddress;  // "2:5020/1234.5"
    uint32_t serial = 0;  // the MSGID's serial
    QString reply;        // the MSGID of the message answered; empty: none
    QString chrs;         // the CHRS value
    int tzutcMinutes = 0;
    bool echomail = false;
    QString origin;  // the origin line's text (echomail)
    QString body;    // as typed, lines ended by LF
};

// The whole text: the kludge lines (each 0x01, name, ": ", value), the body
// without blanks and empty lines at its end, then for echomail the tearline
// and the origin line. Every line, the last too, is ended by CR.
QString BuildMessageText(const NewMessageLines& m);

}  // namespace korvina::composer

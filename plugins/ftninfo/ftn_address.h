// FidoNet addresses as people and kludges write them: zone:net/node, an
// optional .point and an optional @domain; and the lines of a message that
// carry them (the origin line, a netmail's INTL, FMPT and TOPT).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korvina/plugin.h"

namespace korvina::ftn {

// "2:5020/1234.5", "2:5020/1234", "2:5020/1234.5@fidonet" (the domain is
// ignored). Digits only, each part at most 65535, nothing before or after
// but blanks. Zone 0 is no address. nullopt for anything else.
std::optional<FtnAddress> ParseAddress(std::string_view text);

// "2:5020/1234.5", or "2:5020/1234" when the point is 0.
std::string FormatAddress(const FtnAddress& address);

// The address in front of the serial of a MSGID value ("2:5020/1234.5
// 1a2b3c4d"), when it is one.
std::optional<FtnAddress> MsgidAddress(std::string_view msgid);

// The address at the end of the last origin line (" * Origin: text
// (address)") of a message body whose lines end with CR. Only the body is
// searched: it ends at its first NUL.
std::optional<FtnAddress> OriginAddress(std::string_view body);

// A netmail's addresses as its kludges give them: INTL carries both zones
// (and nets and nodes), FMPT the sender's point and TOPT the receiver's.
// Fields a message has no kludge for keep the values passed in.
void ApplyNetmailKludges(std::string_view text, FtnAddress& from, FtnAddress& to);

inline bool SameAddress(const FtnAddress& a, const FtnAddress& b) {
    return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}
inline bool IsZero(const FtnAddress& a) {
    return (a.zone | a.net | a.node | a.point) == 0;
}

}  // namespace korvina::ftn

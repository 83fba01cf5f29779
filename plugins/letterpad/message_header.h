// The texts of the message header: names with addresses and dates, the
// subject, the attributes in the short forms FidoNet readers use, where the
// message stands in its area, and the charset it is read in; and the main
// window's title and status line while it is shown.
//
// No widgets here: letterpad.cpp puts the texts into its labels.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "plugins/ftninfo/node_listing.h"
#include "plugins/letterpad/charset.h"

namespace korvina::letterpad {

struct HeaderInput {
    MessageRecord record{};           // text is not used
    std::optional<MessageInfo> info;  // when the base has MessageInfo
    std::string area;                 // the current echo's name
    int position = 0;                 // used without info
    int count = 0;
    std::string userName;
    std::vector<std::string> akas;
    CharsetChoice charset;
    // For a netmail: the systems the listing gives for the two addresses.
    std::optional<ftn::NodeEntry> fromNode, toNode;
};

struct HeaderTexts {
    QString from, to, subject;     // name "  (address)"; the to line marked when it is for the user
    QString fromSystem, toSystem;  // the listing's system, place, sysop and phone; empty none
    QString fromDate, toDate;      // "written ...", "arrived ..."; empty when unknown
    QString attributes;            // "Pvt Crash K/s"
    QString position;              // "RU.TEST: 3 of 10"
    QString charset;               // DescribeCharset
    QString title, status;         // for the main window
    bool toUser = false;
};

HeaderTexts BuildHeader(const HeaderInput& in);

// The attribute bits (JAM meanings) as short forms, in the usual order.
QString AttributeText(uint32_t attributes);

// A date as MessageInfo gives it. With the writer's zone known it is shown
// in the user's time zone and locale and says "your time"; without one it
// is shown as written and says so. Empty for 0 (unknown).
QString FormatMessageDate(uint32_t written, std::optional<int> tzutcMinutes);

// Whether the message is addressed to the user: the receiver's name equals
// the user's name (ASCII case ignored, blanks around trimmed), or the
// destination address equals one of the AKAs ("z:n/f[.p][@domain]").
bool AddressedToUser(const MessageRecord& record, const std::string& userName,
                     const std::vector<std::string>& akas);

// "z:n/f[.p][@domain]" as an address; nullopt when it is none.
std::optional<FtnAddress> ParseAddress(const std::string& text);

}  // namespace korvina::letterpad

// Everything the panel shows for the current message, gathered through the
// host's services: the record, MessageInfo where the base has it, the
// area's AreaInfo, the user's name and AKAs, and the charset choice with the
// settings that take part in it.
#pragma once

#include <optional>
#include <string>

#include "korvina/plugin.h"
#include "plugins/letterpad/charset.h"
#include "plugins/letterpad/message_header.h"

namespace korvina::letterpad {

struct Reading {
    HeaderTexts header;
    HeaderInput input;        // what the header was built from, for building it again
    std::string text;         // UTF-8, line ends settled, ready for the view
    std::string overrideKey;  // the setting that holds this message's chosen charset
    CharsetInputs charsets;
    CharsetChoice choice;
};

// Where the nodelist compiler writes its listing.
inline constexpr char kNodeListingPath[] = "f:\\nodelist.ndl";

// The area's AreaInfo, found by the echo's name.
std::optional<AreaInfo> AreaInfoOf(const HostServices& services, const std::string& area);
// The area's charset as its configuration gives it (AreaInfo), found by the
// echo's name; empty when it names none.
std::string AreaConfigCharset(const HostServices& services, const std::string& area);

// Null when the host gives no current message.
std::optional<Reading> ReadCurrentMessage(const HostServices& services);

}  // namespace korvina::letterpad

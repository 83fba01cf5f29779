// What the message panel keeps in the host's settings file, section
// [letterpad], through the 1.2 settings services:
//   normalFont, quotedFont, systemFont, originFont
//                            the font and colour of each kind of line
//   charset                  the user's default charset (identifier)
//   area.<TAG>               an area's default charset, set in the dialog
//   message.<hash>           the charset chosen for one message; the hash is
//                            of the area's tag and the message's MSGID (its
//                            number when it has none)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korvina/plugin.h"
#include "plugins/letterpad/config_dialog.h"

namespace korvina::letterpad {

inline constexpr const char* kSettingsSection = "letterpad";

// "face|points|weight|italic|underline|strikeOut|colour", the face last
// but one field free of '|'. Decode gives nullopt for anything else.
std::string EncodeFormat(const CharFormat& format);
std::optional<CharFormat> DecodeFormat(std::string_view text);

std::string AreaCharsetKey(std::string_view area);
std::string MessageCharsetKey(std::string_view area, std::string_view msgid, int number);

// Reads and writes through the services; without them (an older host)
// reads give the fallback and writes do nothing.
std::string ReadPanelSetting(const HostServices& services, const std::string& key,
                             const std::string& fallback = "");
void WritePanelSetting(const HostServices& services, const std::string& key,
                       const std::string& value);

}  // namespace korvina::letterpad

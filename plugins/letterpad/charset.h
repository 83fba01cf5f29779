// Which character set a message is read in, and decoding it.
//
// A message names its charset in a CHRS kludge (CHARSET and CODEPAGE are
// older names); the level after the identifier is ignored. The choice, first
// that applies:
//   1. the charset the user chose for this very message;
//   2. the message's own kludge, when its identifier is known (the table in
//      charset.cpp, or any name iconv knows);
//   3. the area's default: the one set in the view's configuration, else the
//      one the area configuration gives (AreaInfo);
//   4. the user's default (KORVINA_OEM_CODEPAGE, CP866 unless set, until the
//      configuration names another).
// An identifier that cannot be used falls through to 3 and 4, and the
// choice keeps it so that the header can say so.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvina::letterpad {

enum class CharsetSource { Override, Kludge, AreaSetting, AreaConfig, UserDefault };

struct CharsetChoice {
    std::string iconvName;   // what the bytes are decoded with
    std::string identifier;  // as shown: "KOI8-R", "CP866"
    CharsetSource source = CharsetSource::UserDefault;
    std::string unknown;  // the message's identifier that could not be used

    bool operator==(const CharsetChoice&) const = default;
};

// The iconv name for an identifier (its first word; case does not matter),
// or nullopt when neither the table nor iconv knows it. "IBMPC" is CP437 by
// the standard and CP866 by Russian custom: `fallbackIconv` decides (CP866
// there gives CP866).
std::optional<std::string> IconvNameFor(std::string_view identifier,
                                        std::string_view fallbackIconv = "CP437");

struct CharsetInputs {
    std::string override;     // identifier, "" none
    std::string kludge;       // the kludge's whole value ("KOI8-R 2"), "" none
    std::string areaSetting;  // the view's setting for the area, "" none
    std::string areaConfig;   // AreaInfo's charset, "" none
    std::string userDefault;  // identifier or iconv name; never empty
};
CharsetChoice ChooseCharset(const CharsetInputs& in);

// For the header: "KOI8-R (CHRS)", "CP866 (area default)", "CP866 (your
// default)", "CP1251 (chosen)", with "unknown charset FOO, " in front when
// the message named one that could not be used.
std::string DescribeCharset(const CharsetChoice& choice);

// Decodes `bytes` to UTF-8. A byte sequence that is invalid in the charset,
// or that it does not map, becomes U+FFFD and decoding goes on with the next
// byte, so nothing after it is lost. Pseudographics of CP866/CP437 come out
// as the Unicode box-drawing and block characters; control bytes (the 0x01
// of a kludge line) stay what they are. An unusable charset name decodes as
// Latin-1, which maps every byte.
std::string DecodeToUtf8(std::string_view bytes, const std::string& iconvName);

// The identifiers a user can choose from, in menu order.
const std::vector<std::string>& ChoosableCharsets();

}  // namespace korvina::letterpad

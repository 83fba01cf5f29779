// Feeds arbitrary bytes to the charset choice and the decoder: the first line
// is a CHRS kludge's value, the rest a message body. Whatever the kludge
// names (any identifier iconv knows, stateful or multi-byte encodings among
// them), the choice names a charset, the decoder's output is valid UTF-8,
// and a single-byte charset gives one character for every byte, so nothing
// after an unmapped byte is lost.

#include <stdlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/letterpad/charset.h"

namespace {

// The number of code points in `s`, or -1 when it is not well-formed UTF-8
// (each sequence decoded and checked against the shortest form, the
// surrogates and U+10FFFF).
long CodePoints(std::string_view s) {
    long count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length = 1;
        uint32_t cp = c;
        if (c >= 0x80) {
            length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (length == 0 || i + length > s.size())
                return -1;
            cp = c & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                if ((b & 0xC0) != 0x80)
                    return -1;
                cp = (cp << 6) | (b & 0x3F);
            }
            const uint32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (cp < shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
        }
        i += length;
    }
    return count;
}

bool IsSingleByte(const std::string& iconvName) {
    for (const char* name : {"CP866", "CP437", "CP850", "CP852", "CP1250", "CP1251", "CP1252",
                             "KOI8-R", "KOI8-U", "ISO-8859-1", "ISO-8859-5"}) {
        if (iconvName == name)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\r');
    korvina::letterpad::CharsetInputs in;
    in.kludge = std::string(input.substr(0, end));
    in.userDefault = "CP866";
    const auto choice = korvina::letterpad::ChooseCharset(in);
    if (choice.iconvName.empty() || choice.identifier.empty())
        ::abort();
    if (korvina::letterpad::DescribeCharset(choice).empty())
        ::abort();

    const std::string_view body = end == std::string_view::npos ? "" : input.substr(end + 1);
    const std::string text = korvina::letterpad::DecodeToUtf8(body, choice.iconvName);
    const long shown = CodePoints(text);
    if (shown < 0)
        ::abort();
    if (IsSingleByte(choice.iconvName) && shown != static_cast<long>(body.size()))
        ::abort();
    // In UTF-8, as in a single-byte charset, every byte gives a character or
    // a replacement, so text never vanishes whole. Not so in the stateful and
    // marked encodings a kludge may name: a lone byte-order mark (UTF-16) or
    // an unfinished shift (UTF-7 "+P8") is rightly no character at all.
    if (!body.empty() && shown == 0 && choice.iconvName == "UTF-8")
        ::abort();
    return 0;
}

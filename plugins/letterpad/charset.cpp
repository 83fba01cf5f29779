#include "plugins/letterpad/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/strings.h"

namespace korvina::letterpad {

namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

// Converters to UTF-8 by source name, kept open for the next message. The
// names come from the messages, so a base full of made-up ones must not hold
// a converter open for each: past kMaxOpen names, all are closed and the
// cache starts again. A converter handed out stays open until the next Get.
class Converters {
  public:
    ~Converters() { CloseAll(); }
    iconv_t Get(const std::string& from) {
        auto it = open_.find(from);
        if (it == open_.end()) {
            if (open_.size() >= kMaxOpen)
                CloseAll();
            it = open_.emplace(from, ::iconv_open("UTF-8", from.c_str())).first;
        }
        return it->second;
    }

  private:
    static constexpr size_t kMaxOpen = 64;
    void CloseAll() {
        for (auto& [name, cd] : open_)
            if (cd != kInvalid)
                ::iconv_close(cd);
        open_.clear();
    }
    std::map<std::string, iconv_t> open_;
};

iconv_t ConverterFrom(const std::string& name) {
    static Converters converters;
    return converters.Get(name);
}

std::string FirstWord(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    const size_t end = value.find_first_of(" \t");
    return std::string(value.substr(0, end));
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = platform::AsciiUpper(c);
    return out;
}

void AppendReplacement(std::string& out) {
    out += "\xEF\xBF\xBD";
}

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when
// there is none (a stray continuation byte, an overlong form, a surrogate,
// a code point past U+10FFFF, the old five- and six-byte forms, a cut tail).
size_t Utf8SequenceAt(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80)
        return 1;
    const size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || length > s.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    }
    const unsigned char d = byte(1);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d >= 0x90))
        return 0;
    return length;
}

// glibc's converters let a few sequences that are not UTF-8 through as they
// were (five-byte forms read as UTF-8, for one), so the result is checked
// once more: a byte that starts no well-formed sequence becomes U+FFFD.
std::string WellFormedUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t length = Utf8SequenceAt(s.substr(i));
        if (length == 0) {
            AppendReplacement(out);
            ++i;
        } else {
            out.append(s.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> IconvNameFor(std::string_view identifier,
                                        std::string_view fallbackIconv) {
    const std::string id = Upper(FirstWord(identifier));
    if (id.empty())
        return std::nullopt;
    // The identifiers of the charset standard whose spelling iconv does not
    // share, and the obsolete ones still met in old mail.
    static const std::map<std::string, std::string> kNames = {
        {"+7_FIDO", "CP866"},      {"+7", "CP866"},           {"LATIN-1", "ISO-8859-1"},
        {"LATIN-2", "ISO-8859-2"}, {"LATIN-5", "ISO-8859-9"}, {"LATIN-9", "ISO-8859-15"},
        {"MAC", "MACINTOSH"},      {"ASCII", "ASCII"},        {"UTF-8", "UTF-8"},
        {"UTF8", "UTF-8"},         {"CP866", "CP866"},        {"CP437", "CP437"},
    };
    if (id == "IBMPC")
        return Upper(fallbackIconv) == "CP866" ? "CP866" : "CP437";
    if (const auto it = kNames.find(id); it != kNames.end())
        return it->second;
    // Anything else that iconv can read is fine as it stands; a name with a
    // slash would ask iconv for options, which a message has no business in.
    // No charset's name has a control byte, a NUL (iconv would read only the
    // name before it) or a byte above ASCII.
    const bool printable = std::all_of(id.begin(), id.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!printable || id.find('/') != std::string::npos || ConverterFrom(id) == kInvalid)
        return std::nullopt;
    return id;
}

CharsetChoice ChooseCharset(const CharsetInputs& in) {
    CharsetChoice choice;
    const std::string user = in.userDefault.empty() ? std::string("CP866") : in.userDefault;
    const std::string userIconv = IconvNameFor(user, "CP866").value_or("CP866");

    // The defaults below the message's own word, first usable one wins.
    struct Candidate {
        const std::string& identifier;
        CharsetSource source;
    };
    const Candidate defaults[] = {{in.areaSetting, CharsetSource::AreaSetting},
                                  {in.areaConfig, CharsetSource::AreaConfig},
                                  {user, CharsetSource::UserDefault}};
    auto fallBack = [&](CharsetChoice& c) {
        for (const Candidate& d : defaults) {
            if (d.identifier.empty())
                continue;
            if (auto name = IconvNameFor(d.identifier, userIconv)) {
                c.iconvName = *name;
                c.identifier = Upper(FirstWord(d.identifier));
                c.source = d.source;
                return;
            }
        }
        c.iconvName = "CP866";  // the user's default itself was unusable
        c.identifier = "CP866";
        c.source = CharsetSource::UserDefault;
    };

    if (!in.override.empty())
        if (auto name = IconvNameFor(in.override, userIconv)) {
            choice.iconvName = *name;
            choice.identifier = Upper(FirstWord(in.override));
            choice.source = CharsetSource::Override;
            return choice;
        }
    if (!FirstWord(in.kludge).empty()) {
        // The area's default decides what IBMPC means here.
        CharsetChoice area;
        fallBack(area);
        if (auto name = IconvNameFor(in.kludge, area.iconvName)) {
            choice.iconvName = *name;
            choice.identifier = Upper(FirstWord(in.kludge));
            choice.source = CharsetSource::Kludge;
            return choice;
        }
        choice.unknown = FirstWord(in.kludge);
    }
    fallBack(choice);
    return choice;
}

std::string DescribeCharset(const CharsetChoice& choice) {
    const char* why = "";
    switch (choice.source) {
        case CharsetSource::Override:
            why = "chosen";
            break;
        case CharsetSource::Kludge:
            why = "CHRS";
            break;
        case CharsetSource::AreaSetting:
        case CharsetSource::AreaConfig:
            why = "area default";
            break;
        case CharsetSource::UserDefault:
            why = "your default";
            break;
    }
    std::string text = choice.identifier + " (" + why + ")";
    if (!choice.unknown.empty())
        text = "unknown charset " + choice.unknown + ", " + text;
    return text;
}

std::string DecodeToUtf8(std::string_view bytes, const std::string& iconvName) {
    iconv_t cd = ConverterFrom(iconvName);
    if (cd == kInvalid)
        cd = ConverterFrom("ISO-8859-1");
    std::string out;
    out.reserve(bytes.size() * 2 + 16);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t r = ::iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ: a byte the charset does not map or an invalid sequence;
        // EINVAL: a sequence cut off by the end. Either way one byte goes.
        AppendReplacement(out);
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return WellFormedUtf8(out);
}

const std::vector<std::string>& ChoosableCharsets() {
    static const std::vector<std::string> kList = {
        "CP866",  "CP437",  "CP850",      "CP852",   "CP1250",  "CP1251", "CP1252",
        "KOI8-R", "KOI8-U", "ISO-8859-5", "LATIN-1", "LATIN-2", "UTF-8",  "ASCII",
    };
    return kList;
}

}  // namespace korvina::letterpad

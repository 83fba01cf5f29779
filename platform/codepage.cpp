/*
 * Converts text between encodings through iconv. The OEM and ANSI wrappers read their encoding
 * names from the environment on each call and pass them to ConvertCodePage, which borrows a cached
 * converter for that pair. Since a converter is reused, its shift state is reset before each text
 * and after each rejected byte.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

namespace korvina::platform {

namespace {

// A variable set to an empty string counts as unset.
std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// One converter per pair of encodings, opened on first use and closed at
// exit; iconv_open is far dearer than a conversion.
class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& [key, cd] : converters_) {
            if (cd != kInvalid)
                ::iconv_close(cd);
        }
    }
    // A failed open is stored as kInvalid too, so an unsupported pair is tried only once. The key
    // is (from, to), while iconv_open takes the target first.
    iconv_t Get(const std::string& from, const std::string& to) {
        const auto key = std::make_pair(from, to);
        auto it = converters_.find(key);
        if (it == converters_.end()) {
            it = converters_.emplace(key, ::iconv_open(to.c_str(), from.c_str())).first;
        }
        return it->second;
    }
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

  private:
    std::map<std::pair<std::string, std::string>, iconv_t> converters_;
};

iconv_t Converter(const std::string& from, const std::string& to) {
    static ConverterCache cache;
    return cache.Get(from, to);
}

}  // namespace

std::string OemCodePage() {
    return EnvOr("KORVINA_OEM_CODEPAGE", "CP866");
}
std::string AnsiCodePage() {
    return EnvOr("KORVINA_ANSI_CODEPAGE", "UTF-8");
}

std::string ConvertCodePage(std::string_view text, const std::string& from, const std::string& to) {
    const iconv_t cd = Converter(from, to);
    if (cd == ConverterCache::kInvalid)
        return std::string(text);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state

    std::string out;
    // A first guess, 56 bytes for 10 of input; E2BIG doubles it.
    out.resize(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t used = 0;
    while (inLeft > 0) {
        // Worked out afresh on each pass, because a resize may move the buffer.
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t r = ::iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1))
            break;
        // iconv has already moved `in` and `inLeft` past what it converted, so the next pass
        // carries on from there.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // EILSEQ or EINVAL: a byte that has no place in the target (or an
            // incomplete sequence at the end). Show it as '?' and go on.
            if (used == out.size())
                out.resize(out.size() * 2);
            out[used++] = '?';
            ++in;
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    out.resize(used);
    return out;
}

std::string OemToAnsi(std::string_view text) {
    return ConvertCodePage(text, OemCodePage(), AnsiCodePage());
}

namespace {
bool IsUtf8(const std::string& codePage) {
    return codePage == "UTF-8" || codePage == "utf-8" || codePage == "UTF8";
}
}  // namespace

std::string AnsiToUtf8(std::string_view text) {
    const std::string ansi = AnsiCodePage();
    // Returned byte for byte, so malformed UTF-8 is not turned into '?' here.
    if (IsUtf8(ansi))
        return std::string(text);
    return ConvertCodePage(text, ansi, "UTF-8");
}

std::string Utf8ToAnsi(std::string_view text) {
    const std::string ansi = AnsiCodePage();
    if (IsUtf8(ansi))
        return std::string(text);
    return ConvertCodePage(text, "UTF-8", ansi);
}

}  // namespace korvina::platform

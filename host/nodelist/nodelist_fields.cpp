#include "host/nodelist/nodelist_fields.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvina::nodelist {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an optionally signed decimal from the front of `text` and moves past
// it. Arithmetic is modulo 2^32, so no length of digits is undefined.
// False when no digit follows the sign. With `underscoreIsSpace` an
// underscore in front of the number is skipped like white space, for a text
// whose underscores stand for spaces.
bool ReadDecimal(std::string_view& text, int32_t& value, bool underscoreIsSpace = false) {
    size_t i = 0;
    while (i < text.size() && (IsSpace(text[i]) || (underscoreIsSpace && text[i] == '_')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits = i;
    uint32_t v = 0;
    while (i < text.size() && IsDigit(text[i])) {
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
        ++i;
    }
    if (i == digits)
        return false;
    if (negative)
        v = 0u - v;
    value = static_cast<int32_t>(v);  // two's complement, as C++20 defines it
    text.remove_prefix(i);
    return true;
}

// A keyword of up to eight letters as one number, its first letter lowest.
constexpr uint64_t Packed(std::string_view word) {
    uint64_t key = 0;
    for (size_t i = 0; i < word.size(); ++i)
        key |= uint64_t{static_cast<uint8_t>(word[i])} << (8 * i);
    return key;
}
}  // namespace

NodelistEntryKind KindOfKeyword(std::string_view keyword) {
    if (keyword.empty())
        return NodelistEntryKind::Node;
    // The longest keyword has six letters; anything longer is none of them.
    if (keyword.size() > 6)
        return NodelistEntryKind::Other;
    uint64_t key = 0;
    for (size_t i = 0; i < keyword.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(keyword[i]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<uint8_t>(c - 'A' + 'a');
        // A NUL would make "zo" and "zo\0" the same number.
        if (c == 0)
            return NodelistEntryKind::Other;
        key |= uint64_t{c} << (8 * i);
    }
    switch (key) {
        case Packed("zone"):
            return NodelistEntryKind::Zone;
        case Packed("region"):
            return NodelistEntryKind::Region;
        case Packed("host"):
            return NodelistEntryKind::Host;
        case Packed("hub"):
            return NodelistEntryKind::Hub;
        case Packed("hold"):
            return NodelistEntryKind::Hold;
        case Packed("pvt"):
            return NodelistEntryKind::Pvt;
        case Packed("boss"):
            return NodelistEntryKind::Boss;
        case Packed("point"):
            return NodelistEntryKind::Point;
        default:
            return NodelistEntryKind::Other;
    }
}

int32_t ParseNumber(std::string_view field) {
    int32_t value = 0;
    return ReadDecimal(field, value) ? value : 0;
}

namespace {

// Where the first `kMax` commas of the line are; their count.
constexpr size_t kMaxCommas = 6;
size_t FindCommas(std::string_view line, size_t (&at)[kMaxCommas]) {
    size_t n = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a weekly nodelist has hundreds of thousands of
    // lines, and this is most of the work of reading one.
    const __m128i comma = _mm_set1_epi8(',');
    for (; i + 16 <= line.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        while (mask != 0) {
            at[n++] = i + static_cast<size_t>(std::countr_zero(mask));
            if (n == kMaxCommas)
                return n;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < line.size(); ++i) {
        if (line[i] == ',') {
            at[n++] = i;
            if (n == kMaxCommas)
                return n;
        }
    }
    return n;
}

}  // namespace

LineFields SplitFields(std::string_view line) {
    LineFields fields;
    size_t comma[kMaxCommas];
    const size_t commas = FindCommas(line, comma);
    const size_t size = line.size();
    fields.kind = KindOfKeyword(line.substr(0, commas > 0 ? comma[0] : size));
    if (commas == 0)
        return fields;
    if (fields.kind == NodelistEntryKind::Boss) {
        fields.texts = line.substr(comma[0] + 1);
        for (size_t& e : fields.end)
            e = fields.texts.size();
        return fields;
    }
    const size_t numberEnd = commas > 1 ? comma[1] : size;
    fields.number = ParseNumber(line.substr(comma[0] + 1, numberEnd - comma[0] - 1));
    const size_t textBegin = commas > 1 ? comma[1] + 1 : size;
    fields.texts = line.substr(textBegin);
    // Texts without a comma of their own end where the line ends; the last
    // one is everything behind the sixth comma, commas and all.
    for (size_t i = 0; i < kTextFields; ++i) {
        fields.end[i] = (i + 2 < commas ? comma[i + 2] : size) - textBegin;
    }
    return fields;
}

void ScanBossAddress(std::string_view text, int32_t& zone, int32_t& net, int32_t& node) {
    // The address is the Boss line's bbs text, in which every underscore is
    // a space; the raw line is scanned here, so underscores count as spaces.
    if (!ReadDecimal(text, zone, true))
        return;
    if (text.empty() || text.front() != ':')
        return;
    text.remove_prefix(1);
    if (!ReadDecimal(text, net, true))
        return;
    if (text.empty() || text.front() != '/')
        return;
    text.remove_prefix(1);
    ReadDecimal(text, node, true);
}

void UnderscoresToSpacesPadded(char* text, size_t size) {
#if defined(__SSE2__)
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i flip = _mm_set1_epi8('_' ^ ' ');
    for (size_t i = 0; i < size; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(text + i);
        const __m128i bytes = _mm_loadu_si128(at);
        const __m128i hit = _mm_cmpeq_epi8(bytes, underscore);
        _mm_storeu_si128(at, _mm_xor_si128(bytes, _mm_and_si128(hit, flip)));
    }
#else
    UnderscoresToSpaces(text, size);
#endif
}

void UnderscoresToSpaces(char* text, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i flip = _mm_set1_epi8('_' ^ ' ');
    for (; i + 16 <= size; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(text + i);
        const __m128i bytes = _mm_loadu_si128(at);
        const __m128i hit = _mm_cmpeq_epi8(bytes, underscore);
        _mm_storeu_si128(at, _mm_xor_si128(bytes, _mm_and_si128(hit, flip)));
    }
#endif
    for (; i < size; ++i) {
        if (text[i] == '_')
            text[i] = ' ';
    }
}

}  // namespace korvina::nodelist

#include "host/nodelist/listing_writer.h"

#include <cstring>
#include <string>

namespace korvina::nodelist {

namespace {

constexpr std::string_view kOpen[kTextFields] = {"   bbs(", ") place(", ") name(", ") phone(",
                                                 ") other("};
constexpr std::string_view kLineEnd = ")\r\n";

char* PutNumber(char* out, unsigned value) {
    // Most address parts have one to four digits.
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return out + 2;
    }
    char digits[8];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// Copies a short text without a call: most fields are a few bytes long, and
// a library call for each of them costs more than the copy.
inline char* Put(char* out, const char* in, size_t n) {
    if (n >= 8 && n <= 16) {
        // Two copies of eight that overlap in the middle.
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0 && n < 4) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    } else if (n > 16) {
        std::memcpy(out, in, n);
    }
    return out + n;
}

inline char* Put(char* out, std::string_view text) {
    return Put(out, text.data(), text.size());
}

}  // namespace

size_t FormatListingLine(char* out, const FtnAddress& address, std::string_view texts,
                         const TextEnds& end, size_t (&textEnd)[kTextFields]) {
    char* const start = out;
    out = PutNumber(out, address.zone);
    *out++ = ':';
    out = PutNumber(out, address.net);
    *out++ = '/';
    out = PutNumber(out, address.node);
    *out++ = '.';
    out = PutNumber(out, address.point);
    // Text i begins behind the comma that ended text i - 1.
    const auto next = [&texts, &end](size_t i) {
        const size_t from = i == 0 ? 0 : (end[i - 1] < texts.size() ? end[i - 1] + 1 : end[i - 1]);
        return std::string_view(texts.data() + from, end[i] - from);
    };
    out = Put(out, kOpen[0]);
    char* const spacedBegin = out;
    out = Put(out, next(0));
    textEnd[0] = static_cast<size_t>(out - start);
    out = Put(out, kOpen[1]);
    out = Put(out, next(1));
    textEnd[1] = static_cast<size_t>(out - start);
    out = Put(out, kOpen[2]);
    out = Put(out, next(2));
    textEnd[2] = static_cast<size_t>(out - start);
    static_assert(kSpacedFields == 3);
    // Only the fixed words between the spaced texts lie in this stretch, and
    // at least 19 more bytes of the line follow, written below.
    UnderscoresToSpacesPadded(spacedBegin, static_cast<size_t>(out - spacedBegin));
    out = Put(out, kOpen[3]);
    out = Put(out, next(3));
    textEnd[3] = static_cast<size_t>(out - start);
    out = Put(out, kOpen[4]);
    out = Put(out, next(4));
    textEnd[4] = static_cast<size_t>(out - start);
    out = Put(out, kLineEnd);
    return static_cast<size_t>(out - start);
}

size_t ListingTextBegin(const FtnAddress& address, const size_t (&textEnd)[kTextFields], size_t i) {
    if (i > 0)
        return textEnd[i - 1] + kOpen[i].size();
    char digits[kListingLineOverhead];
    char* out = PutNumber(digits, address.zone);
    out = PutNumber(out + 1, address.net);
    out = PutNumber(out + 1, address.node);
    out = PutNumber(out + 1, address.point);
    return static_cast<size_t>(out - digits) + kOpen[0].size();
}

bool ListingFile::Open(std::string_view path) {
    // The new listing goes to a file beside the old one and replaces it only
    // once it is whole: a kill or a full disk leaves last week's listing.
    file_.emplace();
    failed_ = !file_->Begin(path);
    return !failed_;
}

void ListingFile::Write(const char* data, size_t size) {
    if (!file_ || failed_ || size == 0)
        return;
    if (!file_->Write(data, size))
        failed_ = true;
}

bool ListingFile::Finish() {
    if (!file_)
        return false;
    if (!failed_ && !file_->Commit())
        failed_ = true;
    file_.reset();  // removes what a failed write left
    return !failed_;
}

}  // namespace korvina::nodelist

#include "host/nodelist/listing_writer.h"

namespace korvina::nodelist {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
constexpr std::string_view kOpen[kTextFields] = {"   bbs(", ") place(", ") name(", ") phone(",
                                                 ") other("};
constexpr std::string_view kLineEnd = ")\r\n";
}  // namespace

ListingWriter::ListingWriter(platform::File& file) : file_(file) {
    buffer_.reserve(kBufferSize);
}

void ListingWriter::Append(std::string_view text) {
    if (buffer_.size() + text.size() <= kBufferSize) {
        buffer_.append(text);
        return;
    }
    Flush();
    if (text.size() >= kBufferSize) {
        // A field longer than the buffer goes straight to the file.
        if (!failed_ && !file_.Write(text.data(), text.size()))
            failed_ = true;
        return;
    }
    buffer_.append(text);
}

void ListingWriter::AppendNumber(unsigned value) {
    char digits[16];
    char* end = digits + sizeof digits;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Append(std::string_view(at, static_cast<size_t>(end - at)));
}

void ListingWriter::WriteLine(const FtnAddress& address,
                              const std::string_view (&texts)[kTextFields]) {
    AppendNumber(address.zone);
    Append(":");
    AppendNumber(address.net);
    Append("/");
    AppendNumber(address.node);
    Append(".");
    AppendNumber(address.point);
    for (size_t i = 0; i < kTextFields; ++i) {
        Append(kOpen[i]);
        Append(texts[i]);
    }
    Append(kLineEnd);
}

bool ListingWriter::Flush() {
    if (!buffer_.empty()) {
        if (!failed_ && !file_.Write(buffer_.data(), buffer_.size()))
            failed_ = true;
        buffer_.clear();
    }
    return !failed_;
}

}  // namespace korvina::nodelist

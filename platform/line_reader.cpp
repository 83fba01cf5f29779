/*
 * Cuts text into lines at line feeds. TakeLine works on a text held whole and returns views into
 * it; LineReader takes chunks, gathers an unfinished line in pending_ and hands finished ones to
 * the sink through Emit. After the last chunk the caller must call Finish, or a last line without
 * a line feed is lost.
 */
#include "platform/line_reader.h"

namespace korvina::platform {

namespace {
constexpr char kCtrlZ = 26;
// A gathered line this long gives its memory back once it has been handled,
// so that one huge line does not keep its buffer for the rest of the file.
constexpr size_t kKeepCapacity = 1 << 20;
}  // namespace

bool TakeLine(std::string_view& rest, TextLine& line) {
    if (rest.empty())
        return false;
    // "ab\r\ncd" gives the text "ab" and the end "\r\n", and leaves "cd" in rest.
    const size_t lf = rest.find('\n');
    const size_t next = lf == std::string_view::npos ? rest.size() : lf + 1;
    size_t textEnd = lf == std::string_view::npos ? rest.size() : lf;
    if (textEnd > 0 && rest[textEnd - 1] == '\r')
        --textEnd;
    line.text = rest.substr(0, textEnd);
    line.end = rest.substr(textEnd, next - textEnd);
    rest.remove_prefix(next);
    return true;
}

void LineReader::Emit(std::string_view line) {
    // Cut here and not in Feed, since the carriage return may arrive a chunk before its line feed:
    // "ab\r" and then "\n" still gives "ab".
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    sink_(line);
}

bool LineReader::Feed(std::string_view chunk) {
    if (ended_)
        return false;
    if (const size_t z = ctrlZEnds_ ? chunk.find(kCtrlZ) : std::string_view::npos;
        z != std::string_view::npos) {
        chunk = chunk.substr(0, z);
        ended_ = true;
    }
    while (!chunk.empty()) {
        const size_t length = chunk.find('\n');
        if (length == std::string_view::npos) {
            pending_.append(chunk);
            break;
        }
        if (pending_.empty()) {
            Emit(chunk.substr(0, length));
        } else {
            pending_.append(chunk.substr(0, length));
            Emit(pending_);
            if (pending_.capacity() > kKeepCapacity) {
                // clear() may keep the large buffer; swapping with an empty string gives it up.
                std::string().swap(pending_);
            } else {
                pending_.clear();
            }
        }
        chunk.remove_prefix(length + 1);
    }
    if (ended_) {
        Finish();
        return false;
    }
    return true;
}

void LineReader::Finish() {
    if (!pending_.empty()) {
        Emit(pending_);
        std::string().swap(pending_);
    }
}

}  // namespace korvina::platform

#include "host/nodelist/line_reader.h"

namespace korvina::nodelist {

namespace {
constexpr char kCtrlZ = 26;
// A gathered line this long gives its memory back once it has been handled,
// so that one huge line does not keep its buffer for the rest of the file.
constexpr size_t kKeepCapacity = 1 << 20;
}  // namespace

void LineReader::Emit(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    sink_(line);
}

bool LineReader::Feed(std::string_view chunk) {
    if (ended_)
        return false;
    if (const size_t z = chunk.find(kCtrlZ); z != std::string_view::npos) {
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

}  // namespace korvina::nodelist

/*
 * Prepares a message body for searching by dropping its control lines, and compares decoded text
 * without regard to case.
 */
#include "plugins/msglist/search.h"

namespace korvina::msglist {

std::string VisibleBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // CR and LF each end a line, so a CR LF pair adds an empty line; text without a final line
        // end still gets '\n'.
        size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        const bool hidden = (!line.empty() && line.front() == '\x01') ||
                            line.substr(0, 8) == "SEEN-BY:" || line.substr(0, 5) == "PATH:";
        if (!hidden) {
            out.append(line);
            out.push_back('\n');
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

bool Contains(const QString& haystack, const QString& needle) {
    return haystack.contains(needle, Qt::CaseInsensitive);
}

}  // namespace korvina::msglist

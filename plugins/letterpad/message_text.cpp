/*
 * Formats addresses for the header lines and rewrites lone carriage returns in place.
 */
#include "plugins/letterpad/message_text.h"

#include <cstdio>

namespace korvina::letterpad {

std::string FormatAddress(const FtnAddress& address) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "  (%u:%u/%u.%u)", unsigned(address.zone),
                  unsigned(address.net), unsigned(address.node), unsigned(address.point));
    return buffer;
}

void TurnLoneCarriageReturnsIntoLineFeeds(std::string& text) {
    // In "\r\r\n" the first CR becomes LF and the second stays, being half of a CR LF pair.
    for (size_t b = text.find('\r'); b != std::string::npos; b = text.find('\r', b + 1)) {
        if (b + 1 < text.size() && text[b + 1] != '\n')
            text[b] = '\n';
    }
}

}  // namespace korvina::letterpad

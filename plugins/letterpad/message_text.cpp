#include "plugins/letterpad/message_text.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/strings.h"

namespace korvina::letterpad {

std::string FormatAddress(const FtnAddress& address) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "  (%u:%u/%u.%u)", unsigned(address.zone),
                  unsigned(address.net), unsigned(address.node), unsigned(address.point));
    return buffer;
}

void TurnLoneCarriageReturnsIntoLineFeeds(std::string& text) {
    for (size_t b = text.find('\r'); b != std::string::npos; b = text.find('\r', b + 1)) {
        if (b + 1 < text.size() && text[b + 1] != '\n')
            text[b] = '\n';
    }
}

std::string FieldForDisplay(const char* field, size_t capacity) {
    return platform::AnsiToUtf8(platform::OemToAnsi(platform::FieldText(field, capacity)));
}

std::string TextForDisplay(const char* text) {
    std::string ansi = platform::OemToAnsi(text ? std::string_view(text) : std::string_view());
    TurnLoneCarriageReturnsIntoLineFeeds(ansi);
    return platform::AnsiToUtf8(ansi);
}

}  // namespace korvina::letterpad

// What a search looks for, and whether a message has it.
//
// Names, subject and text are compared in the message's own charset,
// decoded, with case ignored the Unicode way, so "привет" finds "ПРИВЕТ" in
// a CP866 message and in a KOI8-R one alike. Kludge, SEEN-BY and PATH lines
// are not part of the text searched.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace korvina::msglist {

enum SearchField : unsigned {
    kSearchFrom = 1,
    kSearchTo = 2,
    kSearchSubject = 4,
    kSearchBody = 8,
    kSearchAll = 15,
};

struct SearchQuery {
    QString text;
    unsigned fields = kSearchAll;
    bool everyArea = false;
};

// The body's bytes without kludge, SEEN-BY and PATH lines.
std::string VisibleBody(std::string_view text);

bool Contains(const QString& haystack, const QString& needle);

}  // namespace korvina::msglist

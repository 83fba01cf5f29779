// Word wrapping of one view line, the way the message view lays it out.
//
// A line is broken between words, or after its indent, where the next word
// would pass the right edge, and the spaces at a break are swallowed. A word wider than the whole
// width is not split: it gets a row of its own and is cut at the right edge.
// Tabs are not expanded and nothing is treated as a mnemonic prefix.
#pragma once

#include <QStringView>
#include <functional>
#include <vector>

namespace korvina::letterpad {

struct WrappedRow {
    qsizetype start = 0;    // first character of the row
    qsizetype visible = 0;  // characters drawn from start: those that begin left of the edge
};

// The advance width in pixels of one character.
using CharAdvance = std::function<int(char16_t)>;

// Appends the rows of `text` wrapped at `width` pixels to `rows` and returns
// how many it appended: at least one, also for an empty text, which takes the
// height of one row as the view draws it. Linear in the length of the text.
qsizetype WrapWords(QStringView text, int width, const CharAdvance& advance,
                    std::vector<WrappedRow>& rows);

}  // namespace korvina::letterpad

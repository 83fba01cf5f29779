#include "plugins/letterpad/word_wrap.h"

namespace korvina::letterpad {

namespace {

// The number of characters of text[from, to) that begin left of `width`
// pixels, given that the row starts at pixel 0 with text[from].
qsizetype VisibleCount(QStringView text, qsizetype from, qsizetype to, int width,
                       const CharAdvance& advance) {
    qsizetype n = 0;
    long long x = 0;
    for (qsizetype i = from; i < to && x < width; ++i, ++n)
        x += advance(text[i].unicode());
    return n;
}

}  // namespace

qsizetype WrapWords(QStringView text, int width, const CharAdvance& advance,
                    std::vector<WrappedRow>& rows) {
    const qsizetype n = text.size();
    const size_t before = rows.size();
    if (n == 0) {
        rows.push_back({0, 0});
        return 1;
    }

    qsizetype i = 0;
    bool firstRow = true;
    while (i < n) {
        // Spaces at a break are swallowed; the first row keeps its indent.
        if (!firstRow) {
            while (i < n && text[i] == u' ')
                ++i;
            if (i == n)
                break;
        }
        firstRow = false;

        const qsizetype rowStart = i;
        qsizetype rowEnd = i;  // end of the last word placed on the row
        long long x = 0;       // pixel width of text[rowStart, rowEnd)
        bool placed = false;   // whether a word is on the row yet
        while (i < n) {
            long long gap = 0;
            qsizetype j = i;
            while (j < n && text[j] == u' ')
                gap += advance(text[j++].unicode());
            long long word = 0;
            qsizetype k = j;
            while (k < n && text[k] != u' ')
                word += advance(text[k++].unicode());
            if (placed && x + gap + word > width)
                break;
            // An indent is a break point too: a word that the indent pushes
            // past the edge starts the next row rather than vanishing there.
            if (!placed && gap > 0 && k > j && gap + word > width) {
                rowEnd = j;
                i = j;
                break;
            }
            x += gap + word;
            rowEnd = k;
            i = k;
            placed = true;
        }
        rows.push_back({rowStart, VisibleCount(text, rowStart, rowEnd, width, advance)});
    }
    return static_cast<qsizetype>(rows.size() - before);
}

}  // namespace korvina::letterpad

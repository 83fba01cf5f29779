// The message view as a widget: wrapping, scroll sizes and painting.
#include "plugins/letterpad/fido_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>

#include "platform/qt/ui.h"
#include "platform/vkeys.h"
#include "plugins/letterpad/word_wrap.h"

namespace korvina::letterpad {
namespace {

// Wrapping with every character 10 pixels wide, so that the expected rows
// can be worked out by hand.
struct WrapCase {
    // Also becomes the name of the generated test, so it must be unique and made of letters and
    // digits.
    const char* name;
    QString text;
    int width;
    QStringList rows;  // what each row draws
};

// googletest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

class WrapWordsTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapWordsTest, BreaksBetweenWordsAndCutsWideWords) {
    const WrapCase& c = GetParam();
    std::vector<WrappedRow> rows;
    // The measuring function is handed in, so wrapping can be tested without a font or a widget.
    const qsizetype added = WrapWords(
        c.text, c.width, [](char16_t) { return 10; }, rows);
    // A row is a start and a count of drawn characters within the text. Spaces swallowed at a
    // break belong to no row's count, so they are missing from the slices.
    QStringList drawn;
    for (const WrappedRow& row : rows)
        drawn << c.text.mid(row.start, row.visible);
    EXPECT_EQ(added, qsizetype(rows.size()));
    EXPECT_EQ(drawn, c.rows) << drawn.join(u'|').toStdString();
}

// With 10 pixels a character, "aaa bbb" takes 70 and fits in 75, while " ccc" would bring it to
// 110 and moves down. A wide word at width 45 keeps five characters: the fifth starts at 40,
// inside the edge, and is drawn although it ends at 50. At width 0 no character starts inside, so
// each word still takes a row but draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Examples, WrapWordsTest,
    ::testing::Values(
        WrapCase{"Fits", "aaa bbb", 70, {"aaa bbb"}},
        WrapCase{"BreaksBeforeWordThatPassesTheEdge", "aaa bbb ccc", 75, {"aaa bbb", "ccc"}},
        WrapCase{"WideWordIsCutNotSplit", "xxxxxxxxxx", 45, {"xxxxx"}},
        WrapCase{"WideWordGetsItsOwnRow", "ab xxxxxxxxxx cd", 45, {"ab", "xxxxx", "cd"}},
        WrapCase{"IndentKeptOnFirstRow", "   ab cd", 50, {"   ab", "cd"}},
        // An indent is a break like any other: the word behind it moves down
        // instead of vanishing past the edge.
        WrapCase{"WordPastTheIndentMovesDown", "      ab", 50, {"     ", "ab"}},
        WrapCase{"WideWordBehindAnIndentGetsItsOwnRow", "  xxxxxxxxxx", 45, {"  ", "xxxxx"}},
        WrapCase{"SpacesAtBreakSwallowed", "ab    cd", 30, {"ab", "cd"}},
        WrapCase{"TrailingSpacesMakeNoRow", "ab      ", 30, {"ab"}},
        WrapCase{"EmptyTextTakesOneRow", "", 100, {""}},
        WrapCase{"SpacesOnly", "    ", 100, {"    "}},
        WrapCase{"ZeroWidthOneWordPerRow", "a b", 0, {"", ""}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// The whole word takes one row and only 800 / 8 = 100 characters of it are drawn; the rest must
// not produce further rows.
TEST(WrapWordsLarge, HundredThousandCharactersWithoutSpace) {
    const QString word(100'000, u'x');
    std::vector<WrappedRow> rows;
    EXPECT_EQ(WrapWords(
                  word, 800, [](char16_t) { return 8; }, rows),
              1);
    EXPECT_EQ(rows[0].visible, 100);
}

// A shown view of a fixed size, prepared as the panel prepares it.
class FidoViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view_ = std::make_unique<CFidoView>();
        view_->PrepareView();
        view_->resize(400, 300);
        view_->show();
        // Sizes are read from the viewport, so the window has to be on screen first. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    }

    QScrollBar* Bar() const { return view_->verticalScrollBar(); }
    // Expected heights are multiples of the view's own row height, which keeps the tests
    // independent of the font installed.
    int H() const { return view_->LineHeight(); }
    int ClientHeight() const { return view_->viewport()->height(); }

    // Every line ends in \n, and that last \n adds no empty row: Lines(100) is 100 rows.
    static std::string Lines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "line " + std::to_string(i) + "\n";
        return text;
    }

    std::unique_ptr<CFidoView> view_;
};

TEST_F(FidoViewTest, WrapsAtTheClientWidth) {
    EXPECT_EQ(view_->WrapWidth(), view_->viewport()->width());
    EXPECT_GT(H(), 0);
}

TEST_F(FidoViewTest, ScrollStepsAreOneRowAndOnePageLessOneRow) {
    view_->SetText(Lines(100));
    EXPECT_EQ(view_->TotalHeight(), 100 * H());
    EXPECT_EQ(Bar()->singleStep(), H());
    EXPECT_EQ(Bar()->pageStep(), ClientHeight() - H());
    // At the maximum the last row touches the bottom edge, with no empty space scrolled in below
    // it.
    EXPECT_EQ(Bar()->maximum(), 100 * H() - ClientHeight());

    // The steps build on each other, so each expected value is the position after all steps so
    // far. One row down gives H, a page of ClientHeight - H more gives ClientHeight, one row up
    // takes H off again, and a page up returns to 0.
    struct {
        int key;
        int expected;
    } steps[] = {
        {platform::VK_DOWN, H()},
        {platform::VK_NEXT, H() + ClientHeight() - H()},
        {platform::VK_UP, ClientHeight() - H()},
        {platform::VK_PRIOR, 0},
        {platform::VK_PRIOR, 0},  // already at the top
        {platform::VK_HOME, 0},   // not a key of the view
        {'V', 0},
    };
    for (const auto& step : steps) {
        view_->ScrollByKey(step.key);
        EXPECT_EQ(Bar()->value(), step.expected) << "key " << step.key;
    }
    // Far more pages than the text has, to show that the position stops at the maximum.
    for (int i = 0; i < 200; ++i)
        view_->ScrollByKey(platform::VK_NEXT);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
}

TEST_F(FidoViewTest, TakesNoKeysItself) {
    view_->SetText(Lines(100));
    view_->setFocus();
    // Keys go to the view and to its viewport, as either could hold the focus. Scrolling happens
    // only through ScrollByKey, so the bar must not move.
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_End, Qt::Key_Space}) {
        QTest::keyClick(view_.get(), key);
        QTest::keyClick(view_->viewport(), key);
    }
    EXPECT_EQ(Bar()->value(), 0);
}

TEST_F(FidoViewTest, EveryRebuildGoesBackToTheTop) {
    // The kludge is hidden at first, so the text has 100 rows now and 101 once kludges are shown.
    view_->SetText(Lines(100) + "\x01MSGID: 1\n");
    view_->ScrollByKey(platform::VK_NEXT);
    // Without a real scroll beforehand, finding 0 after the rebuild would prove nothing.
    ASSERT_GT(Bar()->value(), 0);
    view_->ToggleKludges();
    EXPECT_TRUE(view_->ShowKludges());
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(view_->TotalHeight(), 101 * H());

    view_->ScrollByKey(platform::VK_NEXT);
    view_->SetText(Lines(100));
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_TRUE(view_->ShowKludges()) << "the choice lasts from message to message";
}

// A line end closes a line and does not open another, so "a\r\n" is one row, while a last line
// without an end still counts. An empty text has no lines and so no height, unlike an empty line,
// which takes one row. Hidden kludges take no space.
TEST_F(FidoViewTest, HeightsOfEmptyTextEmptyLinesAndHiddenKludges) {
    struct {
        const char* text;
        int rows;
    } cases[] = {
        {"a\n\nb", 3},
        {"", 0},
        {"\x01"
         "A\n\x01"
         "B\n",
         0},
        {"\n\n\n", 3},
        {"a\r\n", 1},
    };
    for (const auto& c : cases) {
        view_->SetText(c.text);
        EXPECT_EQ(view_->TotalHeight(), c.rows * H()) << c.text;
        // The maximum is 0, not negative, when the text is lower than the window.
        EXPECT_EQ(Bar()->maximum(), std::max(0, c.rows * H() - ClientHeight())) << c.text;
    }
}

TEST_F(FidoViewTest, WordWiderThanTheWindowIsCutAtTheEdge) {
    view_->SetText("short " + std::string(100'000, 'x'));
    const QStringList rows = view_->RowTexts();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "short");
    // Only what reaches the edge is drawn, and the word takes one row.
    const int charWidth = QFontMetrics(platform::FixedSysFont()).horizontalAdvance(u'x');
    // Division rounded up, as a character that is partly in sight is drawn too: with characters 8
    // pixels wide, a width of 400 gives 50 and 401 gives 51.
    EXPECT_EQ(rows[1].size(), (view_->WrapWidth() + charWidth - 1) / charWidth);
    EXPECT_EQ(view_->TotalHeight(), 2 * H());
}

TEST_F(FidoViewTest, TabsTakeOneCellAndAreNotExpanded) {
    view_->SetText("a\tb");
    EXPECT_EQ(view_->LineTexts(), QStringList{"a\tb"});
    const int charWidth = QFontMetrics(platform::FixedSysFont()).horizontalAdvance(u'x');
    // The b stands in the third cell, not a tab stop away.
    const QImage image = view_->viewport()->grab().toImage();
    // Stays -1 if nothing is drawn, so an empty picture fails the check below.
    int rightmost = -1;
    const QRgb navy = platform::FromColorRef(kBackgroundColour).rgb();
    for (int y = 0; y < H(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Anything that is not exactly the background counts as ink, including the softened
            // edges of a letter.
            if (image.pixel(x, y) != navy)
                rightmost = std::max(rightmost, x);
        }
    }
    // The a and the tab fill the first two cells, so the b lies between 2 and 3 character widths;
    // the 2 extra pixels allow for a glyph that reaches slightly over its cell.
    EXPECT_GE(rightmost, 2 * charWidth);
    EXPECT_LT(rightmost, 3 * charWidth + 2);
}

TEST_F(FidoViewTest, ResizeRewrapsAtTheNewWidth) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word ";
    view_->SetText(text);
    const int narrowRows = view_->TotalHeight() / H();
    view_->resize(1200, 300);
    // Lets pending layout and resize events run before the new row count is read.
    QApplication::processEvents();
    const int wideRows = view_->TotalHeight() / H();
    EXPECT_GT(narrowRows, wideRows);
    EXPECT_EQ(view_->WrapWidth(), view_->viewport()->width());
    EXPECT_EQ(Bar()->pageStep(), ClientHeight() - H());
}

// Whether `image` holds a pixel of exactly `ref` inside rows [top, bottom).
bool HasColour(const QImage& image, uint32_t ref, int top, int bottom) {
    // Only an exact match counts. Smoothed edge pixels are blends, so it is the solid part of a
    // glyph that is found.
    const QRgb want = platform::FromColorRef(ref).rgb();
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == want)
                return true;
        }
    }
    return false;
}

TEST_F(FidoViewTest, AShownKludgeIsMarkedWithAnAtAndNeverDrawsItsControlByte) {
    // Only a \x01 at the start of a line makes a kludge. The one inside the first line leaves it
    // ordinary text, shown even while kludges are hidden.
    view_->SetText(
        "Text \x01 inside\n\x01MSGID: 2:5020/1 1\n\x01"
        "CHRS: CP866 2\n");
    EXPECT_EQ(view_->RowTexts(), QStringList{QString::fromUtf8("Text \x01 inside")});
    view_->ToggleKludges();
    EXPECT_EQ(view_->RowTexts(), (QStringList{QString::fromUtf8("Text \x01 inside"),
                                              "@MSGID: 2:5020/1 1", "@CHRS: CP866 2"}));
    // The line model keeps the text as it is.
    EXPECT_EQ(view_->LineTexts()[1], "\x01MSGID: 2:5020/1 1");
}

TEST_F(FidoViewTest, PaintsEachClassInItsColourOnNavy) {
    view_->SetText("Hello there\n MB> quoted words\n\x01MSGID: 1\n--- tear\n * Origin: here\n");
    // Needed for the row numbers below: without the kludge row the tear line would move up from
    // row 3 to row 2.
    view_->ToggleKludges();
    const QImage image = view_->viewport()->grab().toImage();
    const int h = H();
    // A pixel near the bottom right corner, away from the five short rows, shows that the empty
    // area is filled as well.
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2),
              platform::FromColorRef(kBackgroundColour).rgb());
    EXPECT_TRUE(HasColour(image, kNormalColour, 0, h));
    EXPECT_FALSE(HasColour(image, kQuoteColour, 0, h));
    EXPECT_TRUE(HasColour(image, kQuoteColour, h, 2 * h));
    EXPECT_TRUE(HasColour(image, kKludgeColour, 2 * h, 3 * h));
    // Rows 3 and 4 together, the tear line and the origin line, which share this colour.
    EXPECT_TRUE(HasColour(image, kTearlineColour, 3 * h, 5 * h));
    EXPECT_FALSE(HasColour(image, kNormalColour, 3 * h, 5 * h));
    EXPECT_FALSE(HasColour(image, kNormalColour, 5 * h, image.height()));
}

TEST_F(FidoViewTest, PaintDrawsOnlyTheRowsInSight) {
    view_->SetText(Lines(20'000));
    // The 2 allows for a row cut at the top and another cut at the bottom: 300 pixels with rows of
    // 16 hold 18 whole rows, so at most 20 may be drawn out of 20000.
    const int inSight = ClientHeight() / H() + 2;
    EXPECT_GT(view_->PaintedRows(), 0) << "SetText paints at once";
    EXPECT_LE(view_->PaintedRows(), inSight);
    view_->ScrollByKey(platform::VK_NEXT);
    // repaint draws at once, where update would wait for the event loop and leave the count of the
    // earlier paint.
    view_->viewport()->repaint();
    EXPECT_GT(view_->PaintedRows(), 0);
    EXPECT_LE(view_->PaintedRows(), inSight);

    // The rows drawn after a page down are the ones at the new position.
    const QImage image = view_->viewport()->grab().toImage();
    // Ink in the top row shows that the text was drawn relative to the scroll position and not at
    // its place in the whole text.
    EXPECT_TRUE(HasColour(image, kNormalColour, 0, H()));
    EXPECT_EQ(Bar()->value(), ClientHeight() - H());
}

}  // namespace
}  // namespace korvina::letterpad

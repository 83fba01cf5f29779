// CFidoView: the scrolling, read-only window that shows a message text.
//
// The view splits the text into coloured lines (view_lines.h), wraps them at
// the window width and paints them in one fixed-pitch font on navy. It takes
// no keys itself; the panel forwards its keys to ScrollByKey.
//
// Scrolling: one line step is one text row, one page step the window height
// less one row, and every rebuild goes back to the top. The wrapped rows are
// kept for the current width, so a paint draws only the rows in sight and
// costs the same for a long message as for a short one.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/letterpad/config_dialog.h"
#include "plugins/letterpad/view_lines.h"
#include "plugins/letterpad/word_wrap.h"

namespace korvina::letterpad {

class CFidoView : public QAbstractScrollArea {
    Q_OBJECT
    // Read-only views of the state, for tests and tools that hold the view
    // only as a QObject (another copy of this class lives in the plug-in).
    Q_PROPERTY(QStringList lineTexts READ LineTexts)
    Q_PROPERTY(QVariantList lineColours READ LineColours)
    Q_PROPERTY(QStringList rowTexts READ RowTexts)
    Q_PROPERTY(bool showKludges READ ShowKludges)
    Q_PROPERTY(int wrapWidth READ WrapWidth)
    Q_PROPERTY(int lineHeight READ LineHeight)
    Q_PROPERTY(int totalHeight READ TotalHeight)
    Q_PROPERTY(int paintedRows READ PaintedRows)
    // The font and the colour each kind of line is drawn in: normal, quoted,
    // kludge, tearline and origin.
    Q_PROPERTY(QVariantList kindFonts READ KindFonts)
    Q_PROPERTY(QVariantList kindColours READ KindColours)

  public:
    explicit CFidoView(QWidget* parent = nullptr);
    ~CFidoView() override;

    // Adds the scroll bar and the sunken edge, picks the font and hides the
    // kludge lines. Called once after creation.
    void PrepareView();

    // The user's fonts and colours for the kinds of line; they take effect
    // at once. Rows keep one height, that of the tallest font.
    void SetFormats(const TextFormats& formats);
    // The view's own font, which a format without a face stands for.
    const QFont& FontInUse() const { return font_; }

    // `text` is UTF-8; lines end with LF (a CR is dropped wherever it stands).
    // Rebuilds the lines, goes back to the top and repaints at once.
    void SetText(std::string_view text);
    void ToggleKludges();
    // Page Up, Page Down, Up and Down scroll, Home and End go to the top and
    // the bottom of the text; every other key does nothing.
    void ScrollByKey(int virtualKey);
    // Whether the last row of the text is in sight (also for a text that fits).
    bool AtBottom() const;

    const std::vector<ViewLine>& Lines() const { return lines_; }
    bool ShowKludges() const { return showKludges_; }
    int WrapWidth() const { return wrapWidth_; }
    int LineHeight() const { return lineHeight_; }
    int TotalHeight() const;
    int PaintedRows() const { return paintedRows_; }
    QStringList LineTexts() const;
    QVariantList LineColours() const;
    QStringList RowTexts() const;
    QVariantList KindFonts() const;
    QVariantList KindColours() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keys reach the view through the host and the panel only; the scroll
    // area's own key handling would scroll a second time for each key.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Rebuild();
    void Relayout() const;
    void UpdateScrollSizes();
    void UpdateRowMetrics();

    // How one kind of line is drawn.
    struct KindStyle {
        QFont font;
        QFontMetrics metrics{QFont()};
        uint32_t colour = 0;
        mutable std::vector<int> advances;  // by UTF-16 unit, -1 until measured
        int AdvanceOf(char16_t c) const;
    };
    static constexpr size_t kKinds = 4;
    // The kind of a line, from the colour the line model gave it.
    static size_t KindOf(uint32_t lineColour);

    std::vector<ViewLine> lines_;
    std::string text_;
    QFont font_;
    int wrapWidth_ = 0;
    int clientHeight_ = 0;
    bool showKludges_ = false;

    // What a paint needs, kept until the lines, the width or the font change.
    std::vector<QString> display_;  // each line's text as drawn
    mutable std::vector<WrappedRow> rows_;
    mutable std::vector<int> rowLine_;  // the line each row belongs to
    mutable bool layoutValid_ = false;
    std::array<KindStyle, kKinds> kinds_;
    TextFormats formats_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    int paintedRows_ = 0;
};

}  // namespace korvina::letterpad

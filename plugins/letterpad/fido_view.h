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
#include <string>
#include <string_view>
#include <vector>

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

  public:
    explicit CFidoView(QWidget* parent = nullptr);
    ~CFidoView() override;

    // Adds the scroll bar and the sunken edge, picks the font and hides the
    // kludge lines. Called once after creation.
    void PrepareView();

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
    int AdvanceOf(char16_t c) const;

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
    QFontMetrics metrics_;
    mutable std::vector<int> advances_;  // by UTF-16 unit, -1 until measured
    int lineHeight_ = 0;
    int ascent_ = 0;
    int paintedRows_ = 0;
};

}  // namespace korvina::letterpad

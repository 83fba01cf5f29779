/*
 * Turns a message text into coloured lines, wraps them into rows and paints the rows in sight.
 * Rebuild makes the lines and their drawable copies, Relayout wraps those into rows, and
 * paintEvent draws from the rows. Wrapping is lazy: whatever changes the text, width or fonts
 * clears layoutValid_, and the next reader of the rows lays them out again. UpdateScrollSizes is
 * such a reader, so the flag has to be cleared before it is called.
 */
#include "plugins/letterpad/fido_view.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/qt/ui.h"
#include "platform/vkeys.h"

namespace korvina::letterpad {

CFidoView::CFidoView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("fidoView"));
    // The view paints every pixel of its window itself, navy first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, platform::FromColorRef(kBackgroundColour));
    viewport()->setPalette(palette);
    // Lines are wrapped to the window width, so there is nothing to scroll to sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame);
}

CFidoView::~CFidoView() = default;

// The order matters: the row metrics derive from font_, and the scroll steps derive from the row
// metrics.
void CFidoView::PrepareView() {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    font_ = platform::FixedSysFont();
    UpdateRowMetrics();
    showKludges_ = false;
    layoutValid_ = false;
    UpdateScrollSizes();
}

void CFidoView::SetText(std::string_view text) {
    // The view keeps its own copy, so ToggleKludges can rebuild the lines later without asking the
    // caller for the text.
    text_.assign(text);
    Rebuild();
}

void CFidoView::ToggleKludges() {
    showKludges_ = !showKludges_;
    Rebuild();
}

// Goes through the scroll bar's own actions, which use the steps set in UpdateScrollSizes and stop
// at the ends of the range.
void CFidoView::ScrollByKey(int virtualKey) {
    QScrollBar* bar = verticalScrollBar();
    switch (virtualKey) {
        case platform::VK_PRIOR:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case platform::VK_NEXT:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case platform::VK_UP:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case platform::VK_DOWN:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case platform::VK_HOME:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case platform::VK_END:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            break;
    }
}

bool CFidoView::AtBottom() const {
    const QScrollBar* bar = verticalScrollBar();
    // A text that fits has a range of 0 to 0, so this is true for it at once.
    return bar->value() >= bar->maximum();
}

void CFidoView::Rebuild() {
    lines_ = BuildViewLines(text_, showKludges_);
    display_.clear();
    display_.reserve(lines_.size());
    // display_ gets one entry per line, so the same index serves lines_ and display_. The
    // replacements below swap one character for one and leave the length alone.
    for (const ViewLine& line : lines_) {
        QString shown = QString::fromUtf8(line.text.data(), qsizetype(line.text.size()));
        // Tabs are not expanded: a tab takes one cell, like any other control
        // character, instead of jumping to the toolkit's tab stops.
        shown.replace(u'\t', u' ');
        // A shown kludge line's 0x01 would be drawn as a missing-glyph box;
        // it is drawn as '@', as FidoNet readers show kludges.
        if (line.colour == kKludgeColour && shown.startsWith(QChar(u'\x01')))
            shown[0] = u'@';
        display_.push_back(std::move(shown));
    }
    layoutValid_ = false;
    UpdateScrollSizes();
    verticalScrollBar()->setValue(0);
    // Paints before returning, unlike update(), which would only queue a paint.
    viewport()->repaint();
}

// Const because the getters and TotalHeight call it on demand; it writes only the mutable row
// cache.
void CFidoView::Relayout() const {
    rows_.clear();
    rowLine_.clear();
    for (size_t i = 0; i < display_.size(); ++i) {
        const KindStyle& style = kinds_[KindOf(lines_[i].colour)];
        const CharAdvance advance = [&style](char16_t c) { return style.AdvanceOf(c); };
        // WrapWords appends to rows_ and returns how many rows it added. A line wrapped into three
        // rows puts its index into rowLine_ three times, keeping the two vectors in step.
        const qsizetype added = WrapWords(display_[i], wrapWidth_, advance, rows_);
        rowLine_.insert(rowLine_.end(), size_t(added), int(i));
    }
    layoutValid_ = true;
}

// Measures each UTF-16 unit once per font and remembers it. The 65,536-entry table is created on
// first use, so a kind that never occurs costs nothing.
int CFidoView::KindStyle::AdvanceOf(char16_t c) const {
    if (advances.empty())
        advances.assign(0x10000, -1);
    int& slot = advances[c];
    // A negative width is raised to 0, since a stored negative would count as not yet measured.
    if (slot < 0)
        slot = std::max(0, metrics.horizontalAdvance(QChar(c)));
    return slot;
}

// Takes the colour given by the line model, never the user's chosen one, so recolouring a kind
// does not change which lines belong to it. The results index kinds_, in the order
// UpdateRowMetrics fills it.
size_t CFidoView::KindOf(uint32_t lineColour) {
    switch (lineColour) {
        case kQuoteColour:
            return 1;
        case kKludgeColour:
            return 2;
        case kTearlineColour:
            return 3;
        default:
            return 0;
    }
}

// Unlike Rebuild, this does not return to the top; the scroll position moves only if the new range
// no longer reaches it.
void CFidoView::SetFormats(const TextFormats& formats) {
    formats_ = formats;
    UpdateRowMetrics();
    layoutValid_ = false;
    UpdateScrollSizes();
    viewport()->update();
}

// Rows share the largest height and the largest ascent of the four fonts. With heights 16 and 20
// and ascents 13 and 16, rows are 20 high with their baseline 16 down, whatever the kind.
void CFidoView::UpdateRowMetrics() {
    const CharFormat* formats[kKinds] = {&formats_.normal, &formats_.quoted, &formats_.system,
                                         &formats_.origin};
    const uint32_t own[kKinds] = {kNormalColour, kQuoteColour, kKludgeColour, kTearlineColour};
    lineHeight_ = 0;
    ascent_ = 0;
    for (size_t k = 0; k < kKinds; ++k) {
        KindStyle& style = kinds_[k];
        style.font = FontOf(*formats[k], font_);
        style.metrics = QFontMetrics(style.font);
        style.colour = formats[k]->colour != 0 ? formats[k]->colour : own[k];
        // The cached widths belong to the previous font and would wrap lines in the wrong places.
        style.advances.clear();
        lineHeight_ = std::max(lineHeight_, style.metrics.height());
        ascent_ = std::max(ascent_, style.metrics.ascent());
    }
}

int CFidoView::TotalHeight() const {
    if (!layoutValid_)
        Relayout();
    // A scroll range is an int; a message of more rows than it can hold
    // scrolls as far as it reaches rather than wrapping round.
    const int64_t height = int64_t(rows_.size()) * lineHeight_;
    // For example, 200,000,000 rows of 16 pixels make 3,200,000,000, which is cut to
    // 2,147,483,647.
    return int(std::min<int64_t>(height, std::numeric_limits<int>::max()));
}

// With 100 rows of 16 pixels in a window 400 high, the page step is 384 and the range 0 to 1200.
// The lower bounds of 0 cover a window shorter than one row and a text shorter than the window.
void CFidoView::UpdateScrollSizes() {
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(lineHeight_);
    bar->setPageStep(std::max(0, clientHeight_ - lineHeight_));
    bar->setRange(0, std::max(0, TotalHeight() - clientHeight_));
}

void CFidoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only a new width changes the wrapping; a change of height keeps the rows and just adjusts
    // the scroll range.
    if (event->size().width() != wrapWidth_)
        layoutValid_ = false;
    wrapWidth_ = event->size().width();
    clientHeight_ = event->size().height();
    UpdateScrollSizes();
}

void CFidoView::keyPressEvent(QKeyEvent* event) {
    // An ignored key event passes on to the parent widget.
    event->ignore();
}

void CFidoView::paintEvent(QPaintEvent* event) {
    if (!layoutValid_)
        Relayout();
    QPainter painter(viewport());
    const QColor navy = platform::FromColorRef(kBackgroundColour);
    // Comes before the early return, because an empty text must still cover its window: the
    // viewport is marked opaque and Qt does not clear it.
    painter.fillRect(event->rect(), navy);
    paintedRows_ = 0;
    if (lineHeight_ <= 0 || rows_.empty())
        return;

    painter.setBackground(navy);
    painter.setBackgroundMode(Qt::OpaqueMode);
    // Only the rows that meet the damaged area are drawn.
    const long long top = verticalScrollBar()->value();
    // Scrolled to 40 with rows of 16 and damage from 0 to 399, this gives rows 2 to 27; row 2
    // starts 8 pixels above the window and is partly cut off.
    const long long first = std::max(0LL, (top + event->rect().top()) / lineHeight_);
    const long long last = std::min<long long>(qsizetype(rows_.size()) - 1,
                                               (top + event->rect().bottom()) / lineHeight_);
    for (long long r = first; r <= last; ++r) {
        const WrappedRow& row = rows_[size_t(r)];
        const int line = rowLine_[size_t(r)];
        const KindStyle& style = kinds_[KindOf(lines_[size_t(line)].colour)];
        painter.setFont(style.font);
        painter.setPen(platform::FromColorRef(style.colour));
        // drawText takes the baseline, hence the ascent. The product is formed in 64 bits and
        // becomes an int only after the scroll offset is taken off.
        const int y = int(r * lineHeight_ - top) + ascent_;
        painter.drawText(QPoint(0, y), display_[size_t(line)].mid(row.start, row.visible));
        ++paintedRows_;
    }
}

// Gives the lines as the line model holds them, with tabs and 0x01 intact; RowTexts gives them as
// drawn.
QStringList CFidoView::LineTexts() const {
    QStringList texts;
    for (const ViewLine& line : lines_)
        texts << QString::fromStdString(line.text);
    return texts;
}

// These are the line model's colours, which identify the kind; the colours actually painted are in
// KindColours.
QVariantList CFidoView::LineColours() const {
    QVariantList colours;
    for (const ViewLine& line : lines_)
        colours << QVariant::fromValue(uint(line.colour));
    return colours;
}

QVariantList CFidoView::KindFonts() const {
    QVariantList fonts;
    for (const KindStyle& style : kinds_)
        fonts << style.font;
    return fonts;
}

QVariantList CFidoView::KindColours() const {
    QVariantList colours;
    for (const KindStyle& style : kinds_)
        colours << QVariant::fromValue(uint(style.colour));
    return colours;
}

// Cuts the rows out exactly as paintEvent does, but for the whole text, laying it out first if
// needed.
QStringList CFidoView::RowTexts() const {
    if (!layoutValid_)
        Relayout();
    QStringList texts;
    for (size_t r = 0; r < rows_.size(); ++r) {
        texts << display_[size_t(rowLine_[r])].mid(rows_[r].start, rows_[r].visible);
    }
    return texts;
}

}  // namespace korvina::letterpad

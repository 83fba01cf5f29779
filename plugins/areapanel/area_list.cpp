#include "plugins/areapanel/area_list.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dir_names.h"
#include "platform/qt/ui.h"
#include "platform/strings.h"

namespace korvina::areapanel {

namespace {

constexpr int kEchoColumn = 0;
constexpr int kTotalColumn = 1;
constexpr int kUnreadColumn = 2;
constexpr int kNameRole = Qt::UserRole;
constexpr int kPassthroughRole = Qt::UserRole + 1;

// Counting rows: so many at once however long they take, then slices of
// about this many milliseconds between the window's events.
constexpr int kRowsCountedAtOnce = 64;
constexpr qint64 kCountSliceMs = 30;
// How often the counts of a list in sight are asked again: every so many
// milliseconds, and never more than one part of the time in this many.
constexpr int kRecountMs = 15000;
constexpr qint64 kRecountIdleFactor = 20;

// The two count columns keep a fixed 200 pixels; the name takes the rest.
constexpr int kCountColumnsWidth = 200;

constexpr uint32_t kNavy = platform::Rgb(0, 0, 128);
constexpr uint32_t kCyan = platform::Rgb(0, 255, 255);

// Underlines the row under the mouse, so that the row a double click would
// enter stands out.
class HotRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver)
            option->font.setUnderline(true);
    }
};

}  // namespace

CAreaListCtrl::CAreaListCtrl(const HostServices& services, QWidget* parent, bool unreadFirst)
    : QTreeWidget(parent), services_(services), unreadFirst_(unreadFirst) {
    setObjectName(QStringLiteral("areaList"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(new HotRowDelegate(this));

    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, platform::FromColorRef(kNavy));
        colours.setColor(group, QPalette::Window, platform::FromColorRef(kNavy));
        colours.setColor(group, QPalette::Text, platform::FromColorRef(kCyan));
    }
    setPalette(colours);

    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Echo"), QStringLiteral("Total"), QStringLiteral("UnRead")});
    QHeaderView* head = header();
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setMinimumSectionSize(0);
    head->resizeSection(kEchoColumn, 300);
    head->resizeSection(kTotalColumn, 100);
    head->resizeSection(kUnreadColumn, 100);

    // The host hands the keyboard to its client window, when it starts and
    // whenever its window is activated; while the list shows, Enter and the
    // arrow keys belong to the list.
    if (parent)
        parent->installEventFilter(this);

    countTimer_.setSingleShot(true);
    connect(&countTimer_, &QTimer::timeout, this, [this] { CountSome(1); });
    // A tosser run from cron adds mail while the reader stays open: while
    // the list is in sight, its counts are asked again now and then, each
    // row where it stands.
    recountTimer_.setParent(this);
    recountTimer_.setObjectName(QStringLiteral("recountTimer"));
    connect(&recountTimer_, &QTimer::timeout, this, [this] { Recount(); });
    recountTimer_.start(kRecountMs);
    Fill();
}

bool CAreaListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::FocusIn && isVisible())
        setFocus();
    return QTreeWidget::eventFilter(watched, event);
}

QByteArray CAreaListCtrl::EchoName(const QTreeWidgetItem& item) {
    return item.data(kEchoColumn, kNameRole).toByteArray();
}

void CAreaListCtrl::Fill() {
    // The row chosen stays chosen: the list is filled anew while an echo is
    // read (a deletion refreshes the panels), and leaving the echo must find
    // its row again.
    QByteArray chosen;
    if (const QList<QTreeWidgetItem*> selected = selectedItems(); !selected.isEmpty())
        chosen = EchoName(*selected.first());
    countTimer_.stop();
    clear();
    const int count = services_.HostGetEchoesNumber ? services_.HostGetEchoesNumber() : 0;
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (services_.HostGetEchoInfoPtr) {
            // The host's buffer changes with the next call: copy the name now.
            if (const EchoInfo* echo = services_.HostGetEchoInfoPtr(i)) {
                name = std::string(platform::FieldText(echo->name, sizeof echo->name));
            }
        }
        auto* item = new QTreeWidgetItem();
        // The row keeps the host's bytes for selecting and counting, so that a
        // name the display cannot render still finds its echo.
        item->setData(kEchoColumn, kNameRole, QByteArray::fromStdString(name));
        item->setText(kEchoColumn, QString::fromStdString(platform::AnsiToUtf8(name)));
        item->setData(kEchoColumn, kPassthroughRole, IsPassthrough(i));
        items.push_back(item);
    }
    // The first slice of counts goes into the rows before they join the
    // list: a row's text set there tells no view, so a list counted in one
    // slice (the usual case) is laid out and drawn once, with its counts.
    // A count may have the host refill the list from inside it; this filling
    // then gives way to that one.
    const unsigned filling = ++fillings_;
    countClock_.start();
    QElapsedTimer clock;
    clock.start();
    int counted = 0;
    {
        // A slice's counts are one moment's look-ups for the bases: the
        // directory their files share is walked to once in it.
        const platform::LookUpMoment moment;
        while (counted < items.size() &&
               (counted < kRowsCountedAtOnce || clock.elapsed() < kCountSliceMs)) {
            SetCounts(*items[counted++]);
            if (fillings_ != filling)
                break;
        }
    }
    if (fillings_ != filling) {
        qDeleteAll(items);
        return;
    }
    addTopLevelItems(items);
    chosen_ = chosen;
    SelectChosen();
    nextCount_ = counted;
    countingFill_ = true;
    if (counted < items.size()) {
        countTimer_.start(0);
        return;
    }
    filling_ = true;
    CountSome(0);
    filling_ = false;
}

void CAreaListCtrl::Recount() {
    // Not while an echo is read (the list is hidden then), and not while a
    // count of the rows is still on its way.
    if (!isVisible() || nextCount_ < topLevelItemCount())
        return;
    nextCount_ = 0;
    countClock_.start();
    CountSome(1);
}

void CAreaListCtrl::SelectChosen() {
    QTreeWidgetItem* select = topLevelItem(0);
    if (QTreeWidgetItem* row = Row(chosen_))
        select = row;
    if (select) {
        setCurrentItem(select);
        select->setSelected(true);
    }
}

void CAreaListCtrl::CountSome(int atLeast) {
    // Every count asks a base, and a base may be slow or the list long: the
    // rows get their counts in slices between the window's events, so that
    // no configuration holds the window back. A short list is counted whole
    // at once.
    QElapsedTimer clock;
    clock.start();
    {
        const platform::LookUpMoment moment;
        for (int done = 0; nextCount_ < topLevelItemCount(); ++done) {
            if (done >= atLeast && clock.elapsed() >= kCountSliceMs) {
                countTimer_.start(0);
                return;
            }
            QTreeWidgetItem* item = topLevelItem(nextCount_++);
            if (item == nullptr)
                break;
            const unsigned filling = fillings_;
            SetCounts(*item);
            if (fillings_ != filling)
                return;  // refilled from inside the count: that filling counts its rows
        }
    }
    // A list that takes long to count is not counted again at once: the
    // reader stays idle between counts most of the time.
    const qint64 took = countClock_.isValid() ? countClock_.elapsed() : 0;
    recountTimer_.start(static_cast<int>(
        std::min<qint64>(std::max<qint64>(kRecountMs, took * kRecountIdleFactor), 3600 * 1000)));
    // What follows is the filling's end; a count asked again later leaves
    // every row where the user saw it.
    if (!countingFill_)
        return;
    countingFill_ = false;
    if (unreadFirst_)
        PutUnreadFirst();
    // The start-up benchmark's end: the window closes once every count of
    // the list is shown, when the window's loop runs next.
    if (std::getenv("KORVINA_QUIT_WHEN_COUNTED") != nullptr)
        QTimer::singleShot(0, this, [this] { window()->close(); });
}

void CAreaListCtrl::PutUnreadFirst() {
    // The counts are known only once each row asked for them; rows refreshed
    // later keep their place, so that the list does not move under the user.
    // Counted later than the filling, the list keeps the row the user is on.
    if (const QList<QTreeWidgetItem*> selected = selectedItems(); !filling_ && !selected.isEmpty())
        chosen_ = EchoName(*selected.first());
    // Taken out and put back all at once: one row at a time, the list told
    // its views of each, which for thousands of areas took longer than
    // counting them.
    QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
    std::stable_partition(items.begin(), items.end(), [](const QTreeWidgetItem* item) {
        return item->text(kUnreadColumn).toInt() > 0;
    });
    addTopLevelItems(items);
    SelectChosen();
}

QTreeWidgetItem* CAreaListCtrl::Row(const QByteArray& name) const {
    if (name.isEmpty())
        return nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* item = topLevelItem(i); EchoName(*item) == name)
            return item;
    }
    return nullptr;
}

void CAreaListCtrl::RefreshRow(const QByteArray& name) {
    if (QTreeWidgetItem* row = Row(name)) {
        SetCounts(*row);
        return;
    }
    RefreshSelectedRow();
}

void CAreaListCtrl::RefreshSelectedRow() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty())
        SetCounts(*selected.first());
}

bool CAreaListCtrl::IsPassthrough(int index) const {
    if (!services_.HostGetVersion || services_.HostGetVersion() < KORVINA_VERSION_1_2 ||
        !services_.HostGetAreaInfo)
        return false;
    AreaInfo info{};
    info.size = sizeof info;
    return services_.HostGetAreaInfo(index, &info) &&
           platform::EqualsNoCase(platform::FieldText(info.baseType, sizeof info.baseType),
                                  "Passthrough");
}

void CAreaListCtrl::SetCounts(QTreeWidgetItem& item) {
    // The tosser passes such an area on and keeps none of its messages: the
    // row says so rather than showing counts of a base that is not there.
    if (item.data(kEchoColumn, kPassthroughRole).toBool()) {
        item.setText(kTotalColumn, QStringLiteral("pass-through"));
        item.setText(kUnreadColumn, QString());
        return;
    }
    // Each question may have the host refill the list, which deletes a row
    // of it: the row is not touched after a question that did.
    const unsigned filling = fillings_;
    const QByteArray name = EchoName(item);
    const int total = services_.HostGetTotalMessageNumber
                          ? services_.HostGetTotalMessageNumber(name.constData())
                          : -1;
    if (fillings_ != filling)
        return;
    // No base serves the area (its base is not there, or no base knows it):
    // there is nothing to count.
    if (total < 0) {
        item.setText(kTotalColumn, QString());
        item.setText(kUnreadColumn, QString());
        return;
    }
    item.setText(kTotalColumn, QString::number(total));
    // A 1.1 host's table ends before the unread service: ask for it only
    // when the host says it has it.
    const bool hasUnread = services_.HostGetVersion &&
                           services_.HostGetVersion() >= KORVINA_VERSION_1_2 &&
                           services_.HostGetUnreadMessageNumber;
    if (hasUnread) {
        const int unread = services_.HostGetUnreadMessageNumber(name.constData());
        if (fillings_ != filling)
            return;
        item.setText(kUnreadColumn, unread < 0 ? QString() : QString::number(unread));
        return;
    }
    const int current = services_.HostGetCurrentMessageNumber
                            ? services_.HostGetCurrentMessageNumber(name.constData())
                            : -1;
    if (fillings_ != filling)
        return;
    // In 64 bits: a host reporting absurd numbers must not overflow the sum.
    item.setText(kUnreadColumn, QString::number(static_cast<int64_t>(total) - current));
}

void CAreaListCtrl::SetEchoColumnWidth(int width) {
    // The width travels in 16 bits, as the platform's column-width request
    // takes it; a negative request leaves the name column closed.
    const int request = static_cast<int16_t>(width);
    header()->resizeSection(kEchoColumn, request < 0 ? 0 : request);
}

void CAreaListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            // Copied first: entering the echo may refill the list.
            const QByteArray name = EchoName(*item);
            if (services_.HostSetCurrentEcho)
                services_.HostSetCurrentEcho(name.constData());
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CAreaListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        if (!selected.isEmpty()) {
            const QByteArray name = EchoName(*selected.first());
            if (services_.HostSetCurrentEcho)
                services_.HostSetCurrentEcho(name.constData());
        }
    }
    QTreeWidget::keyPressEvent(event);
}

bool CAreaListCtrl::viewportEvent(QEvent* event) {
    const bool handled = QTreeWidget::viewportEvent(event);
    // The viewport is the list's client area: it also shrinks when a scroll
    // bar appears, and the count columns must stay in sight then too.
    if (event->type() == QEvent::Resize)
        SetEchoColumnWidth(viewport()->width() - kCountColumnsWidth);
    return handled;
}

}  // namespace korvina::areapanel

/*
 * Shows an area's messages, or what a search found, in one tree view, and sends the host to the
 * message the user opens. OpenArea fills the model through an AreaReader. While the list shows,
 * FollowBase compares the host's count with that reader's and adds rows or builds the list again,
 * with KeepPlace before the model is refilled and RestorePlace after. StartSearch queues areas in
 * job_, and a timer runs SearchSlice until FinishSearch ends the job. What was found stays in
 * results_, since the model is shared by all three modes.
 */
#include "plugins/msglist/list_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/ui.h"
#include "platform/strings.h"

namespace korvina::msglist {

namespace {

constexpr uint32_t kNavy = platform::Rgb(0, 0, 128);
constexpr uint32_t kCyan = platform::Rgb(0, 255, 255);
// How long one slice of a search may hold the window, in milliseconds.
constexpr int kSliceMs = 25;

std::string EchoName(const HostServices& s, int index) {
    EchoInfo echo{};
    if (!s.HostGetEchoInfo || s.HostGetEchoInfo(index, &echo) == 0)
        return {};
    return std::string(platform::FieldText(echo.name, sizeof echo.name));
}

}  // namespace

// What a search carries from one slice to the next, so that it can stop after any message. `next`
// is the area to open after the present one, `position` the next message to read there. With areas
// of 3 and 5 messages, after the second message of the second area next is 2, position 3 and done
// 5 of total 8.
struct ListPanel::SearchJob {
    SearchQuery query;
    std::vector<std::string> areas;
    size_t next = 0;
    std::string original;  // the area current when the search began, "" none
    std::unique_ptr<AreaReader> reader;
    int position = 1;
    qint64 done = 0, total = 0;
};

// Builds the widgets once and leaves the panel hidden until there is something to show. The
// widgets are children of the panel, so Qt deletes them with it.
ListPanel::ListPanel(const HostServices& services, QWidget* parent)
    : QWidget(parent), s_(services) {
    setObjectName(QStringLiteral("messageList"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(6, 4, 6, 0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("messageListTitle"));
    title_->setTextFormat(Qt::PlainText);
    bar->addWidget(title_, 1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("searchProgress"));
    progress_->setMaximumWidth(240);
    progress_->hide();
    bar->addWidget(progress_);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("searchCancel"));
    // Otherwise a click on Cancel would take the keyboard focus away from the list.
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->hide();
    bar->addWidget(cancel_);
    layout->addLayout(bar);

    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("messageListView"));
    model_ = new MessageModel(this);
    view_->setModel(model_);
    // Every row has the same height, so the view asks only for the rows in
    // sight: what makes the first screen of a huge area quick.
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click opens the message, connected below, and must not fold its thread as well.
    view_->setExpandsOnDoubleClick(false);
    view_->setItemsExpandable(true);
    // Answers stand indented under what they answer, by the subject.
    view_->setTreePosition(kSubjectColumn);
    QPalette colours = view_->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, platform::FromColorRef(kNavy));
        colours.setColor(group, QPalette::Text, platform::FromColorRef(kCyan));
        // The thread's open and close marks are drawn in this.
        colours.setColor(group, QPalette::WindowText, platform::FromColorRef(kCyan));
    }
    view_->setPalette(colours);
    QHeaderView* head = view_->header();
    head->setStretchLastSection(false);
    head->resizeSection(kAreaColumn, 140);
    head->resizeSection(kNumberColumn, 70);
    head->resizeSection(kFromColumn, 170);
    head->resizeSection(kToColumn, 170);
    // The subject takes the width the fixed columns leave. For this the last section's own
    // stretching is off above, or the date would grow too.
    head->setSectionResizeMode(kSubjectColumn, QHeaderView::Stretch);
    head->resizeSection(kDateColumn, 130);
    view_->installEventFilter(this);
    layout->addWidget(view_, 1);

    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { OpenSelected(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelSearch(); });
    connect(model_, &MessageModel::DeletedFound, this, [this](const QModelIndex& index) {
        // Hidden once the view is done asking: not from inside its paint.
        QPersistentModelIndex kept(index);
        // The persistent index turns invalid if the model drops the row before the timer fires,
        // and then nothing is hidden. Its row is asked for only now, as rows may have shifted
        // meanwhile.
        QTimer::singleShot(0, this, [this, kept] {
            if (kept.isValid())
                view_->setRowHidden(kept.row(), kept.parent(), true);
        });
    });
    // With an interval of 0 the timer fires when no other events are waiting, so slices follow
    // each other closely while clicks and painting still get their turn.
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { SearchSlice(); });
    hide();
}

// Defined here, where SearchJob is complete: unique_ptr cannot delete the type the header only
// declares.
ListPanel::~ListPanel() = default;

bool ListPanel::eventFilter(QObject* watched, QEvent* event) {
    // The list's keys reach the plug-in through the host; the view's own
    // type-ahead and Enter would only fight them.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl lets a letter through: Ctrl+A still reaches the view, while A and Shift+A are
        // swallowed.
        const bool letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z &&
                            !(key->modifiers() & Qt::ControlModifier);
        if (letter || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Space)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ListPanel::SetTitle(const QString& text) {
    title_->setText(text);
}

void ListPanel::ShowOver() {
    show();
    raise();
    view_->setFocus();
}

// While the flag is set AreaChanged returns at once, so a change made here neither ends the search
// nor closes the list. This covers only what the host reports before HostSetCurrentEcho returns.
// FinishSearch passes null when no area was current.
void ListPanel::SelectEcho(const char* name) {
    if (!s_.HostSetCurrentEcho)
        return;
    selecting_ = true;
    s_.HostSetCurrentEcho(name);
    selecting_ = false;
}

// Reads through a reader of its own, since reader_ is null unless an area's list is open.
const Threads& ListPanel::CurrentThreads() {
    threads_.Update(AreaReader(s_));
    return threads_.Get();
}

void ListPanel::Forget() {
    threads_.Forget();
}

// The callback looks at reader_ on each call instead of holding a reader. Rows read after
// FollowBase has replaced it thus come from the new one, and after Close they come back empty.
MessageModel::Fetch ListPanel::RowFetch() {
    return [this](int position) -> std::optional<RowData> {
        return reader_ ? reader_->Row(position) : std::nullopt;
    };
}

// Needs reader_. With 120 messages and the last read at 100 it tells 20 unread.
void ListPanel::ShowAreaTitle() {
    const int unread = std::max(0, reader_->Count() - reader_->LastRead());
    SetTitle(QStringLiteral("%1: %2 messages, %3 unread%4")
                 .arg(platform::FromAnsi(reader_->Area()))
                 .arg(reader_->Count())
                 .arg(unread)
                 .arg(mode_ == ListMode::Threads ? QStringLiteral(" \u2014 threads") : QString()));
}

void ListPanel::OpenArea(ListMode mode) {
    if (!s_.HostGetCurrentEcho || !s_.HostGetCurrentEcho())
        return;
    reader_ = std::make_unique<AreaReader>(s_);
    mode_ = mode;
    if (mode == ListMode::Threads) {
        threads_.Update(*reader_);
        model_->SetThreads(threads_.Get(), RowFetch());
        view_->setRootIsDecorated(true);
        // Comes after SetThreads, since the view can open only rows that are in the model.
        view_->expandAll();
    } else {
        model_->SetFlat(reader_->Count(), RowFetch());
        view_->setRootIsDecorated(false);
        // Kept for FollowBase, which checks by it that the rows shown still stand. Threads need no
        // mark: threads_.Update tells the kind of change itself.
        shownLast_ = reader_->Mark(reader_->Count());
    }
    view_->setColumnHidden(kAreaColumn, true);
    ShowAreaTitle();
    ShowOver();
    SelectPosition(s_.HostGetCurrentMessageNumber ? s_.HostGetCurrentMessageNumber(nullptr) : 1);
}

// A position without a row falls back to the first row, and an empty list is left alone. With an
// offset the row is first put at the top, then the list is scrolled back to move the row down. The
// scroll bar stops at its ends, so near the start of the list the row may stand higher than
// before.
void ListPanel::SelectPosition(int position, int offset) {
    QModelIndex index = model_->IndexOfPosition(position);
    if (!index.isValid())
        index = model_->index(0, 0);
    if (!index.isValid())
        return;
    view_->setCurrentIndex(index);
    if (offset < 0) {
        view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
    // The row where it stood in the view, as far as the list lets it.
    view_->scrollTo(index, QAbstractItemView::PositionAtTop);
    QScrollBar* bar = view_->verticalScrollBar();
    if (view_->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        bar->setValue(bar->value() - offset);
    } else if (const int height = view_->visualRect(index.siblingAtColumn(kNumberColumn)).height();
               height > 0) {
        // This bar counts rows, not pixels: an offset of 65 with rows 20 high goes back 65 / 20 =
        // 3 rows. The check for a height above 0 keeps a row without geometry from dividing by
        // zero.
        bar->setValue(bar->value() - offset / height);
    }
}

void ListPanel::FollowMove() {
    if (!isVisible() || mode_ == ListMode::Results || !s_.HostGetCurrentMessageNumber)
        return;
    // The base may have grown since the last tick: the message moved to
    // needs its row.
    FollowBase();
    SelectPosition(s_.HostGetCurrentMessageNumber(nullptr));
    ShowOver();
}

namespace {

// Keys are in position order, and the bases number their messages in the
// same order.
int NumberAt(const std::vector<ThreadKey>& keys, int position) {
    auto it = std::lower_bound(keys.begin(), keys.end(), position,
                               [](const ThreadKey& k, int p) { return k.position < p; });
    return it != keys.end() && it->position == position ? it->number : 0;
}

// Takes an exact match only, unlike AreaReader::PositionOfNumber, so a closed thread whose first
// message is gone does not close its neighbour instead.
int PositionOfNumber(const std::vector<ThreadKey>& keys, int number) {
    auto it = std::lower_bound(keys.begin(), keys.end(), number,
                               [](const ThreadKey& k, int n) { return k.number < n; });
    return it != keys.end() && it->number == number ? it->position : 0;
}

}  // namespace

// Must run before the model is refilled, as it reads the view's selection, geometry and open rows.
// `keys` must belong to the rows still in the model, that is, to the base before the change.
ListPanel::Place ListPanel::KeepPlace(const std::vector<ThreadKey>& keys) const {
    Place place;
    const QModelIndex current = view_->currentIndex();
    if (current.isValid()) {
        // The selected row has been shown, so its number is known without
        // reading the changed base.
        if (const RowData* row = model_->RowIfRead(current)) {
            place.number = row->number;
            place.shown = *row;
        } else if (mode_ == ListMode::Threads)
            place.number = NumberAt(keys, model_->PositionOf(current));
        // The first column is hidden in an area's list: measured on another.
        const QRect rect = view_->visualRect(current.siblingAtColumn(kNumberColumn));
        // A row out of sight keeps the offset -1 and will be centred. One cut off by the upper
        // edge has a negative top, which is raised to 0 so that it is not taken for out of sight.
        if (rect.isValid() && rect.intersects(view_->viewport()->rect()))
            place.offset = std::max(0, rect.top());
    }
    if (mode_ != ListMode::Threads)
        return place;
    // Walks the tree with its own stack, so a long reply chain cannot exhaust the call stack. The
    // invalid index stands for the top level. Closed rows are walked into as well, which keeps a
    // thread closed inside another closed one.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int r = 0, n = model_->rowCount(parent); r < n; ++r) {
            const QModelIndex child = model_->index(r, 0, parent);
            if (model_->rowCount(child) == 0)
                continue;
            if (!view_->isExpanded(child)) {
                if (const int number = NumberAt(keys, model_->PositionOf(child)))
                    place.collapsed.push_back(number);
            }
            pending.push_back(child);
        }
    }
    return place;
}

// Expects the model, reader_ and threads_ to hold the new base already. All threads are opened and
// the remembered ones closed again, so a thread new to the list stands open.
void ListPanel::RestorePlace(const Place& place, int gone) {
    if (mode_ == ListMode::Threads) {
        view_->expandAll();
        for (const int number : place.collapsed)
            if (const int position = PositionOfNumber(threads_.Keys(), number))
                view_->collapse(model_->IndexOfPosition(position));
    }
    // When the number itself is gone this gives the next higher one, or the last message if none
    // follows. It is 0 when no number was known or the area is empty.
    int position = place.number != 0 ? reader_->PositionOfNumber(place.number) : 0;
    if (position > 0 && place.shown) {
        // A base packed by a tool that renumbers has the message earlier,
        // under a smaller number, by at most as many as went.
        auto same = [&](int p) {
            // All four fields must agree as shown. The number is left out, since renumbering
            // changes it.
            const std::optional<RowData> row = reader_->Row(p);
            return row && row->from == place.shown->from && row->to == place.shown->to &&
                   row->subject == place.shown->subject && row->date == place.shown->date;
        };
        if (!same(position)) {
            // In an area of 100 where 3 messages before number 50 went and the rest were
            // renumbered, the selected one is now 47: positions 49, 48 and 47 are tried. Without a
            // match the position found by number stays.
            for (int p = position - 1; p >= std::max(1, position - gone); --p) {
                if (same(p)) {
                    position = p;
                    break;
                }
            }
        }
    }
    if (position == 0 && s_.HostGetCurrentMessageNumber)
        position = s_.HostGetCurrentMessageNumber(nullptr);
    SelectPosition(position, place.offset);
}

// Works only while the list shows the host's current area: the count is asked with null, which
// means that area, and would otherwise be compared with another area's reader.
void ListPanel::FollowBase() {
    if (!isVisible() || !reader_ || mode_ == ListMode::Results || !s_.HostGetTotalMessageNumber)
        return;
    const char* echo = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
    if (!echo || !platform::EqualsNoCase(echo, reader_->Area()))
        return;
    // All that an idle tick costs while nothing comes in.
    if (std::max(0, s_.HostGetTotalMessageNumber(nullptr)) == reader_->Count())
        return;
    auto reader = std::make_unique<AreaReader>(s_);
    // From 100 messages to 97 this is 3; a base that grew gives 0, and RestorePlace then looks no
    // further than the number.
    const int gone = std::max(0, reader_->Count() - reader->Count());
    if (mode_ == ListMode::Threads) {
        reader_ = std::move(reader);
        // Taken before Update, as this is the index from which AppendThreads adds rows; afterwards
        // it would count the new messages too.
        const size_t before = threads_.Size();
        switch (threads_.Update(*reader_)) {
            case AreaThreads::Change::None:
                break;
            case AreaThreads::Change::Appended:
                // New answers under an open thread show; a message that got
                // its first answer opens, as the list opened.
                for (const QModelIndex& opened : model_->AppendThreads(threads_.Get(), before))
                    view_->expand(opened);
                break;
            case AreaThreads::Change::Reshaped:
            case AreaThreads::Change::Rebuilt: {
                // Update has already changed the keys while the model still holds the old rows,
                // hence KeysBefore. SetThreads has to stand between keeping the place and
                // restoring it.
                const Place place = KeepPlace(threads_.KeysBefore());
                model_->SetThreads(threads_.Get(), RowFetch());
                RestorePlace(place, gone);
                break;
            }
        }
    } else if (reader->Extends(reader_->Area(), reader_->Count(), shownLast_)) {
        // The reader is replaced before the model grows, because a view asking for a new row at
        // once is answered from reader_.
        reader_ = std::move(reader);
        model_->AppendFlat(reader_->Count());
        // Count and mark must move together: the next Extends reads the message at this count and
        // compares it with this mark.
        shownLast_ = reader_->Mark(reader_->Count());
    } else {
        // No keys are needed here: in a plain list the number comes from the row as it was read.
        const Place place = KeepPlace({});
        reader_ = std::move(reader);
        model_->SetFlat(reader_->Count(), RowFetch());
        shownLast_ = reader_->Mark(reader_->Count());
        RestorePlace(place, gone);
    }
    ShowAreaTitle();
}

void ListPanel::Refreshed() {
    // Threads in sight are brought up to the base; others are built again
    // when next asked.
    if (!(isVisible() && reader_ && mode_ == ListMode::Threads))
        Forget();
    FollowBase();
}

void ListPanel::AreaChanged(const char* /*name*/) {
    if (selecting_)
        return;
    // The user went elsewhere: a search over the areas cannot go on, and a
    // list of the old area means nothing there.
    if (job_) {
        // Without this FinishSearch would take the host back to the area where the search began,
        // out of the one the user just entered. What was found so far can still be reopened.
        job_->original.clear();
        job_->query.everyArea = false;  // nothing to restore
        FinishSearch(true);
    }
    Close();
}

// Dropping the reader also makes FollowBase return early. A running search is not ended here;
// OpenSelected and AreaChanged end it before they call this.
void ListPanel::Close() {
    hide();
    reader_.reset();
}

// Goes by haveResults_ and not by the rows, so a search that found nothing can be shown again too.
// The model is filled from the copies in results_, as an area's list may have replaced its rows.
bool ListPanel::ReopenResults() {
    if (!haveResults_)
        return false;
    mode_ = ListMode::Results;
    reader_.reset();
    model_->SetResults();
    for (const RowData& row : results_)
        model_->AppendResult(row);
    view_->setRootIsDecorated(false);
    view_->setColumnHidden(kAreaColumn, !lastQuery_.everyArea);
    SetTitle(resultsTitle_);
    ShowOver();
    view_->setCurrentIndex(model_->index(0, 0));
    return true;
}

// Only sets the search up; messages are read once the timer calls SearchSlice. A search still
// running is cancelled first. Without a current area every area is searched, whatever the query
// says.
void ListPanel::StartSearch(const SearchQuery& query) {
    if (job_)
        CancelSearch();
    auto job = std::make_unique<SearchJob>();
    job->query = query;
    const char* echo = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
    job->original = echo ? echo : "";
    if (query.everyArea || job->original.empty()) {
        job->query.everyArea = true;
        const int n = s_.HostGetEchoesNumber ? s_.HostGetEchoesNumber() : 0;
        for (int i = 0; i < n; ++i) {
            std::string name = EchoName(s_, i);
            const int total =
                s_.HostGetTotalMessageNumber ? s_.HostGetTotalMessageNumber(name.c_str()) : -1;
            if (total <= 0)
                continue;  // no base, or nothing to search
            job->total += total;
            job->areas.push_back(std::move(name));
        }
    } else {
        job->areas.push_back(job->original);
        job->total = s_.HostGetTotalMessageNumber ? s_.HostGetTotalMessageNumber(nullptr) : 0;
    }
    // Stored after everyArea may have been set above, so ReopenResults shows or hides the area
    // column as the search did.
    lastQuery_ = job->query;
    results_.clear();
    haveResults_ = true;
    job_ = std::move(job);

    mode_ = ListMode::Results;
    reader_.reset();
    model_->SetResults();
    view_->setRootIsDecorated(false);
    view_->setColumnHidden(kAreaColumn, !job_->query.everyArea);
    // The bar counts in int while the total is a 64-bit sum over the areas, so it is clipped here,
    // and the value likewise in SearchSlice.
    progress_->setRange(0, static_cast<int>(std::min<qint64>(job_->total, INT32_MAX)));
    progress_->setValue(0);
    progress_->show();
    cancel_->show();
    SetTitle(QStringLiteral("Searching for \u201C%1\u201D\u2026").arg(query.text));
    ShowOver();
    slices_.start();
}

// Each pass of the loop opens an area or reads one message, so the clock is checked between any
// two reads. The time limit is thus passed by at most one such step.
void ListPanel::SearchSlice() {
    if (!job_)
        return;
    // The reference dies with the job in FinishSearch, so the loop must return right after that
    // call.
    SearchJob& job = *job_;
    const bool body = (job.query.fields & kSearchBody) != 0;
    QElapsedTimer clock;
    clock.start();
    bool switched = false;
    while (clock.elapsed() < kSliceMs) {
        if (!job.reader || job.position > job.reader->Count()) {
            if (job.next >= job.areas.size()) {
                FinishSearch(false);
                return;
            }
            const std::string& name = job.areas[job.next++];
            // Other areas are read without entering them, so that no message
            // is shown there and nothing counts as read; a host without the
            // service makes each area current in turn.
            if (job.query.everyArea && !s_.HostReadEchoMessage) {
                SelectEcho(name.c_str());
                switched = true;
                // The host may not have made the switch. A reader for this name would then need
                // HostReadEchoMessage, which is absent here, so the area is passed over.
                const char* now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
                if (!now || !platform::EqualsNoCase(now, name)) {
                    job.reader.reset();
                    continue;
                }
            }
            job.reader = std::make_unique<AreaReader>(s_, name.c_str());
            job.position = 1;
            continue;
        }
        // Both move on before the read, so a deleted or unreadable message counts as done and is
        // not tried again.
        const int position = job.position++;
        ++job.done;
        std::optional<FullMessage> m = job.reader->Read(position, body);
        if (!m || m->row.deleted)
            continue;
        const QString& needle = job.query.text;
        bool hit = ((job.query.fields & kSearchFrom) && Contains(m->row.from, needle)) ||
                   ((job.query.fields & kSearchTo) && Contains(m->row.to, needle)) ||
                   ((job.query.fields & kSearchSubject) && Contains(m->row.subject, needle));
        // The body is decoded only if no header field matched, which spares that work for messages
        // already found.
        if (!hit && body)
            hit = Contains(job.reader->Decode(VisibleBody(m->text), m->iconvName), needle);
        if (hit) {
            // Copied before the move below, which would leave nothing to keep.
            results_.push_back(m->row);
            model_->AppendResult(std::move(m->row));
        }
    }
    progress_->setValue(static_cast<int>(std::min<qint64>(job.done, progress_->maximum())));
    SetTitle(QStringLiteral("Searching for \u201C%1\u201D: %2 found\u2026")
                 .arg(job.query.text)
                 .arg(results_.size()));
    if (switched)
        ShowOver();  // another panel may have come up with the area
}

// Ends a search that ran out, was cancelled or was left behind. job_ is emptied first, so
// Searching() is already false if the host calls back during SelectEcho. Without a job only the
// timer is stopped.
void ListPanel::FinishSearch(bool cancelled) {
    slices_.stop();
    if (!job_)
        return;
    std::unique_ptr<SearchJob> job = std::move(job_);
    job->reader.reset();
    if (job->query.everyArea) {
        const char* now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
        // The host is asked to switch only if its area differs from the one at the start, where
        // having no area then and none now counts as the same.
        if (job->original.empty() ? now != nullptr
                                  : (!now || !platform::EqualsNoCase(now, job->original)))
            SelectEcho(job->original.empty() ? nullptr : job->original.c_str());
    }
    progress_->hide();
    cancel_->hide();
    // Gives the messages gone through, not the total, so a cancelled search tells how far it got.
    resultsTitle_ = QStringLiteral("%1 found for \u201C%2\u201D in %3 messages%4")
                        .arg(results_.size())
                        .arg(job->query.text)
                        .arg(job->done)
                        .arg(cancelled ? QStringLiteral(" (cancelled)") : QString());
    SetTitle(resultsTitle_);
    if (isVisible()) {
        ShowOver();
        if (!view_->currentIndex().isValid())
            view_->setCurrentIndex(model_->index(0, 0));
    }
}

void ListPanel::CancelSearch() {
    FinishSearch(true);
}

// Area and position are copied out of the row first, since the pointer leads into the model and
// the steps below change the panel. For results the position comes from the row, not from its
// place in the list.
void ListPanel::OpenSelected() {
    const QModelIndex index = view_->currentIndex();
    if (!index.isValid())
        return;
    int position = model_->PositionOf(index);
    std::string area;
    if (mode_ == ListMode::Results) {
        const RowData* row = model_->Row(index);
        if (!row)
            return;
        area = row->areaBytes;
        position = row->position;
    }
    if (position <= 0)
        return;
    // Must come before the area is chosen below, because ending a search may itself switch back to
    // the area where it began.
    if (job_)
        CancelSearch();
    Close();
    if (!area.empty()) {
        const char* now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
        if (!now || !platform::EqualsNoCase(now, area)) {
            SelectEcho(area.c_str());
            // Asked again because the switch may not have happened; moving then would open the
            // same position in another area.
            now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
            if (!now || !platform::EqualsNoCase(now, area))
                return;
        }
    }
    if (s_.HostMove)
        s_.HostMove(position, KORVINA_MOVE_TO);
}

}  // namespace korvina::msglist

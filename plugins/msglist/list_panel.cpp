#include "plugins/msglist/list_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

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

struct ListPanel::SearchJob {
    SearchQuery query;
    std::vector<std::string> areas;
    size_t next = 0;
    std::string original;  // the area current when the search began, "" none
    std::unique_ptr<AreaReader> reader;
    int position = 1;
    qint64 done = 0, total = 0;
};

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
    head->setSectionResizeMode(kSubjectColumn, QHeaderView::Stretch);
    head->resizeSection(kDateColumn, 130);
    view_->installEventFilter(this);
    layout->addWidget(view_, 1);

    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { OpenSelected(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelSearch(); });
    connect(model_, &MessageModel::DeletedFound, this, [this](const QModelIndex& index) {
        // Hidden once the view is done asking: not from inside its paint.
        QPersistentModelIndex kept(index);
        QTimer::singleShot(0, this, [this, kept] {
            if (kept.isValid())
                view_->setRowHidden(kept.row(), kept.parent(), true);
        });
    });
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { SearchSlice(); });
    hide();
}

ListPanel::~ListPanel() = default;

bool ListPanel::eventFilter(QObject* watched, QEvent* event) {
    // The list's keys reach the plug-in through the host; the view's own
    // type-ahead and Enter would only fight them.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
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

void ListPanel::SelectEcho(const char* name) {
    if (!s_.HostSetCurrentEcho)
        return;
    selecting_ = true;
    s_.HostSetCurrentEcho(name);
    selecting_ = false;
}

const Threads& ListPanel::CurrentThreads() {
    const char* echo = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
    const std::string area = echo ? echo : "";
    const int count = s_.HostGetTotalMessageNumber ? s_.HostGetTotalMessageNumber(nullptr) : 0;
    if (!threads_ || !platform::EqualsNoCase(area, threadsArea_) || count != threadsCount_) {
        AreaReader reader(s_);
        threads_.emplace(BuildThreads(reader));
        threadsArea_ = area;
        threadsCount_ = count;
    }
    return *threads_;
}

void ListPanel::Forget() {
    threads_.reset();
    threadsCount_ = -1;
}

void ListPanel::OpenArea(ListMode mode) {
    if (!s_.HostGetCurrentEcho || !s_.HostGetCurrentEcho())
        return;
    reader_ = std::make_unique<AreaReader>(s_);
    mode_ = mode;
    auto fetch = [this](int position) -> std::optional<RowData> {
        return reader_ ? reader_->Row(position) : std::nullopt;
    };
    if (mode == ListMode::Threads) {
        model_->SetThreads(CurrentThreads(), fetch);
        view_->setRootIsDecorated(true);
        view_->expandAll();
    } else {
        model_->SetFlat(reader_->Count(), fetch);
        view_->setRootIsDecorated(false);
    }
    view_->setColumnHidden(kAreaColumn, true);
    const int unread = std::max(0, reader_->Count() - reader_->LastRead());
    SetTitle(QStringLiteral("%1: %2 messages, %3 unread%4")
                 .arg(platform::FromAnsi(reader_->Area()))
                 .arg(reader_->Count())
                 .arg(unread)
                 .arg(mode == ListMode::Threads ? QStringLiteral(" \u2014 threads") : QString()));
    ShowOver();
    SelectPosition(s_.HostGetCurrentMessageNumber ? s_.HostGetCurrentMessageNumber(nullptr) : 1);
}

void ListPanel::SelectPosition(int position) {
    QModelIndex index = model_->IndexOfPosition(position);
    if (!index.isValid())
        index = model_->index(0, 0);
    if (!index.isValid())
        return;
    view_->setCurrentIndex(index);
    view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void ListPanel::FollowMove() {
    if (!isVisible() || mode_ == ListMode::Results || !s_.HostGetCurrentMessageNumber)
        return;
    SelectPosition(s_.HostGetCurrentMessageNumber(nullptr));
    ShowOver();
}

void ListPanel::AreaChanged(const char* /*name*/) {
    if (selecting_)
        return;
    // The user went elsewhere: a search over the areas cannot go on, and a
    // list of the old area means nothing there.
    if (job_) {
        job_->original.clear();
        job_->query.everyArea = false;  // nothing to restore
        FinishSearch(true);
    }
    Close();
}

void ListPanel::Close() {
    hide();
    reader_.reset();
}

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
    lastQuery_ = job->query;
    results_.clear();
    haveResults_ = true;
    job_ = std::move(job);

    mode_ = ListMode::Results;
    reader_.reset();
    model_->SetResults();
    view_->setRootIsDecorated(false);
    view_->setColumnHidden(kAreaColumn, !job_->query.everyArea);
    progress_->setRange(0, static_cast<int>(std::min<qint64>(job_->total, INT32_MAX)));
    progress_->setValue(0);
    progress_->show();
    cancel_->show();
    SetTitle(QStringLiteral("Searching for \u201C%1\u201D\u2026").arg(query.text));
    ShowOver();
    slices_.start();
}

void ListPanel::SearchSlice() {
    if (!job_)
        return;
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
        const int position = job.position++;
        ++job.done;
        std::optional<FullMessage> m = job.reader->Read(position, body);
        if (!m || m->row.deleted)
            continue;
        const QString& needle = job.query.text;
        bool hit = ((job.query.fields & kSearchFrom) && Contains(m->row.from, needle)) ||
                   ((job.query.fields & kSearchTo) && Contains(m->row.to, needle)) ||
                   ((job.query.fields & kSearchSubject) && Contains(m->row.subject, needle));
        if (!hit && body)
            hit = Contains(job.reader->Decode(VisibleBody(m->text), m->iconvName), needle);
        if (hit) {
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

void ListPanel::FinishSearch(bool cancelled) {
    slices_.stop();
    if (!job_)
        return;
    std::unique_ptr<SearchJob> job = std::move(job_);
    job->reader.reset();
    if (job->query.everyArea) {
        const char* now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
        if (job->original.empty() ? now != nullptr
                                  : (!now || !platform::EqualsNoCase(now, job->original)))
            SelectEcho(job->original.empty() ? nullptr : job->original.c_str());
    }
    progress_->hide();
    cancel_->hide();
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
    if (job_)
        CancelSearch();
    Close();
    if (!area.empty()) {
        const char* now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
        if (!now || !platform::EqualsNoCase(now, area)) {
            SelectEcho(area.c_str());
            now = s_.HostGetCurrentEcho ? s_.HostGetCurrentEcho() : nullptr;
            if (!now || !platform::EqualsNoCase(now, area))
                return;
        }
    }
    if (s_.HostMove)
        s_.HostMove(position, KORVINA_MOVE_TO);
}

}  // namespace korvina::msglist

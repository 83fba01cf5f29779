// The message list panel: an area's messages as a list or as threads, and
// the results of a search, over the host's client window. A search runs in
// slices on the window's own event loop (the bases are read through the
// host, which lives on that thread), with progress and Cancel, so the
// window never stops answering.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvina/plugin.h"
#include "plugins/msglist/area_threads.h"
#include "plugins/msglist/list_model.h"
#include "plugins/msglist/message_source.h"
#include "plugins/msglist/search.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace korvina::msglist {

enum class ListMode { Flat, Threads, Results };

class ListPanel : public QWidget {
  public:
    ListPanel(const HostServices& services, QWidget* parent);
    ~ListPanel() override;

    // Shows the current area's messages, opened at its current message.
    void OpenArea(ListMode mode);
    // Shows the last search's results again; false when there are none.
    bool ReopenResults();
    void StartSearch(const SearchQuery& query);
    void CancelSearch();
    bool Searching() const { return job_ != nullptr; }
    // Reads the message of the selected row: makes its area current when it
    // is another, moves to it and hides the list.
    void OpenSelected();
    void Close();
    bool Showing() const { return isVisible(); }
    ListMode Mode() const { return mode_; }

    // Host events while the list shows.
    void FollowMove();
    void AreaChanged(const char* name);
    // Follows a tosser writing into the area shown (on the idle tick): when
    // its count changed, new messages become new rows and the user's row,
    // scrolling and open threads stay; a base rewritten or shortened is
    // listed anew at the message that was selected. Only the count is asked
    // when nothing changed.
    void FollowBase();
    // The host rebuilt what panels rely on (OnRefresh).
    void Refreshed();

    // The reply chains of the current area, built on first use and kept while
    // the area and its count stay the same; grown when messages were only
    // appended.
    const Threads& CurrentThreads();
    void Forget();

    QTreeView* View() const { return view_; }
    MessageModel* Model() const { return model_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct SearchJob;
    // Where the user is in the list, by base numbers, to be found again in
    // a list built anew.
    struct Place {
        int number = 0;                // of the selected message; 0 unknown
        std::optional<RowData> shown;  // the selected row as it was shown
        int offset = -1;             // pixels from the top of the view to its row; -1 out of sight
        std::vector<int> collapsed;  // numbers of the closed threads
    };
    void ShowOver();
    void ShowAreaTitle();
    // `offset` as in Place; -1 centres the row.
    void SelectPosition(int position, int offset = -1);
    MessageModel::Fetch RowFetch();
    Place KeepPlace(const std::vector<ThreadKey>& keys) const;
    // `gone`: how many fewer messages the area has now.
    void RestorePlace(const Place& place, int gone);
    void SearchSlice();
    void FinishSearch(bool cancelled);
    void SetTitle(const QString& text);
    void SelectEcho(const char* name);

    const HostServices& s_;
    QLabel* title_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QTreeView* view_;
    MessageModel* model_;
    ListMode mode_ = ListMode::Flat;
    std::unique_ptr<AreaReader> reader_;
    std::unique_ptr<SearchJob> job_;
    QTimer slices_;
    bool selecting_ = false;  // the panel itself is changing the current area

    // The last search and what it found, for showing them again.
    SearchQuery lastQuery_;
    std::vector<RowData> results_;
    QString resultsTitle_;
    bool haveResults_ = false;

    AreaThreads threads_;
    // The last message of the plain list when it was filled, to tell new
    // messages from a base written anew.
    std::optional<MessageMark> shownLast_;
};

}  // namespace korvina::msglist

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

    // The reply chains of the current area, built on first use and kept while
    // the area and its count stay the same.
    const Threads& CurrentThreads();
    void Forget();

    QTreeView* View() const { return view_; }
    MessageModel* Model() const { return model_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct SearchJob;
    void ShowOver();
    void SelectPosition(int position);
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

    std::optional<Threads> threads_;
    std::string threadsArea_;
    int threadsCount_ = -1;
};

}  // namespace korvina::msglist

// The echo list: the host's areas as a table of name, total and unread count.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include "korvina/plugin.h"

namespace korvina::areapanel {

class CAreaListCtrl : public QTreeWidget {
  public:
    // `services` is the panel's copy of the host's table; it must outlive the
    // list. The list fills itself at once, with the areas with unread mail
    // first if asked, so the host's area list must be ready when it is
    // created.
    CAreaListCtrl(const HostServices& services, QWidget* parent, bool unreadFirst = false);

    // Rebuilds every row from the host; the row chosen before stays chosen,
    // row 0 is chosen when it is gone or none was. With areas with unread
    // mail first, those rows come first, each group in the host's order. The
    // counts of a long list come in slices between the window's events, so
    // the list shows at once and fills its counts as they come.
    void Fill();
    void SetUnreadFirst(bool first) { unreadFirst_ = first; }
    // Reads the counts of the echo's row anew (of the selected row when no
    // row has that name); other rows keep theirs.
    void RefreshRow(const QByteArray& name);
    void RefreshSelectedRow();

    // The echo's name exactly as the host gave it: the row's identity.
    static QByteArray EchoName(const QTreeWidgetItem& item);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    QTreeWidgetItem* Row(const QByteArray& name) const;
    void SetCounts(QTreeWidgetItem& item);
    // Counts the rows not counted yet: at least `atLeast`, then as many as
    // a slice of time allows; the rest after the window's next events. With
    // the last row counted, puts the rows with unread mail first if asked.
    void CountSome(int atLeast);
    void PutUnreadFirst();
    // Asks every row's counts again, in slices, while the list is in sight.
    void Recount();
    void SelectChosen();
    // Whether the configuration says area `index` keeps no messages.
    bool IsPassthrough(int index) const;
    void SetEchoColumnWidth(int width);

    const HostServices& services_;
    bool unreadFirst_ = false;
    QTimer countTimer_;
    int nextCount_ = 0;  // the first row whose counts were not asked yet
    QByteArray chosen_;  // the row to keep chosen when the rows are put in order
    bool filling_ = false;
    unsigned fillings_ = 0;      // how many fillings began: one begun inside another ends it
    bool countingFill_ = false;  // the rows counted are the filling's
    QTimer recountTimer_;
    QElapsedTimer countClock_;  // since the counting of the rows began
};

}  // namespace korvina::areapanel

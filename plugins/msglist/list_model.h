// The rows of the message list: an area's messages by position or as
// threads, or the results of a search. Rows of an area are read from the
// base only when the view asks for them, so that the first screen of a huge
// area is there at once and scrolling reads only what comes into sight.
#pragma once

#include <QAbstractItemModel>
#include <functional>
#include <optional>
#include <vector>

#include "plugins/msglist/message_source.h"
#include "plugins/msglist/threads.h"

namespace korvina::msglist {

enum Column { kAreaColumn, kNumberColumn, kFromColumn, kToColumn, kSubjectColumn, kDateColumn };
inline constexpr int kColumnCount = 6;

class MessageModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    using Fetch = std::function<std::optional<RowData>(int position)>;

    explicit MessageModel(QObject* parent = nullptr);

    // Positions 1..count, each read through `fetch` when first shown.
    void SetFlat(int count, Fetch fetch);
    void SetThreads(const Threads& threads, Fetch fetch);
    // New messages at the end of the area, after the rows there are: rows
    // are inserted, nothing already shown is read again or moved, so the
    // view keeps its selection, scrolling and open threads.
    void AppendFlat(int count);
    // `threads` is the old chains with messages added from index `from` on,
    // each old message keeping its parent (AreaThreads::Change::Appended).
    // Returns the rows that got their first answer.
    std::vector<QModelIndex> AppendThreads(const Threads& threads, size_t from);
    // Rows that are already read (search results); more may be appended.
    void SetResults();
    void AppendResult(RowData row);

    // Null for an index of no row, or a row not yet read.
    const RowData* Row(const QModelIndex& index) const;
    // The row as read so far, without reading it: null when never shown.
    const RowData* RowIfRead(const QModelIndex& index) const;
    int PositionOf(const QModelIndex& index) const;
    QModelIndex IndexOfPosition(int position) const;
    int ResultCount() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // A row read turned out to be a deleted message; the view hides it.
    void DeletedFound(const QModelIndex& index) const;

  private:
    struct Node {
        int position = 0;
        int parent = -1;  // node index
        int row = 0;      // among its parent's children (or the top level)
        std::vector<int> children;
    };
    const RowData* Load(int node) const;
    QModelIndex IndexOfNode(int node, int column = 0) const;

    std::vector<Node> nodes_;
    std::vector<int> top_;
    bool flat_ = true;  // node i is row i at the top level, with no children
    Fetch fetch_;
    mutable std::vector<std::optional<RowData>> rows_;
    mutable std::vector<bool> tried_;
};

}  // namespace korvina::msglist

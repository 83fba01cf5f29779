/*
 * Feeds a Qt item view with messages in one of three shapes: a flat list by position, a tree of
 * reply chains, or search results added one by one. A node's number is the internal id of its
 * indexes and its subscript in nodes_, rows_ and tried_, so those three must grow together. In the
 * first two shapes a message is read through fetch_ when its row is first asked for, and the
 * outcome is kept. The Set calls choose the shape and reset the view; the Append calls extend that
 * shape and leave existing node numbers alone.
 */
#include "plugins/msglist/list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <map>

namespace korvina::msglist {

MessageModel::MessageModel(QObject* parent) : QAbstractItemModel(parent) {}

// A count below 0 gives an empty list. Node i holds position i + 1, which IndexOfPosition relies
// on, and top_ stays empty because a flat list takes its rows straight from nodes_.
void MessageModel::SetFlat(int count, Fetch fetch) {
    beginResetModel();
    nodes_.clear();
    top_.clear();
    flat_ = true;
    fetch_ = std::move(fetch);
    const size_t n = static_cast<size_t>(std::max(count, 0));
    nodes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        nodes_[i].position = static_cast<int>(i) + 1;
        nodes_[i].row = static_cast<int>(i);
    }
    rows_.assign(n, std::nullopt);
    tried_.assign(n, false);
    endResetModel();
}

void MessageModel::SetThreads(const Threads& threads, Fetch fetch) {
    beginResetModel();
    nodes_.clear();
    top_.clear();
    flat_ = false;
    fetch_ = std::move(fetch);
    nodes_.resize(threads.size());
    for (size_t i = 0; i < threads.size(); ++i) {
        Node& node = nodes_[i];
        node.position = threads.Position(i);
        node.parent = threads.Parent(i);
        node.children = threads.Children(i);
    }
    // A node's row is its place among its siblings, or in top_ for a root. If node 0 has the
    // children 2 and 5, node 5 gets row 1.
    for (size_t i = 0; i < nodes_.size(); ++i)
        for (size_t k = 0; k < nodes_[i].children.size(); ++k)
            nodes_[nodes_[i].children[k]].row = static_cast<int>(k);
    top_ = threads.Roots();
    for (size_t k = 0; k < top_.size(); ++k)
        nodes_[top_[k]].row = static_cast<int>(k);
    rows_.assign(nodes_.size(), std::nullopt);
    tried_.assign(nodes_.size(), false);
    endResetModel();
}

// The count is the new total, not the number added: with 10 nodes, 12 inserts rows 10 and 11 for
// positions 11 and 12. A total that is not larger changes nothing.
void MessageModel::AppendFlat(int count) {
    const size_t old = nodes_.size();
    if (!flat_ || count < 0 || static_cast<size_t>(count) <= old)
        return;
    const size_t n = static_cast<size_t>(count);
    // Comes before the resize because rowCount reads nodes_.size(), and Qt wants the insertion
    // announced before the count changes.
    beginInsertRows({}, static_cast<int>(old), count - 1);
    nodes_.resize(n);
    for (size_t i = old; i < n; ++i) {
        nodes_[i].position = static_cast<int>(i) + 1;
        nodes_[i].row = static_cast<int>(i);
    }
    rows_.resize(n);
    tried_.resize(n, false);
    endInsertRows();
}

// Nodes below `from` must be the same messages with the same parents as before; a reshaped tree
// needs SetThreads. Returns the nodes, old or new, that got their first answer, and nothing when
// `from` is not the current node count.
std::vector<QModelIndex> MessageModel::AppendThreads(const Threads& threads, size_t from) {
    std::vector<QModelIndex> opened;
    if (flat_ || from != nodes_.size() || threads.size() <= from)
        return opened;
    // The new messages are linked among themselves first, out of the view's
    // sight: only the answers to old messages and the new threads hang from
    // rows the view knows, and each such group goes in with one insertion,
    // so that a large toss costs a few signals, not one per message.
    nodes_.resize(threads.size());
    // Growing the arrays early changes no row count in a tree, since rowCount goes by top_ and the
    // children lists there.
    rows_.resize(threads.size());
    tried_.resize(threads.size(), false);
    std::map<int, std::vector<int>> underOld;  // old parent (-1: the top level) -> new answers
    std::vector<int> branches;                 // the nodes that got their first answer
    for (size_t i = from; i < nodes_.size(); ++i) {
        Node& node = nodes_[i];
        node.position = threads.Position(i);
        node.parent = threads.Parent(i);
        // Every answer to a new message is new: old messages kept their parents.
        node.children = threads.Children(i);
        for (size_t k = 0; k < node.children.size(); ++k)
            nodes_[node.children[k]].row = static_cast<int>(k);
        if (!node.children.empty())
            branches.push_back(static_cast<int>(i));
        // True for old parents and for -1. With `from` 5, node 5 answering node 2 is filed under
        // 2, while node 6 answering node 5 is skipped and arrives as part of 5's subtree.
        if (node.parent < static_cast<int>(from))
            underOld[node.parent].push_back(static_cast<int>(i));
    }
    for (auto& [parent, answers] : underOld) {
        std::vector<int>& siblings = parent >= 0 ? nodes_[parent].children : top_;
        const int first = static_cast<int>(siblings.size());
        // For parent -1 IndexOfNode gives the invalid index, which Qt takes as the top level. Two
        // answers after three siblings are announced as rows 3 to 4.
        beginInsertRows(IndexOfNode(parent), first, first + static_cast<int>(answers.size()) - 1);
        for (size_t k = 0; k < answers.size(); ++k) {
            nodes_[answers[k]].row = first + static_cast<int>(k);
            siblings.push_back(answers[k]);
        }
        endInsertRows();
        if (parent >= 0 && first == 0)
            branches.push_back(parent);
    }
    // Indexes are made only now because new nodes under old parents, and new roots, got their rows
    // in the loop above.
    for (const int node : branches)
        opened.push_back(IndexOfNode(node));
    return opened;
}

void MessageModel::SetResults() {
    beginResetModel();
    nodes_.clear();
    top_.clear();
    flat_ = true;
    // A flat model without a fetcher is how IndexOfPosition tells results from an area's list.
    fetch_ = nullptr;
    rows_.clear();
    tried_.clear();
    endResetModel();
}

void MessageModel::AppendResult(RowData row) {
    const int at = static_cast<int>(nodes_.size());
    beginInsertRows({}, at, at);
    Node node;
    node.position = row.position;
    node.row = at;
    nodes_.push_back(node);
    rows_.emplace_back(std::move(row));
    // The row came complete, so Load must not try to fetch it.
    tried_.push_back(true);
    endInsertRows();
}

int MessageModel::ResultCount() const {
    return static_cast<int>(nodes_.size());
}

const RowData* MessageModel::Load(int node) const {
    if (node < 0 || static_cast<size_t>(node) >= nodes_.size())
        return nullptr;
    if (!tried_[node]) {
        // Marked before fetching, so a message that cannot be read is not tried again at every
        // repaint, and DeletedFound is emitted at most once per node between resets.
        tried_[node] = true;
        if (fetch_)
            rows_[node] = fetch_(nodes_[node].position);
        if (rows_[node] && rows_[node]->deleted)
            emit DeletedFound(IndexOfNode(node));
    }
    return rows_[node] ? &*rows_[node] : nullptr;
}

// Looks only at what was already read, so unlike Row it never causes a fetch.
const RowData* MessageModel::RowIfRead(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= nodes_.size())
        return nullptr;
    const auto& row = rows_[index.internalId()];
    return row ? &*row : nullptr;
}

const RowData* MessageModel::Row(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    return Load(static_cast<int>(index.internalId()));
}

int MessageModel::PositionOf(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= nodes_.size())
        return 0;
    return nodes_[index.internalId()].position;
}

QModelIndex MessageModel::IndexOfNode(int node, int column) const {
    // Also turns the parent number -1 of a root into the invalid index, as parent() needs.
    if (node < 0 || static_cast<size_t>(node) >= nodes_.size())
        return {};
    return createIndex(nodes_[node].row, column, static_cast<quintptr>(node));
}

QModelIndex MessageModel::IndexOfPosition(int position) const {
    if (flat_ && fetch_) {
        return position >= 1 && static_cast<size_t>(position) <= nodes_.size()
                   ? IndexOfNode(position - 1)
                   : QModelIndex();
    }
    if (!flat_) {
        // Threads keep their messages in position order.
        auto it = std::lower_bound(nodes_.begin(), nodes_.end(), position,
                                   [](const Node& node, int p) { return node.position < p; });
        // A position without a node lands on the next one: among 1, 2 and 4, looking for 3 finds
        // 4, and the comparison rejects it.
        return it != nodes_.end() && it->position == position
                   ? IndexOfNode(static_cast<int>(it - nodes_.begin()))
                   : QModelIndex();
    }
    // Results come in no promised order and may repeat a position from another area, so this is a
    // plain scan and the first match wins.
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].position == position)
            return IndexOfNode(static_cast<int>(i));
    return {};
}

QModelIndex MessageModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumnCount)
        return {};
    if (!parent.isValid()) {
        if (flat_)
            return static_cast<size_t>(row) < nodes_.size()
                       ? createIndex(row, column, static_cast<quintptr>(row))
                       : QModelIndex();
        return static_cast<size_t>(row) < top_.size() ? IndexOfNode(top_[row], column)
                                                      : QModelIndex();
    }
    const size_t p = parent.internalId();
    if (p >= nodes_.size() || static_cast<size_t>(row) >= nodes_[p].children.size())
        return {};
    return IndexOfNode(nodes_[p].children[row], column);
}

QModelIndex MessageModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() >= nodes_.size())
        return {};
    return IndexOfNode(nodes_[child.internalId()].parent);
}

int MessageModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(flat_ ? nodes_.size() : top_.size());
    // By Qt's convention only column 0 has children; answering for the others would repeat the
    // subtree under each.
    if (parent.column() != 0 || parent.internalId() >= nodes_.size())
        return 0;
    return static_cast<int>(nodes_[parent.internalId()].children.size());
}

int MessageModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant MessageModel::data(const QModelIndex& index, int role) const {
    // Other roles are turned away before Row is called, so they cannot cause a message to be read.
    if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::ForegroundRole &&
        role != Qt::ToolTipRole)
        return {};
    const RowData* row = Row(index);
    // An unreadable message still shows its position in the number column; its other cells stay
    // blank.
    if (!row) {
        if (role == Qt::DisplayRole && index.column() == kNumberColumn)
            return PositionOf(index);
        return {};
    }
    switch (role) {
        case Qt::FontRole:
            if (row->unread) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            // Mail for the user stands out as the message view marks it.
            return row->toUser ? QVariant(QBrush(QColor(255, 255, 0))) : QVariant();
        case Qt::ToolTipRole:
            return index.column() == kSubjectColumn ? QVariant(row->subject) : QVariant();
        default:
            break;
    }
    switch (index.column()) {
        case kAreaColumn:
            return row->area;
        case kNumberColumn:
            return row->position;
        case kFromColumn:
            return row->from;
        case kToColumn:
            return row->toUser ? row->to + QStringLiteral(" \u25C4") : row->to;
        case kSubjectColumn:
            return row->subject;
        case kDateColumn:
            return row->date;
        default:
            return {};
    }
}

QVariant MessageModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so the order must follow the column constants and there must be at
    // least kColumnCount entries.
    static const char* const kHeadings[] = {"Area", "#", "From", "To", "Subject", "Date"};
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeadings[section])
                                                  : QVariant();
}

}  // namespace korvina::msglist

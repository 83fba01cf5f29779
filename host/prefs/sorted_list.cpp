/*
 * Keeps two forms of each row: the decoded text to show and the raw bytes as item data. Sorting,
 * searching and reading back use the bytes, through ItemText, so a lossy decoding cannot affect
 * them. The list and combo versions share two search templates, which reach a row's text through a
 * callback.
 */
#include "host/prefs/sorted_list.h"

#include <QComboBox>
#include <QListWidget>

#include "host/prefs/texts.h"
#include "platform/strings.h"

namespace korvina::prefs {

namespace {

// Used for list rows only; combo rows keep their bytes in the default user data role that
// insertItem and itemData share.
constexpr int kTextRole = Qt::UserRole + 1;

QString Shown(std::string_view text, TextKind kind) {
    return kind == TextKind::FileName ? FromFileName(text) : FromAnsi(text);
}

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromBytes(const QVariant& v) {
    return v.toByteArray().toStdString();
}

// The first row whose text sorts after `text`, so that equal texts keep the
// order in which they came.
template <typename TextAt>
int UpperBound(int count, std::string_view text, TextAt textAt) {
    // Rows before lo sort at or before the text, rows from hi on sort after it. Adding "B" to a,
    // b, c: mid 1 gives lo 2, mid 2 gives hi 2, so it lands at row 2, after b.
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (platform::CompareNoCase(textAt(mid), text) <= 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Linear, because a list filled with InsertAt need not be sorted.
template <typename TextAt>
int FindNoCase(int count, std::string_view text, TextAt textAt) {
    for (int row = 0; row < count; ++row) {
        if (platform::EqualsNoCase(textAt(row), text))
            return row;
    }
    return -1;
}

}  // namespace

int InsertAt(QListWidget& list, int row, std::string_view text, TextKind kind) {
    if (row < 0 || row > list.count())
        row = list.count();
    auto* item = new QListWidgetItem(Shown(text, kind));
    item->setData(kTextRole, Bytes(text));
    list.insertItem(row, item);
    return row;
}

int AddSorted(QListWidget& list, std::string_view text, TextKind kind) {
    const int row = UpperBound(list.count(), text, [&](int r) { return ItemText(list, r); });
    return InsertAt(list, row, text, kind);
}

int AddSorted(QComboBox& combo, std::string_view text, TextKind kind) {
    const int row = UpperBound(combo.count(), text, [&](int r) { return ItemText(combo, r); });
    combo.insertItem(row, Shown(text, kind), Bytes(text));
    return row;
}

std::string ItemText(const QListWidget& list, int row) {
    const QListWidgetItem* item = list.item(row);
    return item ? FromBytes(item->data(kTextRole)) : std::string();
}

std::string ItemText(const QComboBox& combo, int row) {
    // A row that does not exist yields an empty string here too, from an invalid QVariant.
    return FromBytes(combo.itemData(row));
}

int FindExact(const QListWidget& list, std::string_view text) {
    return FindNoCase(list.count(), text, [&](int r) { return ItemText(list, r); });
}

int FindExact(const QComboBox& combo, std::string_view text) {
    return FindNoCase(combo.count(), text, [&](int r) { return ItemText(combo, r); });
}

int SelectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

}  // namespace korvina::prefs

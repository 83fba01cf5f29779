// List boxes and combo boxes that keep their items sorted without regard to
// case, as the dialogs' sorted lists do.
//
// Each item keeps the host's 8-bit text exactly (file names and AKAs may hold
// bytes that do not survive a round trip through the toolkit's strings); the
// shown text is decoded from it. Items that differ only in case sort in the
// order they were added.
#pragma once

#include <string>
#include <string_view>

class QComboBox;
class QListWidget;

namespace korvina::prefs {

enum class TextKind { FileName, Ansi };

// Inserts `text` at its sorted place and returns its row. Nothing is selected.
int AddSorted(QListWidget& list, std::string_view text, TextKind kind);
int AddSorted(QComboBox& combo, std::string_view text, TextKind kind);

// Inserts `text` at `row` (past the end: appends), for a list whose order is
// the user's. Returns its row.
int InsertAt(QListWidget& list, int row, std::string_view text, TextKind kind);

// The 8-bit text of a row.
std::string ItemText(const QListWidget& list, int row);
std::string ItemText(const QComboBox& combo, int row);

// The first row whose text equals `text` without regard to case, or -1.
int FindExact(const QListWidget& list, std::string_view text);
int FindExact(const QComboBox& combo, std::string_view text);

// The selected row of a single-selection list, or -1.
int SelectedRow(const QListWidget& list);

}  // namespace korvina::prefs

/*
 * Changes the stored rows one at a time and reports each change after it is made, so a listener
 * already sees the new rows; a row out of range changes and reports nothing.
 */
#include "platform/qt/list_rows.h"

namespace vqt {

void ListRows::insert(int row, const QString& text, const QIcon* icon) {
  if (row < 0 || row > count()) return;
  rows_.insert(row, rowOf(text, icon));
  tell(Change::Inserted, row, row);
}

void ListRows::replace(int row, const QString& text, const QIcon* icon) {
  if (row < 0 || row >= count()) return;
  rows_[row] = rowOf(text, icon);
  tell(Change::Replaced, row, row);
}

void ListRows::remove(int row) {
  if (row < 0 || row >= count()) return;
  rows_.removeAt(row);
  tell(Change::Removed, row, row);
}

void ListRows::move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count()) return;
  // With rows A, B, C, move(0, 2) gives B, C, A: `to` is the row's final place.
  rows_.move(from, to);
  tell(Change::Moved, from, to);
}

}  // namespace vqt

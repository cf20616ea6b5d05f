#pragma once
// The rows a component's list widget shows: a text and an optional icon
// each, kept by the view beside the component's own strings (a held list
// shows its old rows until the hold ends). Each change is one row inserted,
// replaced or removed (a move: one taken out, one put in) and says so to
// the widget; only a reset says "all".
// A row out of range changes nothing, so that the view can tell rows out of
// step by their count and build them again.
// The rows are held as plain values, not as an item object per row, and
// not behind an item model: a Load of 10,000 rows into four lists would
// otherwise allocate and free tens of thousands of items, and each list
// would carry a model, a selection model and their signals from the start.

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

namespace vqt {

class ListRows {
 public:
  // One row as the list holds it. A row without an icon holds none, not a
  // null one: a null icon held would still make room for one before the
  // text.
  struct Row {
    QString text;
    QIcon icon;
    bool hasIcon = false;
  };

  // Told after each change: its kind and its row (a move: from `row` to
  // `to`; otherwise `to` is `row`, and a reset names row 0).
  enum class Change { Inserted, Replaced, Removed, Moved, Reset };
  std::function<void(Change kind, int row, int to)> changed;

  int count() const { return static_cast<int>(rows_.size()); }
  const Row& at(int row) const { return rows_[row]; }
  // A row is a text and an icon (nullptr: none); a list has icons on all
  // its rows or on none. row may be count() (a new last row).
  void insert(int row, const QString& text, const QIcon* icon);
  // The row takes the new text and icon in place.
  void replace(int row, const QString& text, const QIcon* icon);
  void remove(int row);
  // A move is the row taken out and put in again at `to` (counted among
  // the rows left after taking it out).
  void move(int from, int to);
  // All rows anew, `count` of them, row i showing text(i) and icon(i).
  template <typename Text, typename Icon>
  void reset(int count, Text text, Icon icon) {
    QList<Row> rows;
    // Room for rows added after (files picked after a Load): the first of
    // them then moves none of the rows already there.
    rows.reserve(count + count / 2);
    for (int i = 0; i < count; ++i) rows.append(rowOf(text(i), icon(i)));
    rows_ = std::move(rows);
    tell(Change::Reset, 0, 0);
  }

 private:
  static Row rowOf(const QString& text, const QIcon* icon) {
    return icon ? Row{text, *icon, true} : Row{text, QIcon(), false};
  }
  void tell(Change kind, int row, int to) {
    if (changed) changed(kind, row, to);
  }
  QList<Row> rows_;
};

}  // namespace vqt

// A row moves as its bytes (its text and icon are shared handles), so that
// making room in a list of many rows moves memory rather than each row.
Q_DECLARE_TYPEINFO(vqt::ListRows::Row, Q_RELOCATABLE_TYPE);

#pragma once
// The rows a component's list widget shows: a text and an optional icon
// each, kept by the view beside the component's own strings (a held list
// shows its old rows until the hold ends). Each change is one row inserted,
// replaced or removed (a move: one taken out, one put in) and says so to
// the widget; only a reset says "all".
// A row out of range changes nothing, so that the view can tell rows out of
// step by their count and build them again.
// The rows are held as plain values, not as an item object per row: a Load
// of 10,000 rows into four lists would otherwise allocate and free tens of
// thousands of items. The model is a small item model of our own with no
// signals or slots of its own (no meta-object to carry), shared by both
// programs.

#include <QIcon>
#include <QList>
#include <QString>
#include <memory>

class QAbstractItemModel;
class QObject;

namespace vqt {

class ListRows {
 public:
  // The model is owned by parent.
  explicit ListRows(QObject* parent);
  QAbstractItemModel* model() const;

  int count() const;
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
    resetTo(std::move(rows));
  }

  // One row as the model holds it. A row without an icon holds none, not a
  // null one: a null icon held would still make room for one before the
  // text.
  struct Row {
    QString text;
    QIcon icon;
    bool hasIcon = false;
  };

 private:
  class Model;
  static Row rowOf(const QString& text, const QIcon* icon) {
    return icon ? Row{text, *icon, true} : Row{text, QIcon(), false};
  }
  void resetTo(QList<Row>&& rows);
  Model* model_;
};

}  // namespace vqt

// A row moves as its bytes (its text and icon are shared handles), so that
// making room in a list of many rows moves memory rather than each row.
Q_DECLARE_TYPEINFO(vqt::ListRows::Row, Q_RELOCATABLE_TYPE);

#pragma once
// The rows a component's list widget shows: a text and an optional icon
// each, kept by the view beside the component's own strings (a held list
// shows its old rows until the hold ends). Each change is one row inserted,
// replaced or removed (a move: one taken out, one put in) and says so to
// the widget; only a reset says "all".
// A row out of range changes nothing, so that the view can tell rows out of
// step by their count and build them again.
// The rows are a Qt item model of Qt's own, not a subclass of one: a
// subclass would bring the installer, which travels on the first disk, a
// copy of the model's whole virtual table.

#include <QList>
#include <QString>
#include <utility>

class QAbstractItemModel;
class QIcon;
class QObject;
class QStandardItem;
class QStandardItemModel;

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
  // A row with an icon is a new row in its place (it rarely changes); a
  // plain row takes the new text.
  void replace(int row, const QString& text, const QIcon* icon);
  void remove(int row);
  // A move is the row taken out and put in again at `to` (counted among
  // the rows left after taking it out).
  void move(int from, int to);
  // All rows anew, `count` of them, row i showing text(i) and icon(i).
  template <typename Text, typename Icon>
  void reset(int count, Text text, Icon icon) {
    QList<QStandardItem*> items(count);
    // The list is this function's own: its items are filled in place.
    auto** at = const_cast<QStandardItem**>(std::as_const(items).data());
    for (int i = 0; i < count; ++i) at[i] = itemOf(text(i), icon(i));
    resetTo(items);
  }

 private:
  static QStandardItem* itemOf(const QString& text, const QIcon* icon);
  void resetTo(const QList<QStandardItem*>& items);
  QStandardItemModel* model_;
};

}  // namespace vqt

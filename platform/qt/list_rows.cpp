#include "platform/qt/list_rows.h"

#include <QStandardItemModel>

namespace vqt {

// A row without an icon holds none, not a null one: a null icon held would
// still make room for one before the text.
QStandardItem* ListRows::itemOf(const QString& text, const QIcon* icon) {
  auto* item = new QStandardItem(text);
  if (icon) item->setIcon(*icon);
  return item;
}

ListRows::ListRows(QObject* parent) : model_(new QStandardItemModel(parent)) {}

QAbstractItemModel* ListRows::model() const { return model_; }

int ListRows::count() const { return model_->rowCount(); }

void ListRows::insert(int row, const QString& text, const QIcon* icon) {
  if (row < 0 || row > count()) return;
  model_->insertRow(row, QList<QStandardItem*>{itemOf(text, icon)});
}

void ListRows::replace(int row, const QString& text, const QIcon* icon) {
  if (row < 0 || row >= count()) return;
  if (icon) {
    model_->setItem(row, itemOf(text, icon));
  } else {
    model_->item(row)->setText(text);
  }
}

void ListRows::remove(int row) {
  if (row < 0 || row >= count()) return;
  model_->removeRow(row);
}

void ListRows::move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count()) return;
  model_->insertRow(to, model_->takeRow(from));
}

void ListRows::resetTo(const QList<QStandardItem*>& items) {
  // One reset, then all rows in one insertion (a column of them).
  model_->clear();
  model_->appendColumn(items);
}

}  // namespace vqt

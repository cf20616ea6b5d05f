#include "platform/qt/list_rows.h"

#include <QAbstractListModel>

namespace vqt {

// One column of rows, read-only to the view: the view shows what the
// component holds, and every change comes through ListRows.
class ListRows::Model : public QAbstractListModel {
 public:
  explicit Model(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows.size()) return QVariant();
    const Row& row = rows[index.row()];
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: return row.text;
      case Qt::DecorationRole: return row.hasIcon ? QVariant(row.icon) : QVariant();
      default: return QVariant();
    }
  }

  void insert(int at, Row&& row) {
    beginInsertRows(QModelIndex(), at, at);
    rows.insert(at, std::move(row));
    endInsertRows();
  }
  void replace(int at, Row&& row) {
    rows[at] = std::move(row);
    const QModelIndex changed = index(at, 0);
    emit dataChanged(changed, changed);
  }
  void remove(int at) {
    beginRemoveRows(QModelIndex(), at, at);
    rows.removeAt(at);
    endRemoveRows();
  }
  void resetTo(QList<Row>&& all) {
    beginResetModel();
    rows = std::move(all);
    endResetModel();
  }

  QList<Row> rows;
};

ListRows::ListRows(QObject* parent) : model_(new Model(parent)) {}

QAbstractItemModel* ListRows::model() const { return model_; }

int ListRows::count() const { return static_cast<int>(model_->rows.size()); }

void ListRows::insert(int row, const QString& text, const QIcon* icon) {
  if (row < 0 || row > count()) return;
  model_->insert(row, rowOf(text, icon));
}

void ListRows::replace(int row, const QString& text, const QIcon* icon) {
  if (row < 0 || row >= count()) return;
  model_->replace(row, rowOf(text, icon));
}

void ListRows::remove(int row) {
  if (row < 0 || row >= count()) return;
  model_->remove(row);
}

void ListRows::move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count()) return;
  Row moved = model_->rows[from];
  model_->remove(from);
  model_->insert(to, std::move(moved));
}

void ListRows::resetTo(QList<Row>&& rows) { model_->resetTo(std::move(rows)); }

}  // namespace vqt

#include "platform/qt/focus_caret.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QListWidget>
#include <QTableView>

namespace vqt {

FocusCaret::FocusCaret() { qApp->installEventFilter(this); }

FocusCaret::~FocusCaret() {
  qApp->removeEventFilter(this);
  delete frame_;
}

bool FocusCaret::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Paint) return false;
  // The list itself (focus) or its viewport (painted after every change):
  // the components' lists (tables of one column) and the dialogs' lists.
  auto listOf = [](QObject* o) -> QAbstractItemView* {
    if (auto* table = qobject_cast<QTableView*>(o)) return table;
    return qobject_cast<QListWidget*>(o);
  };
  QAbstractItemView* list = listOf(watched);
  if (!list && watched->parent()) list = listOf(watched->parent());
  if (!list || (watched != list && watched != list->viewport())) return false;
  if (list->hasFocus()) {
    place(*list);
  } else if (frame_ && frame_->parent() == list->viewport()) {
    frame_->hide();
  }
  return false;
}

void FocusCaret::place(QAbstractItemView& list) {
  QWidget* viewport = list.viewport();
  if (!frame_ || frame_->parent() != viewport) {
    delete frame_;
    frame_ = new QFrame(viewport);
    frame_->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The selected row, else the first; an empty list shows the first row's
  // place (its rows are 16 pixels tall).
  const int row = std::max(0, list.currentIndex().row());
  QRect rect = row < list.model()->rowCount() ? list.visualRect(list.model()->index(row, 0)) : QRect(0, 0, 0, 16);
  rect.setLeft(0);
  // As wide as the rows, which may run on beyond the viewport (under the
  // neighbour of a column that hides its scroll bar there).
  int width = viewport->width();
  if (auto* table = qobject_cast<QTableView*>(&list)) width = std::max(width, table->columnWidth(0));
  rect.setWidth(width);
  frame_->setGeometry(rect);
  frame_->show();
}

}  // namespace vqt

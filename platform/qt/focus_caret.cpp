#include "platform/qt/focus_caret.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QListWidget>

#include "platform/qt/widgets.h"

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
  // the components' lists and the dialogs' lists.
  auto listOf = [](QObject* o) -> QAbstractScrollArea* {
    if (RowsList* rows = RowsList::of(o)) return rows;
    return qobject_cast<QListWidget*>(o);
  };
  QAbstractScrollArea* list = listOf(watched);
  if (!list && watched->parent()) list = listOf(watched->parent());
  if (!list || (watched != list && watched != list->viewport())) return false;
  if (list->hasFocus()) {
    place(*list);
  } else if (frame_ && frame_->parent() == list->viewport()) {
    frame_->hide();
  }
  return false;
}

void FocusCaret::place(QAbstractScrollArea& list) {
  QWidget* viewport = list.viewport();
  if (!frame_ || frame_->parent() != viewport) {
    delete frame_;
    frame_ = new QFrame(viewport);
    frame_->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The selected row, else the first; an empty list shows the first row's
  // place. As wide as the rows, which may run on beyond the viewport (under
  // the neighbour of a column that hides its scroll bar there).
  QRect rect;
  if (RowsList* rows = RowsList::of(&list)) {
    rect = rows->rowRect(std::max(0, rows->currentRow()));
  } else {
    auto& dialogList = static_cast<QListWidget&>(list);
    const int row = std::max(0, dialogList.currentRow());
    rect = row < dialogList.count() ? dialogList.visualItemRect(dialogList.item(row)) : QRect(0, 0, 0, 16);
    rect.setLeft(0);
    rect.setWidth(viewport->width());
  }
  frame_->setGeometry(rect);
  frame_->show();
}

}  // namespace vqt

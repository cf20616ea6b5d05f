#include "platform/qt/focus_caret.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QListWidget>

namespace vqt {

FocusCaret::FocusCaret() { qApp->installEventFilter(this); }

FocusCaret::~FocusCaret() {
  qApp->removeEventFilter(this);
  delete frame_;
}

bool FocusCaret::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Paint) return false;
  // The list itself (focus) or its viewport (painted after every change).
  auto* list = qobject_cast<QListWidget*>(watched);
  if (!list && watched->parent()) list = qobject_cast<QListWidget*>(watched->parent());
  if (!list) return false;
  if (list->hasFocus()) {
    place(*list);
  } else if (frame_ && frame_->parent() == list->viewport()) {
    frame_->hide();
  }
  return false;
}

void FocusCaret::place(QListWidget& list) {
  QWidget* viewport = list.viewport();
  if (!frame_ || frame_->parent() != viewport) {
    delete frame_;
    frame_ = new QFrame(viewport);
    frame_->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The selected row, else the first; an empty list shows the first row's
  // place (its rows are 16 pixels tall).
  const int row = std::max(0, list.currentRow());
  QRect rect = row < list.count() ? list.visualItemRect(list.item(row)) : QRect(0, 0, 0, 16);
  rect.setLeft(0);
  rect.setWidth(viewport->width());
  frame_->setGeometry(rect);
  frame_->show();
}

}  // namespace vqt

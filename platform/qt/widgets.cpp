#include "platform/qt/widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

namespace vqt {

namespace {

MouseInput inputOf(QMouseEvent* event) {
  MouseInput in;
  switch (event->button()) {
    case Qt::RightButton: in.button = 1; break;
    case Qt::MiddleButton: in.button = 2; break;
    default: in.button = 0;
  }
  in.leftHeld = event->buttons() & Qt::LeftButton;
  in.rightHeld = event->buttons() & Qt::RightButton;
  in.shift = event->modifiers() & Qt::ShiftModifier;
  in.ctrl = event->modifiers() & Qt::ControlModifier;
  in.x = event->position().toPoint().x();
  in.y = event->position().toPoint().y();
  return in;
}

}  // namespace

ComponentList::ComponentList(QTableView* list) : list_(list), rows_(list) {
  // The headers are hidden before the rows come: the list then lays out
  // its new column without measuring a header it never shows.
  list_->horizontalHeader()->hide();
  QHeaderView* rowsHeader = list_->verticalHeader();
  rowsHeader->hide();
  list_->setModel(rows_.model());
  // One column as wide as the list, rows of rowHeight_ pixels, no headers,
  // no grid, lines not wrapped: a list widget's look. A row's text is
  // clipped, not shortened.
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->horizontalHeader()->setStretchLastSection(true);
  rowsHeader->setMinimumSectionSize(1);
  rowsHeader->setDefaultSectionSize(rowHeight_);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus on, not the current cell.
  list_->setTabKeyNavigation(false);
  list_->setMouseTracking(true);
  list_->setFrameShape(QFrame::Box);
  list_->setLineWidth(1);
  // The top row is the component's alone: a new current row does not
  // scroll the list by itself.
  list_->setAutoScroll(false);
}

void ComponentList::setRowHeight(int pixels) {
  pixels = pixels > 0 ? pixels : 16;
  if (pixels == rowHeight_) return;
  rowHeight_ = pixels;
  list_->verticalHeader()->setDefaultSectionSize(rowHeight_);
}

void ComponentList::showPlace(int itemIndex, int topIndex) {
  const QSignalBlocker block(list_);
  QItemSelectionModel* selection = list_->selectionModel();
  if (itemIndex < 0 || itemIndex >= rows_.count()) {
    // (Both return at once when there is nothing to clear.)
    list_->clearSelection();
    selection->clearCurrentIndex();
  } else {
    // Selecting the row that is selected already changes nothing.
    selection->setCurrentIndex(rows_.model()->index(itemIndex, 0), QItemSelectionModel::ClearAndSelect);
  }
  // The scroll range follows the rows only once they are laid out, which
  // the list does later on its own; a top row beyond the range lays them
  // out now.
  QScrollBar* bar = list_->verticalScrollBar();
  bar->setValue(topIndex);
  if (bar->value() != topIndex) {
    list_->doItemsLayout();
    bar->setValue(topIndex);
  }
}

void ComponentList::watchWith(QObject* filter) {
  list_->installEventFilter(filter);
  list_->viewport()->installEventFilter(filter);
}

bool ComponentList::takeInput(QObject* watched, QEvent* event) {
  if (watched != list_ && watched != list_->viewport()) return false;
  auto mouse = [event](const std::function<void(const MouseInput&)>& hook) {
    if (hook) hook(inputOf(static_cast<QMouseEvent*>(event)));
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      list_->setFocus(Qt::MouseFocusReason);
      mouse(onPress);
      return true;
    case QEvent::MouseMove: mouse(onMove); return true;
    case QEvent::MouseButtonRelease: mouse(onRelease); return true;
    case QEvent::MouseButtonDblClick:
      // The second press of a double click is a press as well; only the
      // left button's double click is one of the list's.
      mouse(onPress);
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) mouse(onDoubleClick);
      return true;
    case QEvent::Wheel:
      if (list_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return false;
      // Not accepted: the wheel goes on to the parent.
      event->ignore();
      return true;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (watched != list_) return false;
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return false;
      }
      // Shift+F10 stands in for the menu key.
      const int code =
          key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier) ? int(Qt::Key_Menu) : key->key();
      if (onKey && onKey(code, key->text())) return true;
      event->ignore();
      return true;
    }
    default: return false;
  }
}

void paintGauge(QWidget& widget, QPainter& painter, const GaugeLook& look) {
  const QRect outer = widget.rect();
  painter.setPen(Qt::black);
  painter.setBrush(look.back);
  painter.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  const int span = look.max > look.min ? look.max - look.min : 1;
  const int percent = std::clamp((look.progress - look.min) * 100 / span, 0, 100);
  QRect bar = inner;
  bar.setWidth(inner.width() * percent / 100);
  painter.fillRect(bar, look.fore);
  const QString figure = QString::number(percent) + "%";
  painter.setFont(widget.font());
  painter.setClipRect(inner);
  painter.setPen(look.text);
  painter.drawText(inner, Qt::AlignCenter, figure);
}

}  // namespace vqt

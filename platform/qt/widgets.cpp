#include "platform/qt/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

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

ComponentList::ComponentList(QWidget* parent) : QListWidget(parent) {
  // Every row is rowHeight_ tall through the rows' size hints (no delegate
  // class of its own); a row takes the list's width, its text is clipped,
  // not shortened.
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(true);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
}

void ComponentList::setRowHeight(int pixels) {
  rowHeight_ = pixels > 0 ? pixels : 16;
  sizeRows();
  doItemsLayout();
}

void ComponentList::sizeRows() {
  for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(0, rowHeight_));
}

void ComponentList::showState(const QStringList& rows, int itemIndex, int topIndex) {
  if (rows != shown_) {
    clear();
    addItems(rows);
    sizeRows();
    shown_ = rows;
  }
  const QSignalBlocker block(this);
  if (itemIndex >= 0 && itemIndex < count()) {
    setCurrentRow(itemIndex, QItemSelectionModel::ClearAndSelect);
  } else {
    clearSelection();
    setCurrentRow(-1);
  }
  verticalScrollBar()->setValue(topIndex);
}

void ComponentList::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (onPress) onPress(inputOf(event));
}

void ComponentList::mouseMoveEvent(QMouseEvent* event) {
  if (onMove) onMove(inputOf(event));
}

void ComponentList::mouseReleaseEvent(QMouseEvent* event) {
  if (onRelease) onRelease(inputOf(event));
}

void ComponentList::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press as well.
  if (onPress) onPress(inputOf(event));
  if (onDoubleClick) onDoubleClick(inputOf(event));
}

void ComponentList::keyPressEvent(QKeyEvent* event) {
  if (onKey && onKey(event->key(), event->text())) return;
  event->ignore();
}

void ComponentList::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls only where the list shows a scroll bar of its own.
  if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return event->ignore();
  QListWidget::wheelEvent(event);
}

GaugeView::GaugeView(QWidget* parent) : QWidget(parent) {}

GaugeView::GaugeView(ui::TControl& control, Paint paint, QWidget* parent)
    : QWidget(parent), control_(&control), paint_(paint) {}

void GaugeView::setRange(int minValue, int maxValue) {
  min_ = minValue;
  max_ = maxValue > minValue ? maxValue : minValue + 1;
  update();
}

void GaugeView::setProgress(int value) {
  if (value == progress_) return;
  progress_ = value;
  // The install run copies inside one click handler; the gauge shows each
  // new value at once, without waiting for the event loop.
  repaint();
}

void GaugeView::setColours(const QColor& back, const QColor& fore, const QColor& text) {
  back_ = back;
  fore_ = fore;
  text_ = text;
  update();
}

void GaugeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (paint_) return paint_(*this, painter, *control_);
  const QRect outer = rect();
  painter.setPen(Qt::black);
  painter.setBrush(back_);
  painter.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  const int percent = std::clamp((progress_ - min_) * 100 / (max_ - min_), 0, 100);
  QRect bar = inner;
  bar.setWidth(inner.width() * percent / 100);
  painter.fillRect(bar, fore_);
  const QString figure = QString::number(percent) + "%";
  painter.setFont(font());
  painter.setClipRect(inner);
  painter.setPen(text_);
  painter.drawText(inner, Qt::AlignCenter, figure);
}

}  // namespace vqt

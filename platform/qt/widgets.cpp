#include "platform/qt/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QScrollBar>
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

// The property that marks a RowsList among the plain scroll areas (the
// programs carry no type information to cast by).
constexpr char kRowsListMark[] = "vqtRowsList";
// The size the rows' icons are drawn at, at most: room to spare in a row
// of 16 pixels.
constexpr QSize kIconSize(14, 14);

RowsList::RowsList(QWidget* parent) : QAbstractScrollArea(parent) {
  setProperty(kRowsListMark, true);
  // A list widget's look: a plain box, no horizontal scrolling (a row's
  // text is clipped, not shortened), the rows on the base colour.
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setRange(0, 0);
  rows_.changed = [this](ListRows::Change kind, int row, int to) { rowsChanged(kind, row, to); };
}

RowsList* RowsList::of(QObject* widget) {
  // A plain scroll area (the list declares no meta-object of its own) that
  // carries the mark.
  if (!widget || widget->metaObject() != &QAbstractScrollArea::staticMetaObject) return nullptr;
  return widget->property(kRowsListMark).toBool() ? static_cast<RowsList*>(widget) : nullptr;
}

void RowsList::setRowHeight(int pixels) {
  pixels = pixels > 0 ? pixels : 16;
  if (pixels == rowHeight_) return;
  rowHeight_ = pixels;
  updateRange();
  viewport()->update();
}

void RowsList::setRowWidth(int pixels) {
  rowWidth_ = std::max(0, pixels);
  viewport()->update();
}

int RowsList::rowWidth() const { return std::max(rowWidth_, viewport()->width()); }

int RowsList::topRow() const { return verticalScrollBar()->value(); }

QRect RowsList::rowRect(int row) const { return QRect(0, (row - topRow()) * rowHeight_, rowWidth(), rowHeight_); }

void RowsList::repaintRow(int row) {
  if (row < 0) return;
  const QRect rect = rowRect(row);
  if (rect.intersects(viewport()->rect())) viewport()->update(rect);
}

void RowsList::rowsChanged(ListRows::Change kind, int row, int to) {
  using Change = ListRows::Change;
  // The rows whose look changed: the one replaced, those between a move's
  // two places, every row from one put in or taken out on (they shift).
  int first = std::min(row, to), last = std::max(row, to);
  if (kind != Change::Replaced && kind != Change::Moved) {
    // The selected row shown stays a row of the list.
    if (current_ >= rows_.count()) current_ = -1;
    updateRange();
    last = -1;
  }
  QRect rect = rowRect(first);
  rect.setBottom(last < 0 ? viewport()->height() : rowRect(last).bottom());
  rect = rect.intersected(viewport()->rect());
  if (!rect.isEmpty()) viewport()->update(rect);
}

void RowsList::updateRange() {
  // The last row ends the range once it is the last whole row shown.
  const int shown = std::max(1, viewport()->height() / rowHeight_);
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(shown);
  bar->setRange(0, std::max(0, rows_.count() - shown));
}

void RowsList::showPlace(int itemIndex, int topIndex) {
  const int current = itemIndex >= 0 && itemIndex < rows_.count() ? itemIndex : -1;
  if (current != current_) {
    repaintRow(current_);
    current_ = current;
    repaintRow(current_);
  }
  verticalScrollBar()->setValue(topIndex);
}

void RowsList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateRange();
}

// The selected row shows whether the list has the focus (its focus
// rectangle) and the window is active (its highlight): it is painted
// again when either changes.
void RowsList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  repaintRow(current_);
}

void RowsList::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  repaintRow(current_);
}

void RowsList::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) repaintRow(current_);
}

void RowsList::scrollContentsBy(int, int dy) {
  // The shown pixels move by the rows scrolled; only the rows brought in
  // are painted.
  if (dy) viewport()->scroll(0, dy * rowHeight_);
}

void RowsList::paintEvent(QPaintEvent* event) {
  const QRect area = event->rect();
  const int top = topRow();
  const int first = top + std::max(0, area.top()) / rowHeight_;
  const int last = std::min(rows_.count() - 1, top + area.bottom() / rowHeight_);
  if (first > last) return;
  QPainter painter(viewport());
  // Each row as an item view draws its items: the style's item look, the
  // widget's font and palette, the selected row highlighted, the focus
  // rectangle on it while the list has the focus; the window's
  // activation counts only while the list has the focus.
  QStyleOptionViewItem base;
  base.initFrom(this);
  const bool focus = hasFocus();
  base.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
  if (!focus) base.state &= ~QStyle::State_Active;
  base.font = font();
  base.decorationPosition = QStyleOptionViewItem::Left;
  base.decorationAlignment = Qt::AlignCenter;
  base.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  base.textElideMode = Qt::ElideNone;
  base.showDecorationSelected = true;
  base.widget = this;
  const bool enabled = base.state & QStyle::State_Enabled;
  base.palette.setCurrentColorGroup(!enabled                                ? QPalette::Disabled
                                    : (base.state & QStyle::State_Active) ? QPalette::Normal
                                                                           : QPalette::Inactive);
  QStyle* look = style();
  for (int row = first; row <= last; ++row) {
    const ListRows::Row& shown = rows_.at(row);
    QStyleOptionViewItem option = base;
    option.rect = rowRect(row);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = shown.text;
    if (row == current_) {
      option.state |= QStyle::State_Selected;
      if (focus) option.state |= QStyle::State_HasFocus;
    }
    if (shown.hasIcon) {
      option.features |= QStyleOptionViewItem::HasDecoration;
      option.icon = shown.icon;
      const QIcon::Mode mode = !enabled                                   ? QIcon::Disabled
                               : (option.state & QStyle::State_Selected) ? QIcon::Selected
                                                                          : QIcon::Normal;
      option.decorationSize = shown.icon.actualSize(kIconSize, mode, QIcon::Off);
    } else {
      option.decorationSize = kIconSize;
    }
    look->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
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

#pragma once
// How the widgets whose look or input differs from Qt's own are put to the
// components' use. They are plain Qt widgets, not subclasses, except the
// list, which paints its own rows: the form's window is the event filter of
// each and hands their events to these helpers before Qt handles them (see
// FormWindow). A subclass of a Qt widget carries a copy of Qt's whole
// virtual table, and the installer, which travels on the first disk,
// carries as little as it can.

#include <QColor>
#include <QStringList>
#include <QAbstractScrollArea>
#include <functional>

#include "platform/qt/list_rows.h"

class QEvent;
class QObject;
class QPainter;
class QWidget;

namespace vqt {

// Mouse buttons and held keys as the component layer counts them.
struct MouseInput {
  int button = 0;      // 0 left, 1 right, 2 middle
  bool leftHeld = false;
  bool rightHeld = false;
  bool shift = false;
  bool ctrl = false;
  int x = 0, y = 0;    // in the list's client area
};

// The widget of a component's list: a scroll area that paints its rows
// itself, a text and an optional icon each, all `rowHeight` pixels tall,
// as a list widget draws its items (the style's item look, the selected
// row highlighted, the focus rectangle on it while the list has the focus).
// It keeps no item model, selection model or headers: a list is as cheap
// to build as a bare scroll area, and a row put in or taken out costs the
// same at any length. Its scroll bar counts rows: its value is the top row,
// its range ends where the last row is the last whole row shown. A scroll
// step moves the shown pixels and paints only the rows it brings in.
// Its one subclass of a Qt widget besides the form window: the rows are
// painted by the list itself.
class RowsList : public QAbstractScrollArea {
 public:
  // The list is owned by parent.
  explicit RowsList(QWidget* parent);
  // The RowsList that widget is, nullptr for any other object.
  static RowsList* of(QObject* widget);
  static const RowsList* of(const QObject* widget) { return of(const_cast<QObject*>(widget)); }

  ListRows& rows() { return rows_; }
  const ListRows& rows() const { return rows_; }
  void setRowHeight(int pixels);  // at least 1; 0 or less: 16
  int rowHeight() const { return rowHeight_; }
  // Rows at least `pixels` wide, running on beyond the viewport where it is
  // narrower (0: as wide as the viewport).
  void setRowWidth(int pixels);
  int rowWidth() const;
  // The selected row shown (-1: none) and the top row.
  int currentRow() const { return current_; }
  int topRow() const;
  // Where row (which may be past the last) lies in the viewport.
  QRect rowRect(int row) const;
  // Shows the selected row (-1: none) and the top row, repainting only
  // what changed.
  void showPlace(int itemIndex, int topIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rowsChanged(ListRows::Change kind, int row, int to);
  void updateRange();
  void repaintRow(int row);

  ListRows rows_;
  int rowHeight_ = 16;
  int rowWidth_ = 0;
  int current_ = -1;
};

// A component list's input: mouse presses, moves and releases and keys go
// to the hooks and change nothing by themselves. Double clicks of the
// left button are reported separately, after the press of the second
// click (another button's second click is a press only). The hooks'
// owner pops up its menu from the release and the keys it gets (the
// desktop's own context menu events, which the list ignores, pop up
// nothing); Shift+F10 comes as the menu key (Qt::Key_Menu). The wheel
// scrolls only a list that shows a scroll bar of its own; elsewhere it goes
// on to the list's parent.
class ComponentList {
 public:
  // Takes the input of list (owned by its Qt parent, not by this object).
  explicit ComponentList(RowsList* list) : list_(list) {}
  RowsList* list() const { return list_; }
  // The rows the widget shows.
  ListRows& rows() { return list_->rows(); }
  void setRowHeight(int pixels) { list_->setRowHeight(pixels); }
  // Shows the selected row (-1: none) and the top row, touching only what
  // differs from what the list shows. The rows themselves are the view's
  // to keep in step, each change as the component names it.
  void showPlace(int itemIndex, int topIndex) { list_->showPlace(itemIndex, topIndex); }

  // Makes filter the event filter of the list and of its viewport; the
  // filter hands their events to takeInput.
  void watchWith(QObject* filter);
  // The list's input before Qt's own handling; true when it was taken (Qt
  // then does nothing more with it). Tab and Backtab keep moving the focus.
  bool takeInput(QObject* watched, QEvent* event);

  std::function<void(const MouseInput&)> onPress, onMove, onRelease, onDoubleClick;
  // A key press: Qt key code and the text it types. True when handled.
  std::function<bool(int key, const QString& text)> onKey;

 private:
  RowsList* list_;
};

// The percentage gauge as it is painted on its widget: a horizontal bar
// from the left in the fore colour over the back colour, the figure ("42%")
// centred in the text colour. The bar covers the part of the inner area
// that progress covers of min..max (max below or at min counts as min + 1).
struct GaugeLook {
  int min = 0, max = 100, progress = 0;
  QColor back{0, 255, 255}, fore{0, 0, 128}, text{255, 255, 0};
};
void paintGauge(QWidget& widget, QPainter& painter, const GaugeLook& look);

}  // namespace vqt

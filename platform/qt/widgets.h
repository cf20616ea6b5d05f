#pragma once
// How the widgets whose look or input differs from Qt's own are put to the
// components' use. They are plain Qt widgets, not subclasses: the form's
// window is the event filter of each and hands their events to these
// helpers before Qt handles them (see FormWindow). A subclass of a Qt
// widget would carry a copy of Qt's whole virtual table, and the installer,
// which travels on the first disk, carries as little as it can.

#include <QColor>
#include <QStringList>
#include <QTableView>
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

// A list whose rows are all `rowHeight` pixels tall and whose selection and
// scrolling are the component's: mouse presses, moves and releases and keys
// go to the hooks and change nothing by themselves. Double clicks of the
// left button are reported separately, after the press of the second
// click (another button's second click is a press only). The hooks'
// owner pops up its menu from the release and the keys it gets (the
// desktop's own context menu events, which the list ignores, pop up
// nothing); Shift+F10 comes as the menu key (Qt::Key_Menu). The wheel
// scrolls only a list that shows a scroll bar of its own; elsewhere it goes
// on to the list's parent.
// The widget is a one-column table without headers or grid, drawn row for
// row as a list widget draws its items: a table's rows are sections of
// equal height, so a row put in or taken out costs it the same at any
// length, where a list view lays out every row again.
class ComponentList {
 public:
  // Sets up the list widget (owned by its Qt parent, not by this object).
  explicit ComponentList(QTableView* list);
  QTableView* list() const { return list_; }
  // The rows the widget shows.
  ListRows& rows() { return rows_; }
  void setRowHeight(int pixels);
  int rowHeight() const { return rowHeight_; }
  // Shows the selected row (-1: none) and the top row, touching only what
  // differs from what the list shows. The rows themselves are the view's
  // to keep in step, each change as the component names it.
  void showPlace(int itemIndex, int topIndex);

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
  QTableView* list_;
  ListRows rows_;
  int rowHeight_ = 16;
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

#pragma once
// The Qt widgets that stand for the components whose look or input differs
// from Qt's own: lists that leave their selection to the component, and the
// percentage gauge. Input is handed on raw through the hooks; the component
// decides what it does, and the renderer then shows the component's state.

#include <QColor>
#include <QListWidget>
#include <QWidget>
#include <functional>

class QPainter;

namespace ui {
class TControl;
}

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
// go to the hooks and change nothing by themselves. Double clicks are
// reported separately, after the press of the second click.
class ComponentList : public QListWidget {
  Q_OBJECT
 public:
  explicit ComponentList(QWidget* parent = nullptr);
  void setRowHeight(int pixels);
  int rowHeight() const { return rowHeight_; }
  // Shows rows, selection and top row as the component holds them; a row
  // set that did not change is left alone.
  void showState(const QStringList& rows, int itemIndex, int topIndex);

  std::function<void(const MouseInput&)> onPress, onMove, onRelease, onDoubleClick;
  // A key press: Qt key code and the text it types. True when handled.
  std::function<bool(int key, const QString& text)> onKey;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void sizeRows();
  int rowHeight_ = 16;
  QStringList shown_;
};

// The percentage gauge: a horizontal bar from the left in the fore colour
// over the back colour, the figure ("42%") centred in the text colour.
// Made with a paint function, the widget is drawn by that function of its
// control instead: bevels and panels share this widget class, so that the
// installer carries one QWidget subclass (and its vtable) fewer.
class GaugeView : public QWidget {
  Q_OBJECT
 public:
  using Paint = void (*)(QWidget&, QPainter&, ui::TControl&);
  explicit GaugeView(QWidget* parent = nullptr);
  GaugeView(ui::TControl& control, Paint paint, QWidget* parent);
  void setRange(int minValue, int maxValue);
  // Repaints at once when the value changes, also inside a running handler.
  void setProgress(int value);
  int progress() const { return progress_; }
  void setColours(const QColor& back, const QColor& fore, const QColor& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int min_ = 0, max_ = 100, progress_ = 0;
  ui::TControl* control_ = nullptr;
  Paint paint_ = nullptr;
  QColor back_{0, 255, 255}, fore_{0, 0, 128}, text_{255, 255, 0};
};

}  // namespace vqt

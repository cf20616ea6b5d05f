#pragma once
// Support for the desktop's tests: one QApplication for the test program
// (the offscreen platform unless the environment says otherwise), and ways
// to answer the modal dialog or the popup menu that a call is about to open.
// Test support only.

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QTest>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/qt/widgets.h"

namespace vqt {

inline QApplication& testApp() {
  static int argc = 1;
  static char name[] = "vela_qt_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: run from the exit handlers, ~QApplication would meet
  // Qt's own statics already gone and crash the test program at its end.
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// What a widget shows once it has stopped changing: its grab, taken again
// with the events pending in between handled until two in a row are the
// same; a null image when it still changes after five seconds.
inline QImage settledImage(QWidget& widget) {
  QImage last;
  const bool settled = QTest::qWaitFor([&] {
    QImage now = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const bool same = !last.isNull() && now == last;
    last = std::move(now);
    return same;
  });
  return settled ? last : QImage();
}

// Polls every 10 ms, up to five seconds, for find() to give a widget other
// than `except` that is shown, and runs answer on it once. Polling catches
// what opens inside a handler, running its own event loop; giving up
// leaves nothing behind for the next test when one failed before its
// widget came.
template <typename Widget>
void whenShown(std::function<Widget*()> find, std::function<void(Widget*)> answer, QWidget* except) {
  auto* timer = new QTimer(qApp);
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, find, answer, except, polls] {
    if (++*polls > 500) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    Widget* widget = find();
    if (!widget || widget == except || !widget->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(widget);
  });
  timer->start(10);
}

// Runs answer(dialog) on the next modal widget other than `except` that
// becomes active, once the call that opens it is running its event loop.
inline void whenModal(std::function<void(QWidget*)> answer, QWidget* except = nullptr) {
  whenShown<QWidget>([] { return QApplication::activeModalWidget(); }, std::move(answer), except);
}

// Runs answer(menu) on the next popup menu other than `except` that opens,
// once the call that shows it is running its event loop. The answer must
// close the menu (choosing an entry does), else the call that shows it goes
// on.
inline void whenPopup(std::function<void(QMenu*)> answer, QWidget* except = nullptr) {
  whenShown<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, std::move(answer),
                   except);
}

// What a shown menu shows, as the component layer's shownMenu
// (ui_test_support.h) tells it: a line per entry, each submenu's entries
// after it and indented by two blanks a level, "[x] " before a checked
// entry, " >" after a submenu, " (grey)" after a disabled entry, "-" for a
// separator line.
inline QStringList shownMenu(const QMenu* menu, const QString& indent = QString()) {
  QStringList lines;
  for (const QAction* action : menu->actions()) {
    if (!action->isVisible()) continue;
    if (action->isSeparator()) {
      lines << indent + "-";
      continue;
    }
    lines << indent + (action->isChecked() ? "[x] " : "") + action->text() + (action->menu() ? " >" : "") +
                 (action->isEnabled() ? "" : " (grey)");
    if (action->menu()) lines << shownMenu(action->menu(), indent + "  ");
  }
  return lines;
}

// The entry of a shown menu captioned `text` (hot-key marks left out on
// both sides), nullptr for none.
inline QAction* menuAction(const QMenu* menu, QString text) {
  text.remove('&');
  for (QAction* action : menu->actions()) {
    if (QString(action->text()).remove('&') == text) return action;
  }
  return nullptr;
}

// Clicks an entry of a shown menu with the mouse, as the user does.
inline void clickMenuEntry(QMenu* menu, QAction* action) {
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// What a component list shows: the text of a row, all rows' texts, the
// current row (-1: none), the selected rows (the current one: a list shows
// one selected row at most).
inline QString shownRow(const QWidget* list, int row) { return vqt::RowsList::of(list)->rows().at(row).text; }
inline QStringList shownRows(const QWidget* list) {
  QStringList rows;
  for (int i = 0; i < vqt::RowsList::of(list)->rows().count(); ++i) rows << shownRow(list, i);
  return rows;
}
inline int shownCurrentRow(const QWidget* list) { return vqt::RowsList::of(list)->currentRow(); }
inline QList<int> shownSelectedRows(const QWidget* list) {
  const int current = shownCurrentRow(list);
  return current < 0 ? QList<int>{} : QList<int>{current};
}

// Counts the paint events a widget gets, letting them through.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The percentage a gauge's widget shows, read from its pixels: the share
// of the inner width that the bar covers in the fore colour, along the
// inner area's top row (above the figure).
inline int shownPercent(QWidget* gauge, const QColor& fore) {
  const QImage image = gauge->grab().toImage();
  const int inner = image.width() - 2;
  int bar = 0;
  while (bar < inner && image.pixelColor(1 + bar, 1) == fore) ++bar;
  // The bar is inner * percent / 100 pixels, rounded down.
  return (100 * bar + inner - 1) / inner;
}

}  // namespace vqt

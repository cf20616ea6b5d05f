// The peer of the startup benchmark: a bare Qt window of a given size,
// shown once and closed, with nothing of our platform behind it.
// Usage: bare_window <width> <height>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
  int width = argc > 1 ? std::atoi(argv[1]) : 400;
  int height = argc > 2 ? std::atoi(argv[2]) : 300;
  QApplication app(argc, argv);
  QWidget window;
  window.resize(width, height);
  window.show();
  // Quit once the first show has been processed and the window painted,
  // as the programs' hooks do (they process the pending events, the
  // window's first paint among them, before they quit).
  QTimer::singleShot(0, &app, [] {
    QCoreApplication::processEvents();
    QCoreApplication::quit();
  });
  return app.exec();
}

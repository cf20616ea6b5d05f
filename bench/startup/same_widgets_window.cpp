// The peer of the start-up bench: a plain Qt window with the same kinds and
// numbers of widgets as a program's first window, at the same places, read
// from the program's own dump of that window (VELA_UI_DUMP: one control a
// line, "name<TAB>kind<TAB>left,top,width,height<TAB>text<TAB>...
// visible=0|1"); shown once and closed, with nothing of our platform behind
// it. Controls that are no widget at start (timers, dialogs, menus) are left
// out, as the program shows none of them either.
// Usage: same_widgets_window <dump file>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

QWidget* widgetOf(const std::string& kind, const QString& text, QWidget* parent) {
  if (kind == "Button") return new QPushButton(text, parent);
  if (kind == "Label") return new QLabel(text, parent);
  if (kind == "Edit") return new QLineEdit(text, parent);
  if (kind == "CheckBox") return new QCheckBox(text, parent);
  if (kind == "ListBox" || kind == "DirectoryListBox" || kind == "FileListBox") return new QListWidget(parent);
  if (kind == "ComboBox" || kind == "DriveComboBox" || kind == "FilterComboBox") return new QComboBox(parent);
  if (kind == "ScrollBar") return new QScrollBar(Qt::Vertical, parent);
  if (kind == "Gauge") return new QProgressBar(parent);
  if (kind == "Bevel") {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: same_widgets_window <dump file>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::vector<std::string>> controls;
  for (std::string line; std::getline(in, line);) {
    auto f = fields(line);
    if (f.size() >= 4) controls.push_back(std::move(f));
  }
  if (controls.empty() || controls[0][1] != "Form") {
    std::fprintf(stderr, "same_widgets_window: %s holds no window\n", argv[1]);
    return 2;
  }
  QApplication app(argc, argv);
  QWidget window;
  int widgets = 0;
  for (const auto& c : controls) {
    int left = 0, top = 0, width = 0, height = 0;
    std::sscanf(c[2].c_str(), "%d,%d,%d,%d", &left, &top, &width, &height);
    if (c[1] == "Form") {
      window.resize(width, height);
      window.setWindowTitle(QString::fromStdString(c[3]));
      continue;
    }
    QWidget* w = widgetOf(c[1], QString::fromStdString(c[3]), &window);
    if (!w) continue;
    ++widgets;
    w->setGeometry(left, top, width, height);
    if (c.back() == "visible=0") w->hide();
  }
  window.show();
  // Quit once the first show has been processed and the window painted,
  // as the programs' hooks do (they process the pending events, the
  // window's first paint among them, before they quit).
  QTimer::singleShot(0, &app, [] {
    QCoreApplication::processEvents();
    QCoreApplication::quit();
  });
  return widgets > 0 && app.exec() == 0 ? 0 : 1;
}

// The peer of the builder's benchmark: a bare Qt window of the builder's
// size and style that stats the files of a list and shows four QListWidgets
// of as many rows (disk, path, blocks, flag) where the builder shows its
// four columns, with nothing of our platform behind it. With a step count it then scrolls all four columns one row down that
// many times, each step until the next paint, and writes the milliseconds
// of each step to the times file.
// With "add" for the step count it instead adds one row at the end of each
// list, selects it and scrolls to show it (what the builder does for a
// picked file), until the next paint, and writes that as "add".
// Usage: bare_lists <host path list> [<steps>|add <times file>]

#include <sys/stat.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool add = argc > 3 && std::string(argv[2]) == "add";
  const int steps = argc > 3 && !add ? std::atoi(argv[2]) : 0;
  QApplication app(argc, argv);
  QApplication::setStyle("Windows");
  std::ifstream in(argv[1]);
  QStringList disks, paths, sizes, flags;
  long long total = 0;
  for (std::string line; std::getline(in, line);) {
    struct stat st {};
    if (stat(line.c_str(), &st) != 0) return 3;
    const long long blocks = (st.st_size + 511) / 512;
    total += blocks;
    disks << QString::number(1 + total / 2847);
    paths << QString::fromStdString(line);
    sizes << QString::number(blocks);
    flags << "N";
  }
  QWidget window;
  window.resize(721, 452);
  std::vector<QListWidget*> lists;
  const int lefts[] = {8, 40, 392, 504}, widths[] = {49, 369, 129, 41};
  const QStringList* columns[] = {&disks, &paths, &sizes, &flags};
  for (int i = 0; i < 4; ++i) {
    auto* list = new QListWidget(&window);
    list->setGeometry(lefts[i], 72, widths[i], 98);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->addItems(*columns[i]);
    lists.push_back(list);
  }
  window.show();
  for (int i = 0; i < 500 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::processEvents();
  std::string times;
  for (int s = 0; s < steps; ++s) {
    const auto start = std::chrono::steady_clock::now();
    for (QListWidget* list : lists) list->verticalScrollBar()->setValue(s + 1);
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    for (QListWidget* list : lists) {
      if (list->verticalScrollBar()->value() != s + 1) return 4;  // every column at the same top row
    }
    times += "scroll\t" + std::to_string(std::chrono::duration<double, std::milli>(end - start).count()) + "\n";
  }
  if (add) {
    const auto start = std::chrono::steady_clock::now();
    for (QListWidget* list : lists) {
      list->addItem("new");
      list->setCurrentRow(list->count() - 1);
      list->scrollToItem(list->item(list->count() - 1));
    }
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    times += "add\t" + std::to_string(std::chrono::duration<double, std::milli>(end - start).count()) + "\n";
  }
  if (steps > 0 || add) std::ofstream(argv[3], std::ios::binary) << times;
  return total >= 0 ? 0 : 1;
}

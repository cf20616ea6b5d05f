#include "programs/diskpack/timed_steps.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/qt/desktop_program.h"
#include "platform/qt/renderer.h"
#include "platform/qt/widgets.h"

namespace diskpack {

namespace {

// One step's action; false for a step that names nothing it can do.
bool act(ui::TForm& form, const std::string& step) {
  const bool scroll = !step.empty() && step.back() == '+';
  const std::size_t eq = step.find('=');
  const std::string name = scroll ? step.substr(0, step.size() - 1) : step.substr(0, eq);
  ui::TComponent* c = form.FindComponent(name);
  if (!c) return false;
  switch (c->kind()) {
    case ui::ComponentKind::Button: static_cast<ui::TButton*>(c)->userClick(); return eq == std::string::npos;
    case ui::ComponentKind::ScrollBar:
      if (!scroll) return false;
      static_cast<ui::TScrollBar*>(c)->userScroll(ui::scLineDown);
      return true;
    case ui::ComponentKind::ListBox:
    case ui::ComponentKind::FileListBox:
    case ui::ComponentKind::DirectoryListBox:
      if (eq == std::string::npos) return false;
      static_cast<ui::TListBox*>(c)->userSelect(std::atoi(step.c_str() + eq + 1));
      return true;
    default: return false;
  }
}

void runSteps(vqt::DesktopProgram& program, const std::string& steps, const std::string& timesPath,
              const std::string& dumpPath) {
  ui::TForm& form = *program.app().MainForm();
  QWidget& window = program.renderer().windowOf(form).widget();
  // The first paint of the window is not a step's.
  for (int i = 0; i < 500 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::processEvents();
  std::string times;
  for (std::size_t from = 0; from < steps.size();) {
    const std::size_t comma = std::min(steps.find(',', from), steps.size());
    const std::string step = steps.substr(from, comma - from);
    from = comma + 1;
    const auto start = std::chrono::steady_clock::now();
    const bool done = act(form, step);
    // The posted updates are the next paint: processing them paints the
    // window's changed parts into its backing store.
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    times += step + '\t' + (done ? std::to_string(std::chrono::duration<double, std::milli>(end - start).count())
                                 : std::string("failed")) + '\n';
  }
  // Where each list widget stands at the end: its top row as shown.
  for (QAbstractScrollArea* list : window.findChildren<QAbstractScrollArea*>()) {
    if (!vqt::RowsList::of(list)) continue;
    times += "top\t" + list->objectName().toStdString() + '\t' + std::to_string(list->verticalScrollBar()->value()) + '\n';
  }
  std::ofstream(timesPath, std::ios::binary) << times;
  bool written = true;
  if (!dumpPath.empty()) {
    std::ofstream dump(dumpPath, std::ios::binary);
    dump << vqt::dumpForm(form);
    written = static_cast<bool>(dump);
  }
  QCoreApplication::exit(written ? 0 : 2);
}

}  // namespace

void scheduleTimedSteps(vqt::DesktopProgram& program) {
  const char* steps = std::getenv("VELA_UI_STEPS");
  const char* times = std::getenv("VELA_UI_TIMES");
  if (!steps || !times) return;
  // The program's hooks run while the steps wait for the window (their
  // timer fires in the steps' event processing); without VELA_UI_DUMP they
  // neither dump nor quit, and the dialogs stay unattended (chosen when the
  // program started).
  const char* dumpVar = std::getenv("VELA_UI_DUMP");
  std::string dump = dumpVar ? dumpVar : "";
  unsetenv("VELA_UI_DUMP");
  QTimer::singleShot(0, qApp, [&program, s = std::string(steps), t = std::string(times), d = std::move(dump)] {
    runSteps(program, s, t, d);
  });
}

}  // namespace diskpack

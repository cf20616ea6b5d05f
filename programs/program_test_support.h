#pragma once
// A fresh desktop for one test of a program's window: a DOS machine over a
// temporary folder (C: a host folder with a Windows directory, A: a floppy
// drive of images), the Windows services, the Qt clock and dialogs, the
// application; a test makes its forms and a renderer over them, then acts on
// the real widgets. Test support only.

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <string>

#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/qt/console_window.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_test_support.h"
#include "platform/qt/renderer.h"
#include "platform/win/win_system.h"

namespace vqt {

struct TestDesktop {
  TestDesktop() {
    testApp();
    std::filesystem::create_directories(folder / "c" / "WINDOWS");
    std::filesystem::create_directories(folder / "a");
    machine.mount('C', std::make_shared<dos::HostDrive>(folder / "c", "VELA"));
    floppy = std::make_shared<dos::FloppyDrive>(folder / "a");
    machine.mount('A', floppy);
    machine.setCurrentDrive('C');
  }
  // A host file of drive C: with `size` bytes.
  void file(const std::string& hostPath, std::size_t size) {
    std::filesystem::create_directories((folder / "c" / hostPath).parent_path());
    std::ofstream(folder / "c" / hostPath, std::ios::binary) << std::string(size, 'x');
  }
  std::string hostText(const std::string& hostPath) {
    std::ifstream in(folder / "c" / hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  dos::TempFolder folder;
  dos::Machine machine;
  std::shared_ptr<dos::FloppyDrive> floppy;
  win::RecordingStarter starter;
  win::WinSystem win{machine, "C:\\WINDOWS", 0x0616, starter};
  QtClock clock;
  QtDialogs dialogs{machine, [this](ui::TForm& form) -> QWidget* {
                      return renderer ? &renderer->windowOf(form).widget() : nullptr;
                    },
                    dosFileDialogs()};
  ui::TApplication app{machine, dialogs, clock};
  // After the application, so that the windows go before the forms.
  std::unique_ptr<Renderer> renderer;
};

// The user at the console while a copy batch runs: a key at every
// "Press any key", N at the first "Make more disks"; the console's screen
// is looked at every 5 ms while the typist lives.
class ConsoleTypist {
 public:
  explicit ConsoleTypist(ConsoleWindow& console) : console_(console) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(5);
  }
  // The pauses a key was given at.
  int keys() const { return keys_; }

 private:
  void look() {
    const std::string screen = console_.screenText();
    int prompts = 0;
    for (std::size_t at = screen.find("Press any key"); at != std::string::npos;
         at = screen.find("Press any key", at + 1))
      ++prompts;
    if (prompts > keys_) {
      ++keys_;
      QTest::keyClick(&console_, Qt::Key_Space);
    } else if (!answered_ && screen.find("Make more disks") != std::string::npos) {
      answered_ = true;
      QTest::keyClick(&console_, Qt::Key_N);
    }
  }

  ConsoleWindow& console_;
  QTimer timer_;
  int keys_ = 0;
  bool answered_ = false;
};

// The middle of row `row` of a list widget (rows are 16 pixels tall).
inline QPoint rowPoint(int row, int topRow = 0, int x = 10) { return {x, (row - topRow) * 16 + 8}; }

// A mouse move with the left button held, as a drag delivers it.
inline void dragTo(QWidget* viewport, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
}

// Gives each enabled tab stop of a shown form the focus as the Tab key
// does and expects it to look different from when another control has it;
// the number of tab stops.
inline int expectFocusShows(FormWindow& window, ui::TForm& form) {
  QWidget& w = window.widget();
  w.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  // After a Tab key the styles draw the focus of every control.
  QTest::keyClick(&w, Qt::Key_Tab);
  EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange));
  std::vector<QWidget*> stops;
  for (ui::TComponent* c : form.Components()) {
    QWidget* control = window.widgetOf(*c);
    if (control && control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
      stops.push_back(control);
  }
  for (std::size_t i = 0; i < stops.size(); ++i) {
    QWidget* control = stops[i];
    stops[(i + 1) % stops.size()]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(control->hasFocus()) << control->objectName().toStdString();
    EXPECT_NE(control->grab().toImage(), without)
        << control->objectName().toStdString() << " looks the same with the focus";
  }
  return static_cast<int>(stops.size());
}

}  // namespace vqt

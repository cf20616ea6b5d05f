// diskpack: the disk-set builder on the desktop. The window is TForm1; the
// machine comes from the machine profile. The command line is not read.

#include "diskpack/form1.h"
#include "programs/diskpack/timed_steps.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/desktop_starter.h"
#include "platform/qt/focus_caret.h"
#include "platform/qt/overlapping_lists.h"
#include "programs/program_arguments.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/renderer.h"

#include <QTimer>

// Where the installer lies from the builder's folder, in the build tree as
// in an installation: a relative path, so that no build folder is compiled in.
#ifndef VELA_INSTALLER_FROM_PROGRAM_DIR
#define VELA_INSTALLER_FROM_PROGRAM_DIR "../lib/vela/install"
#endif

int main(int argc, char** argv) {
  if (const auto answered = programs::answerArguments(
          argc, argv, "diskpack", "Diskpack: the window in which a product's files are packed onto floppy disks.",
          "diskpack(1)"))
    return *answered;
  // The built installer goes into the default machine's sample product; a
  // batch file started by Run opens in a console window of our own.
  vqt::DesktopProgram program("diskpack", "Diskpack", vqt::installerBesideProgram(VELA_INSTALLER_FROM_PROGRAM_DIR),
                              [](dos::Machine& machine) { return std::make_unique<vqt::DesktopStarter>(machine); });
  program.setFileDialogs(vqt::dosFileDialogs());
  program.setControlViews(vqt::makeControlView, vqt::shownText);
  program.setTimerClock(vqt::makeQtClock);
  // Its lists often have no selected row: the focus shows all the same.
  vqt::FocusCaret focusCaret;
  return program.run([](vqt::DesktopProgram& p) {
    p.app().CreateForm<diskpack::TForm1>(p.win());
    // Its columns overlap: they scroll as lists apart do once the window
    // is there.
    QTimer::singleShot(0, qApp, [&p] { vqt::letOverlappingListsScroll(p.renderer().windowOf(*p.app().MainForm()).widget()); });
    diskpack::scheduleTimedSteps(p);
  });
}

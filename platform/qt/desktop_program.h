#pragma once
// What both desktop programs' mains share: the Qt application (given the
// program's name only: the programs never read their command line), the
// DOS machine of the machine profile (setup::openStandardMachine), the
// Windows services with the desktop program starter, the Qt dialogs, the
// clock of the timers (for a program that has them), the application object,
// and the renderer. A main creates its forms
// in the start function; run() then shows the main window and runs the
// message loop until the application terminates.
//
// Hooks for tests, screenshots and benchmarks, read from the environment:
//   VELA_UI_FORM=<form>        the form the hooks below look at (default:
//                              the main form); shown if it is hidden
//   VELA_UI_CLICK=<a>,<b>,...  after the window is shown, clicks these
//                              controls of the form (buttons and check
//                              boxes) in order, as the user would
//   VELA_UI_OPEN=<DOS path>    with the hooks, an open dialog confirms this
//                              name (else it is cancelled)
//   VELA_UI_DUMP=<file>        writes the state of every component of the
//                              form, one tab-separated line each (name,
//                              kind, place, text, colour, enabled, visible),
//                              then the questions asked, and quits
//   VELA_UI_SCREENSHOT=<png>   grabs the form's window into a PNG and quits
//   VELA_UI_DISKS=<image>,...  with the hooks, each disk prompt (a MessageDlg
//                              with OK and Abort) puts the next of these
//                              images of the floppy drive's folder into it
//                              and is answered OK; once they are used up it
//                              is closed unanswered like any other question
// While DUMP or SCREENSHOT is set no dialog is shown: each question is
// answered with its default button and recorded for the dump; a machine
// that cannot be opened gives a dump of that one box (exit code 1).

#include <QApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/control_views.h"
#include "platform/ui/ui.h"
#include "platform/win/default_machine.h"
#include "platform/win/machine_profile.h"
#include "platform/win/win_system.h"

namespace vqt {

class Renderer;

// The text the dump (VELA_UI_DUMP) gives a component: caption, text, rows,
// value. basicShownText knows the controls of makeBasicControlView (and
// forms, gauges), shownText every component.
using TextOf = std::string (*)(const ui::TComponent& component);
std::string basicShownText(const ui::TComponent& component);
std::string shownText(const ui::TComponent& component);

class DesktopProgram {
 public:
  // Makes the program starter that WinExec uses, over the machine.
  using StarterFactory = std::function<std::unique_ptr<win::ProgramStarter>(dos::Machine&)>;

  // programName: argv[0] of the Qt application. title: the application's
  // title, the caption of every box, also of one shown before the forms
  // exist (a machine that cannot be opened). Every start of a program fails
  // with WinExec's "file not found" (the installer starts nothing).
  DesktopProgram(const char* programName, const char* title);
  // The same for the builder: installerHostPath is the built installer, for
  // the sample product (win::refreshSampleInstaller, once the machine is
  // open); makeStarter makes WinExec's program starter. Inline, so that only
  // a program made with it carries the copying of the installer.
  DesktopProgram(const char* programName, const char* title, std::filesystem::path installerHostPath,
                 StarterFactory makeStarter)
      : DesktopProgram(programName, title) {
    installer_ = std::move(installerHostPath);
    refreshInstaller_ = win::refreshSampleInstaller;
    makeMachine_ = win::createDefaultMachine;
    makeStarter_ = std::move(makeStarter);
  }
  ~DesktopProgram();

  // Opens the machine, makes the application, calls start to create the
  // forms, shows the main form and runs the loop; the exit code. A machine
  // that cannot be opened is reported in a message box (exit code 1).
  int run(const std::function<void(DesktopProgram&)>& start);

  // The open and save dialogs the program shows (none unless given).
  void setFileDialogs(std::function<bool(dos::Machine&, ui::TOpenDialog&, bool, QWidget*)> fileDialogs) {
    fileDialogs_ = std::move(fileDialogs);
  }

  // The views of the controls its forms have and the dump's text of each
  // (makeBasicControlView and basicShownText unless given: a program with
  // lists, file lists, scroll bars, timers or popup menus gives
  // makeControlView and shownText).
  void setControlViews(ViewMaker makeView, TextOf textOf) {
    makeView_ = makeView;
    textOf_ = textOf;
  }

  // The clock of the forms' timers. Without one the program has no timers:
  // a form that makes a timer all the same fails (std::logic_error). A
  // program with timers gives makeQtClock (qt_clock.h).
  using ClockMaker = std::unique_ptr<ui::Clock> (*)();
  void setTimerClock(ClockMaker makeClock) { makeClock_ = makeClock; }

  ui::TApplication& app() { return *app_; }
  win::WinSystem& win() { return *win_; }
  win::MachineSetup& machineSetup() { return setup_; }
  dos::Machine& machine() { return *setup_.machine; }
  Renderer& renderer() { return *renderer_; }

 private:
  int runHooks(ui::TForm& form);

  int argc_ = 1;
  std::string name_;
  const char* title_;
  char* argv_[2];
  std::unique_ptr<QApplication> qt_;
  std::filesystem::path installer_;
  void (*refreshInstaller_)(win::MachineSetup&, const std::filesystem::path&) = nullptr;
  // Sets up the default machine when there is none: the installer's has no
  // sample product, which it does not carry.
  win::MachineMaker makeMachine_ = win::createMachineWithoutSample;
  win::MachineSetup setup_;
  StarterFactory makeStarter_;
  std::function<bool(dos::Machine&, ui::TOpenDialog&, bool, QWidget*)> fileDialogs_;
  ViewMaker makeView_ = makeBasicControlView;
  TextOf textOf_ = basicShownText;
  std::unique_ptr<win::ProgramStarter> starter_;
  std::unique_ptr<win::WinSystem> win_;
  ClockMaker makeClock_ = nullptr;
  std::unique_ptr<ui::Clock> clock_;
  std::unique_ptr<ui::IDialogs> dialogs_;
  bool unattended_ = false;  // dialogs_ answers unattended (the hooks' dialogs)
  std::unique_ptr<ui::TApplication> app_;
  std::unique_ptr<Renderer> renderer_;
};

// The state of a form's components as VELA_UI_DUMP writes it, the text of
// each by textOf.
std::string dumpForm(const ui::TForm& form, TextOf textOf = shownText);

// The built installer as the builder finds it: fromProgramDir (such as
// "../lib/vela/install") taken from the running program's folder, the same
// in the build tree and in an installation; empty when it is not there.
std::filesystem::path installerBesideProgram(const char* fromProgramDir);

}  // namespace vqt

/*
 * Checks that a command line names an existing batch file, opens a console window for it and runs
 * the batch there from a zero-delay timer, so the caller of start() has control back before the
 * first command runs. consoles_ owns the windows until the starter goes, closed ones included, and
 * running_ counts the batches between start() and the end of runBatch().
 */
#include "platform/qt/desktop_starter.h"

#include <QTimer>

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/setup/standard_machine.h"

namespace vqt {

namespace {

QString driveAStatus(const std::string& image) {
  return QString::fromLatin1(("Drive A: " + (image.empty() ? std::string("no disk") : image)).c_str());
}

std::string endText(const batch::BatchOutcome& outcome) {
  if (!outcome.ranToEnd) return "The batch was ended before its end.";
  if (outcome.commandFailed) return "The batch has ended; a command failed (see above).";
  return "The batch has ended.";
}

}  // namespace

DesktopStarter::DesktopStarter(dos::Machine& machine) : machine_(machine) {}

DesktopStarter::~DesktopStarter() {
  for (auto& console : consoles_) console->close();
}

unsigned DesktopStarter::start(const std::string& commandLine, int showCommand) {
  // Without a blank find() gives npos and the whole text is the program; words after the first
  // blank are dropped.
  std::string program = commandLine.substr(0, commandLine.find(' '));
  std::string path;
  try {
    path = machine_.expandFileName(program);
    if (!machine_.fileExists(path)) return 2;
  } catch (const dos::Exception&) {
    return 2;
  }
  if (dos::upperCase(dos::extractFileExt(path)) != ".BAT") return 11;

  std::string base = dos::extractFileName(path);
  base = base.substr(0, base.find('.'));
  consoles_.push_back(std::make_unique<ConsoleWindow>(QString::fromLatin1(base.c_str())));
  ConsoleWindow* console = consoles_.back().get();
  if (showCommand == win::SW_SHOWMAXIMIZED) {
    console->showMaximized();
  } else {
    console->show();
  }
  dos::FloppyDrive* floppy = machine_.hasDrive('A') ? machine_.drive('A').asFloppy() : nullptr;
  if (floppy) console->setStatus(driveAStatus(floppy->inserted()));
  // Counted here and not in runBatch(), so that running() is already true when start() returns.
  ++running_;
  // With console as context the timer is dropped if the window is deleted first; path is copied
  // because it is a local of start().
  QTimer::singleShot(0, console, [this, console, path] { runBatch(console, path); });
  return 33;
}


void DesktopStarter::runBatch(ConsoleWindow* console, const std::string& path) {
  batch::CommandInterpreter interpreter(machine_, *console, clock_);
  setup::feedBlankDisks(interpreter, machine_, 'A',
                        [console](const std::string& image) { console->setStatus(driveAStatus(image)); });
  std::string ending;
  try {
    interpreter.runBatch(path);
    ending = endText(interpreter.outcome());
  } catch (const dos::Exception& e) {
    ending = std::string(e.what()) + ".";
  }
  // Reached after a dos::Exception too, so a failed batch does not leave running() true.
  --running_;
  if (console->closed()) return;
  console->setWindowTitle("Finished - " + console->windowTitle());
  console->batchEnded("\n" + ending + " Press any key to close this window.\n");
}

}  // namespace vqt

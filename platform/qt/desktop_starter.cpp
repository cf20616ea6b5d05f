#include "platform/qt/desktop_starter.h"

#include <QTimer>

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_path.h"
#include "platform/setup/standard_machine.h"

namespace vqt {

DesktopStarter::DesktopStarter(dos::Machine& machine) : machine_(machine) {}

DesktopStarter::~DesktopStarter() {
  for (auto& console : consoles_) console->close();
}

unsigned DesktopStarter::start(const std::string& commandLine, int showCommand) {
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
  ++running_;
  QTimer::singleShot(0, console, [this, console, path] { runBatch(console, path); });
  return 33;
}

void DesktopStarter::runBatch(ConsoleWindow* console, const std::string& path) {
  batch::CommandInterpreter interpreter(machine_, *console, clock_);
  setup::feedBlankDisks(interpreter, machine_, 'A');
  try {
    interpreter.runBatch(path);
  } catch (const dos::Exception& e) {
    console->write(std::string(e.what()) + "\n");
  }
  --running_;
  if (!console->closed()) console->setWindowTitle("Finished - " + console->windowTitle());
}

}  // namespace vqt

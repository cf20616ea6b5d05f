#pragma once
// WinExec on the desktop. A batch file (".BAT") opens a console window of
// our own, shown maximised when asked, in which the command interpreter runs
// the batch on the DOS machine; start() returns at once and the batch runs
// from the window's event loop. When drive A: is a floppy drive of images,
// every PAUSE of the batch is followed by a fresh blank disk in A: (the
// copy batch pauses exactly where the user would insert the next floppy).
// Other programs cannot be started on the desktop: WinExec's error for a
// file that is not there (2), or for a kind it cannot run (11).

#include <memory>
#include <string>
#include <vector>

#include "platform/batch/console.h"
#include "platform/dos/machine.h"
#include "platform/qt/console_window.h"
#include "platform/win/win_system.h"

namespace vqt {

class DesktopStarter : public win::ProgramStarter {
 public:
  explicit DesktopStarter(dos::Machine& machine);
  ~DesktopStarter() override;

  unsigned start(const std::string& commandLine, int showCommand) override;

  // The console windows opened so far, oldest first.
  const std::vector<std::unique_ptr<ConsoleWindow>>& consoles() const { return consoles_; }
  // True while a batch is running in one of them.
  bool running() const { return running_ > 0; }

 private:
  void runBatch(ConsoleWindow* console, const std::string& path);

  dos::Machine& machine_;
  batch::SystemClock clock_;
  std::vector<std::unique_ptr<ConsoleWindow>> consoles_;
  int running_ = 0;
};

}  // namespace vqt

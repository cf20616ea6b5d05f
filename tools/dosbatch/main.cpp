// dosbatch: runs a batch file of the DOS machine from a terminal.
//
//   dosbatch [--profile FILE] BATCHFILE
//
// BATCHFILE is a DOS path on the machine ("C:\DIST\VIEWER.BAT"). The machine
// is the one both programs see (the profile at VELA_MACHINE or the XDG data
// location, or FILE); when drive A: is a floppy drive of images, each PAUSE
// puts a fresh blank disk into it, so a copy batch writes one image per
// disk. Keys come from stdin. The exit status is the batch's last
// errorlevel; 127 when the machine or the batch file cannot be used.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_error.h"
#include "platform/setup/standard_machine.h"
#include "tools/dosbatch/stdio_console.h"

int main(int argc, char** argv) {
  std::string profile, batchFile;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc)
      profile = argv[++i];
    else if (batchFile.empty() && argv[i][0] != '-')
      batchFile = argv[i];
    else
      batchFile.clear(), i = argc;
  }
  if (batchFile.empty()) {
    std::fprintf(stderr, "usage: dosbatch [--profile FILE] BATCHFILE   (a DOS path, e.g. C:\\DIST\\VIEWER.BAT)\n");
    return 127;
  }
  try {
    win::MachineSetup setup = profile.empty() ? setup::openStandardMachine() : setup::openMachineProfile(profile);
    dosbatch::StdioConsole console;
    batch::SystemClock clock;
    batch::CommandInterpreter interpreter(*setup.machine, console, clock);
    setup::feedBlankDisks(interpreter, *setup.machine);
    return interpreter.runBatch(batchFile);
  } catch (const dos::Exception& e) {
    std::fprintf(stderr, "dosbatch: %s.\n", e.what());
    return 127;
  }
}

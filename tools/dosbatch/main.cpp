// dosbatch: runs a batch file of the DOS machine from a terminal.
// See usage() for the command line and the exit statuses.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_error.h"
#include "platform/setup/standard_machine.h"
#include "tools/common/tool_support.h"
#include "tools/dosbatch/stdio_console.h"

namespace {

const char* kTool = "dosbatch";

// The caller picks the stream: standard output when help was asked for, standard error after a
// wrong command line, which keeps the text out of captured batch output.
void usage(std::FILE* to) {
  std::fputs(
      "Usage: dosbatch [--profile FILE] [--errorlevel] BATCHFILE\n"
      "Runs a batch file on the DOS machine, as COMMAND.COM would.\n"
      "\n"
      "BATCHFILE is a DOS path on the machine, e.g. 'C:\\DIST\\SAMPLE.BAT'. The machine\n"
      "is the profile FILE, else $VELA_MACHINE, else ~/.local/share/vela/machine.ini.\n"
      "Keys come from standard input (a terminal key by key, or the bytes of a pipe;\n"
      "its end ends the batch). When drive A: is a floppy drive of images, each PAUSE\n"
      "puts the next blank image (DISKnn.IMG) into it, and standard error names it.\n"
      "A command that writes an image locks it until the command ends; another\n"
      "program's lock is waited for 2 seconds, then the drive is \"Not ready\".\n"
      "\n"
      "  --profile FILE   use this machine profile\n"
      "  --errorlevel     print the batch's last errorlevel as the last line of\n"
      "                   standard output\n"
      "  --help, --version\n"
      "\n"
      "Exit status: 0 the batch ran to its end and every command did its work;\n"
      "1 it ended early (Ctrl-C and \"Terminate batch job\", Abort at \"Abort, Retry,\n"
      "Fail?\", end of input) or a command failed (an error message, or Fail);\n"
      "2 usage error; 3 the machine or the batch file cannot be used.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string profile, batchFile;
  bool printErrorLevel = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return tools::kExitDone;
    }
    if (arg == "--version") return tools::printVersion(kTool);
    // As the last argument, with no value after it, --profile fails this test and ends in the
    // usage error, since the batch file branch refuses a leading dash.
    if (arg == "--profile" && i + 1 < argc) {
      profile = argv[++i];
    } else if (arg == "--errorlevel") {
      printErrorLevel = true;
    } else if (batchFile.empty() && !arg.empty() && arg[0] != '-') {
      // A second name no longer gets here, because batchFile is set by then, and falls through to
      // the usage error.
      batchFile = arg;
    } else {
      usage(stderr);
      return tools::kExitUsage;
    }
  }
  if (batchFile.empty()) {
    usage(stderr);
    return tools::kExitUsage;
  }
  try {
    // The interpreter works on *setup.machine, so setup is declared before it and destroyed after
    // it.
    win::MachineSetup setup = profile.empty() ? setup::openStandardMachine() : setup::openMachineProfile(profile);
    // Declared inside the try block, so that after an exception its destructor has restored the
    // terminal before the handler prints.
    dosbatch::StdioConsole console;
    batch::SystemClock clock;
    batch::CommandInterpreter interpreter(*setup.machine, console, clock);
    // Hooked up before runBatch, so that the first PAUSE already gets a disk. The image's name
    // goes to standard error, apart from the batch's own output.
    setup::feedBlankDisks(interpreter, *setup.machine, 'A', [](const std::string& image) {
      std::fprintf(stderr, "dosbatch: %s is now in drive A:\n", image.c_str());
    });
    interpreter.runBatch(batchFile);
    const batch::BatchOutcome& outcome = interpreter.outcome();
    // Printed whether or not the batch succeeded. The exit status is decided separately: a batch
    // that ends with errorlevel 2 from CHOICE can still return kExitDone.
    if (printErrorLevel) std::printf("%d\n", outcome.errorLevel);
    return outcome.succeeded() ? tools::kExitDone : tools::kExitNotDone;
  } catch (const dos::Exception& e) {
    // The full stop is added here, which gives lines such as "dosbatch: File not found."
    return tools::fail(kTool, std::string(e.what()) + ".", tools::kExitCannotRun);
  }
}

// dosbatch: runs a batch file of the DOS machine from a terminal.
// See usage() for the command line and the exit statuses.

#include <cstdio>
#include <optional>
#include <string>

#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_error.h"
#include "platform/setup/standard_machine.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_support.h"
#include "tools/dosbatch/stdio_console.h"

namespace {

const char* kTool = "dosbatch";

void usage(std::FILE* to) {
  std::fputs(
      "Usage: dosbatch [--profile FILE] [--errorlevel] [--quiet] BATCHFILE\n"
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
      "  --quiet, -q      do not name the blank images put into drive A:\n"
      "  --help, --version\n"
      "\n"
      "Exit status: 0 the batch ran to its end and every command did its work;\n"
      "1 it ended early (Ctrl-C and \"Terminate batch job\", Abort at \"Abort, Retry,\n"
      "Fail?\", end of input) or a command failed (an error message, or Fail);\n"
      "2 usage error; 3 the machine or the batch file cannot be used.\n",
      to);
}

// A UsageError thrown here is not caught in this file's own handlers; it passes through main's
// lambda to runTool and ends as exit status 2 with the usage text.
int run(const tools::CommandLine& line) {
  if (line.operands().empty()) throw tools::UsageError("which batch file?");
  if (line.operands().size() > 1) throw tools::UsageError("one batch file at a time: " + line.operands()[1]);
  const std::string batchFile = line.operands().front();
  const std::optional<std::string> profile = line.value("--profile");
  const bool quiet = line.has("--quiet");
  // The machine is opened before the console exists, so a bad profile throws while the terminal is
  // still in its normal mode. The locals are also destroyed in reverse order, which ends the
  // interpreter before the console, clock and machine it was built on.
  win::MachineSetup setup = profile ? setup::openMachineProfile(*profile) : setup::openStandardMachine();
  dosbatch::StdioConsole console;
  batch::SystemClock clock;
  batch::CommandInterpreter interpreter(*setup.machine, console, clock);
  // Feeding blank disks is set up even under --quiet, which silences just the message. The name
  // goes to standard error so that standard output holds the batch's own text.
  setup::feedBlankDisks(interpreter, *setup.machine, 'A', [quiet](const std::string& image) {
    if (!quiet) std::fprintf(stderr, "dosbatch: %s is now in drive A:\n", image.c_str());
  });
  try {
    // Caught here rather than in main because only this place can put the batch file's name before
    // the cause, as in "C:\DIST\NONE.BAT: File not found." with status 3.
    interpreter.runBatch(batchFile);
  } catch (const dos::Exception& e) {
    // The batch file itself cannot be read: named with the cause.
    return tools::fail(kTool, batchFile + ": " + e.what() + ".", tools::kExitCannotRun);
  }
  const batch::BatchOutcome& outcome = interpreter.outcome();
  // Printed after the batch has returned, so it is the last line even when the batch ended early.
  if (line.has("--errorlevel")) std::printf("%d\n", outcome.errorLevel);
  // The errorlevel plays no part here: a batch that ends after CHOICE set 2 still exits 0, while
  // one whose COPY found no file exits 1.
  return outcome.succeeded() ? tools::kExitDone : tools::kExitNotDone;
}

}  // namespace

int main(int argc, char** argv) {
  // The "true" marks an option that takes a value; the others are plain switches.
  return tools::runTool(kTool, usage, {{{"--profile"}, true}, {{"--errorlevel"}}, {{"--quiet", "-q"}}}, argc, argv,
                        [](const tools::CommandLine& line) {
                          try {
                            return run(line);
                          } catch (const dos::Exception& e) {
                            // What arrives here comes from before runBatch, such as a profile that
                            // cannot be opened, so no batch file is named.
                            return tools::fail(kTool, std::string(e.what()) + ".", tools::kExitCannotRun);
                          }
                        });
}

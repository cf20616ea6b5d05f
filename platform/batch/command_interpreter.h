#pragma once
// The command interpreter that runs a copy batch on the DOS machine, with
// MS-DOS 6's behaviour for the commands such a batch uses:
//
//   @ and ECHO [ON|OFF|text], ECHO.      :label lines, GOTO label
//   PAUSE                                 REM, CLS, d: (change drive)
//   LABEL [d:][label]                     COPY source [destination]
//   ATTRIB [+R|-R|+A|-A|+S|-S|+H|-H] file
//   CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]
//   IF [NOT] ERRORLEVEL n | EXIST file | a==b  command
//   HELP [command]                        (what each command does)
//
// Commands and labels are case-insensitive. "> file", ">> file" and "< file"
// redirect as COMMAND.COM does; "> Nul" discards the command's output. Error
// messages are not output: they reach the console even under "> Nul", so a
// failing COPY is seen ("Insufficient disk space", "File not found - X").
// Anything else is "Bad command or file name". A drive that is not ready
// ("Not ready reading drive A") or holds a disk that cannot be read
// ("General failure reading drive A") asks "Abort, Retry, Fail?"; Ctrl-C at a key prompt asks "Terminate batch
// job (Y/N)?".
//
// While a batch runs, its drives lock the floppy images they write
// (write_locks.h), each lock held to the end of the command line that took
// it; an image another program is writing makes its drive "Not ready", with
// a line before the question that says so.
//
// A COPY that fills the disk removes its partial destination and says
// "Insufficient disk space", so a disk never holds a cut-off file that looks
// whole. A copy keeps its source's date and time, as DOS's COPY does.
//
// Use: construct over a machine, a console and a clock, optionally set the
// PAUSE hook, then call runBatch() on a worker thread (see console.h).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/batch/console.h"
#include "platform/dos/machine.h"
#include "platform/dos/write_locks.h"

namespace batch {

// How a batch run ended, for a caller that tells its user (or a script)
// whether the batch did what it says.
struct BatchOutcome {
  // The last line or an ending GOTO was reached. False when Ctrl-C ("Terminate
  // batch job"), Abort at a critical error, a closed console or requestStop()
  // ended it early.
  bool ranToEnd = false;
  // A command showed an error message, or a critical error was answered Fail
  // and the batch ran on without that command.
  bool commandFailed = false;
  int errorLevel = 0;
  bool succeeded() const { return ranToEnd && !commandFailed; }
};

class CommandInterpreter {
 public:
  CommandInterpreter(dos::Machine& machine, Console& console, Clock& clock);
  ~CommandInterpreter();

  // Runs after the key that ends each PAUSE, before the batch goes on: the
  // floppy drive puts the next blank disk in here when a set is written.
  // A platform error it throws is shown and the batch goes on.
  void setBeforePauseReturns(std::function<void()> hook);

  // Runs a batch file named by a DOS path from its first line to its end
  // (or an ending GOTO, Ctrl-C, Abort, requestStop). Returns the final
  // errorlevel. A batch file that cannot be read throws its dos error.
  int runBatch(const std::string& dosPath);
  // The same for lines given as text (CR LF, LF or CR separated; an
  // end-of-file byte 1Ah ends the text).
  int runText(const std::string& text);

  // Ends the running batch before its next line; safe from any thread.
  void requestStop() { stop_ = true; }
  int errorLevel() const { return errorLevel_; }
  // How the last runBatch() or runText() ended.
  const BatchOutcome& outcome() const { return outcome_; }

 private:
  struct Run;
  friend struct Run;
  dos::Machine& machine_;
  Console& console_;
  Clock& clock_;
  std::function<void()> beforePauseReturns_;
  dos::HostWriteLocks writeLocks_;
  std::atomic<bool> stop_{false};
  int errorLevel_ = 0;
  BatchOutcome outcome_;
};

}  // namespace batch

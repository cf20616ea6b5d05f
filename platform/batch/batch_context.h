#pragma once
// What one running batch gives its commands: the machine, where their output
// goes (console, Nul or a file), where their error messages go (always the
// console), the errorlevel, and the key prompts with DOS's Ctrl-C handling.
// Internal to the command interpreter.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/batch/console.h"
#include "platform/dos/machine.h"

namespace batch {

// Thrown to end the batch at once: Abort at a critical error, Y to
// "Terminate batch job", a closed console, requestStop().
struct EndBatch {};

class BatchContext {
 public:
  BatchContext(dos::Machine& machine, Console& console, Clock& clock, std::atomic<bool>& stop,
               std::function<void()>& beforePauseReturns)
      : machine(machine), console(console), clock(clock), stop(stop), beforePauseReturns(beforePauseReturns) {}

  dos::Machine& machine;
  Console& console;
  Clock& clock;
  std::atomic<bool>& stop;
  std::function<void()>& beforePauseReturns;
  int errorLevel = 0;
  // Set by every error message and by a Fail answer: not every command did
  // its work.
  bool failed = false;

  // Standard output of the command running now: the console unless
  // redirected. Lines end with "\n"; a file gets CR LF.
  void print(const std::string& text);
  void println(const std::string& text) { print(text + "\n"); }
  // An error message: always on the console.
  void error(const std::string& text) {
    failed = true;
    console.write(text + "\n");
  }

  // Output redirection of one command; restored by the caller.
  enum class Sink { Console, Nul, File };
  Sink sink = Sink::Console;
  std::unique_ptr<dos::File> sinkFile;

  // A key at a prompt: Ctrl-C asks "Terminate batch job (Y/N)?" (Y ends the
  // batch, N returns kKeyBreak); a closed console ends the batch.
  int key();
  // The same with a deadline; nothing when it passed without a key.
  std::optional<int> key(std::chrono::steady_clock::time_point deadline);
  // Keys up to Enter, shown as typed.
  std::string readLine();
  // Y or N, shown; other keys are refused with a beep.
  bool askYesNo(const std::string& question);

 private:
  int filterKey(int k);
};

// The commands with their own module (batch_commands.cpp). args is the text
// after the command word, redirections removed.
void pauseCommand(BatchContext& ctx);
void labelCommand(BatchContext& ctx, const std::string& args);
void copyCommand(BatchContext& ctx, const std::string& args);
void attribCommand(BatchContext& ctx, const std::string& args);
void choiceCommand(BatchContext& ctx, const std::string& args);

// True when a name is a DOS device (CON, NUL, PRN, ...) in a directory that
// exists: the commands find it there as DOS's do (IF EXIST, COPY CON).
bool deviceExists(dos::Machine& machine, const std::string& name);

// Words of an argument text, split at blanks (and at "," and ";", DOS's
// other separators, unless told not to).
std::vector<std::string> splitWords(const std::string& text, bool commasSeparate = true);
std::string trim(const std::string& text);

}  // namespace batch

#pragma once
// The console a batch runs in: a text screen and a keyboard, plus the clock
// that CHOICE's timeout is measured on. The command interpreter
// (command_interpreter.h) is the only caller.
//
// Threading: the interpreter runs a batch to its end in one call and blocks
// inside readKey while it waits (PAUSE, CHOICE, an "Abort, Retry, Fail?"
// question). A window front end therefore runs the interpreter on a worker
// thread and implements these methods as blocking calls that are safe to
// make from that thread: write() posts text to the window, readKey() waits
// on a queue the window fills with typed keys. When the window closes,
// readKey() returns kKeyClosed from then on and the front end calls
// CommandInterpreter::requestStop(); the batch then ends at once.

#include <chrono>
#include <optional>
#include <string>

namespace batch {

// Keys besides ordinary characters.
constexpr int kKeyBreak = 3;    // Ctrl-C or Ctrl-Break
constexpr int kKeyEnter = '\r';
constexpr int kKeyClosed = -1;  // no console any more (window closed, end of input)

class Console {
 public:
  virtual ~Console() = default;
  // Shows text at the cursor; "\n" ends a line.
  virtual void write(const std::string& text) = 0;
  // Waits for one key and returns it (a character, kKeyBreak or kKeyClosed).
  virtual int readKey() = 0;
  // Waits at most `timeout` for a key; nothing when none came in time.
  virtual std::optional<int> readKey(std::chrono::milliseconds timeout) = 0;
  // A refused key at CHOICE.
  virtual void beep() {}
  // CLS.
  virtual void clear() {}
};

// Where CHOICE's timeout is measured; tests pass a clock they move by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
};

class SystemClock : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace batch

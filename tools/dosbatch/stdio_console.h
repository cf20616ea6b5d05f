#pragma once
// The command interpreter's console on a terminal: output to stdout, keys
// from stdin one at a time (the terminal is put in single-key mode while the
// console exists, and Ctrl-C arrives as a key). When stdin is a pipe or a
// file its bytes are the keys; its end closes the console, which ends the
// batch.

#include <termios.h>

#include "platform/batch/console.h"

namespace dosbatch {

class StdioConsole : public batch::Console {
 public:
  StdioConsole();
  ~StdioConsole() override;
  StdioConsole(const StdioConsole&) = delete;
  StdioConsole& operator=(const StdioConsole&) = delete;

  void write(const std::string& text) override;
  int readKey() override;
  std::optional<int> readKey(std::chrono::milliseconds timeout) override;
  void beep() override;

 private:
  bool raw_ = false;
  bool closed_ = false;
  termios saved_{};
};

}  // namespace dosbatch

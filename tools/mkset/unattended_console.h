#pragma once
// The user of a copy batch that runs unattended: any key at a PAUSE (the
// caller's pause hook puts the next blank disk in), N at CHOICE, so that
// no further set is begun, and Abort at "Abort, Retry, Fail?", so that a
// disk that cannot be written ends the batch instead of being skipped. The
// one key given at every plain key prompt is "A", which is any key at a
// PAUSE and Abort at the critical-error question.
//
// A key the batch refuses (a CHOICE without N) closes the console, which
// ends the batch: an unattended run never waits for a key nobody types.
//
// Everything the batch writes is kept, and each finished line is passed on
// for the caller's progress display.

#include <functional>
#include <string>

#include "platform/batch/console.h"

namespace mkset {

class UnattendedConsole : public batch::Console {
 public:
  explicit UnattendedConsole(std::function<void(const std::string& line)> onLine = nullptr)
      : onLine_(std::move(onLine)) {}

  void write(const std::string& text) override;
  int readKey() override;
  std::optional<int> readKey(std::chrono::milliseconds timeout) override;
  void beep() override { refused_ = true; }

  const std::string& transcript() const { return transcript_; }

 private:
  std::function<void(const std::string&)> onLine_;
  std::string transcript_;
  std::string line_;
  bool refused_ = false;
};

}  // namespace mkset

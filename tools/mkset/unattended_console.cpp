/*
 * Answers each key prompt with a fixed key until a beep marks a refusal, after which both reads
 * report the console closed.
 */
#include "tools/mkset/unattended_console.h"

namespace mkset {

void UnattendedConsole::write(const std::string& text) {
  transcript_ += text;
  for (char c : text) {
    if (c != '\n') {
      line_ += c;
      continue;
    }
    // The newline is not passed on; an unfinished line waits in line_ for a later write.
    if (onLine_) onLine_(line_);
    line_.clear();
  }
}

int UnattendedConsole::readKey() { return refused_ ? batch::kKeyClosed : 'A'; }

std::optional<int> UnattendedConsole::readKey(std::chrono::milliseconds) {
  return refused_ ? batch::kKeyClosed : 'N';
}

}  // namespace mkset

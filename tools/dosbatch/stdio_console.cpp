/*
 * Carries bytes between the interpreter and standard input and output, one key at a time. The
 * constructor saves the terminal's settings before changing them, and the destructor puts them
 * back. The timed readKey waits in poll, then leaves the reading to the blocking one. Once a read
 * has met the end of input, closed_ makes both return kKeyClosed at once.
 */
#include "tools/dosbatch/stdio_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace dosbatch {

StdioConsole::StdioConsole() {
  if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
    termios t = saved_;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    raw_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
  }
}

StdioConsole::~StdioConsole() {
  if (raw_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

void StdioConsole::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // A prompt without a line end must show before the next read blocks.
  std::fflush(stdout);
}

int StdioConsole::readKey() {
  if (closed_) return batch::kKeyClosed;
  unsigned char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    closed_ = true;
    return batch::kKeyClosed;
  }
  if (c == '\n') return batch::kKeyEnter;
  if (c == 0x7F) return '\b';
  return c;
}

std::optional<int> StdioConsole::readKey(std::chrono::milliseconds timeout) {
  if (closed_) return batch::kKeyClosed;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  // poll takes an int, so longer waits are cut to 2^30 ms, about 12 days.
  int ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), 1 << 30));
  int r = ::poll(&p, 1, ms);
  if (r == 0) return std::nullopt;
  if (r < 0) return errno == EINTR ? std::nullopt : std::optional<int>(batch::kKeyClosed);
  return readKey();
}

void StdioConsole::beep() { write("\a"); }

}  // namespace dosbatch

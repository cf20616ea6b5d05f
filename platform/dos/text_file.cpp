/*
 * Moves whole files between memory and the machine, each call opening, using and closing its own
 * handle.
 */
#include "platform/dos/text_file.h"

namespace dos {

std::string readWholeFile(Machine& machine, const std::string& name) {
  auto file = machine.fileOpen(name, fmOpenRead | fmShareDenyWrite);
  std::string out;
  char buffer[8192];
  for (;;) {
    std::size_t n = file->read(buffer, sizeof buffer);
    out.append(buffer, n);
    // A short read marks the end, so a file of exactly 8192 bytes takes a second read that returns
    // 0.
    if (n < sizeof buffer) break;
  }
  file->close();
  return out;
}

void writeWholeFile(Machine& machine, const std::string& name, const std::string& bytes) {
  auto file = machine.fileCreate(name);
  std::size_t moved = file->write(bytes.data(), bytes.size());
  file->close();
  if (moved < bytes.size()) throw EInOutError(kDiskFull);
}

}  // namespace dos

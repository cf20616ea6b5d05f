/*
 * Reads and writes whole host files through the system's calls, carrying on after interrupted or
 * partial transfers and reporting failure by returning false.
 */
#include "platform/win/host_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace win {

bool readHostBytes(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Cleared only once the file is open, so a failed open leaves the caller's bytes alone.
  bytes.clear();
  char buffer[8192];
  bool ok = true;
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // close may change errno, so the read's reason is put back for the caller.
  const int reason = errno;
  ::close(fd);
  errno = reason;
  return ok;
}

bool writeHostBytes(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  // Some file systems report a failed write only at close.
  return ::close(fd) == 0 && done == bytes.size();
}

}  // namespace win

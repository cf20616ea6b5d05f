#include "platform/dos/change_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace dos {

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool changesAlwaysShow(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    // A file without a name (O_TMPFILE): nothing shows in the folder, and
    // nothing is left there whenever the program ends. File systems
    // without such files keep coarse times anyway.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct timespec before {}, after {};
    struct stat looked {}, first {}, second {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &before);
    // Each change follows a look, as the drives look at their files.
    const bool done = ::fstat(fd, &looked) == 0 && ::write(fd, "x", 1) == 1 && ::fstat(fd, &first) == 0 &&
                      ::write(fd, "y", 1) == 1 && ::fstat(fd, &second) == 0;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &after);
    ::close(fd);
    if (!done) return false;
    // Within one tick a coarse stamp stays as it was; one that moved at
    // each change shows them all.
    if (sameTime(before, after)) {
      return !sameTime(looked.st_ctim, first.st_ctim) && !sameTime(first.st_ctim, second.st_ctim);
    }
  }
  return false;
}

}  // namespace dos

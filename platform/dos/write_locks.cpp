#include "platform/dos/write_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/dos/dos_error.h"

namespace dos {

int openLocked(const std::filesystem::path& file, int flags, std::chrono::milliseconds patience,
               const std::string& what) {
  int fd = ::open(file.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -1;
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR && (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp)) {
      ::close(fd);
      throw EInOutError(kNotReady, what + " is in use by another program");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return fd;
}

HostWriteLocks::HostWriteLocks(std::chrono::milliseconds patience) : patience_(patience) {}

HostWriteLocks::~HostWriteLocks() { unlockAll(); }

bool HostWriteLocks::lock(const Drive* holder, const std::filesystem::path& file) {
  if (held_.count(holder)) return false;
  refused_ = holder;
  int fd = openLocked(file, O_RDONLY, patience_, file.filename().string());
  refused_ = nullptr;
  if (fd < 0) return false;
  held_[holder] = fd;
  return true;
}

void HostWriteLocks::unlock(const Drive* holder) {
  auto it = held_.find(holder);
  if (it == held_.end()) return;
  ::close(it->second);
  held_.erase(it);
}

void HostWriteLocks::unlockAll() {
  for (const auto& [holder, fd] : held_) ::close(fd);
  held_.clear();
}

}  // namespace dos

/*
 * Holds the host's flock() on files while this process writes them, and tells a returning holder
 * whether its file changed in between. Both lock classes share one bounded wait and keep the
 * locked descriptor, whose closing gives the lock up. Dropping a drive's lock stores a snapshot of
 * the file, and the holder's next lock compares a fresh one with it.
 */
#include "platform/dos/write_locks.h"

#include "platform/dos/change_time.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_error.h"
#include "platform/dos/machine.h"

namespace dos {

namespace {

// Takes fd's exclusive flock(), trying again every 5 ms for up to
// patience while another open file holds it; false when it stays held.
bool waitForLock(int fd, std::chrono::milliseconds patience) {
  // Patience is counted in tries of 5 ms: 20 ms allows four sleeps and five calls of flock(), 0 ms
  // a single call. An error other than a lock held elsewhere ends the wait at once.
  for (auto tries = patience.count() / 5; ::flock(fd, LOCK_EX | LOCK_NB) != 0; --tries) {
    if (tries <= 0 || errno != EWOULDBLOCK) return false;
    ::usleep(5000);
  }
  return true;
}

}  // namespace

int openLocked(const std::filesystem::path& file, int flags, std::chrono::milliseconds patience,
               const std::string& what) {
  int fd = ::open(file.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!waitForLock(fd, patience)) {
    ::close(fd);
    throw EInOutError(kNotReady, what + " is in use by another program");
  }
  return fd;
}

HostLock::~HostLock() {
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

void HostLock::take(Machine& machine, const std::string& name, const char* refusal) {
  const std::filesystem::path host = machine.hostPathOf(name);
  // The first slot while it is empty, the second after that.
  int& fd = fds_[fds_[0] >= 0];
  if ((fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC)) < 0) return;
  // A refusal leaves the descriptor in its slot, so the destructor still closes it.
  if (!waitForLock(fd, machine.lockPatience())) throwMachineError({refusal, name});
}

HostWriteLocks::HostWriteLocks(std::chrono::milliseconds patience) : patience_(patience) {}

HostWriteLocks::~HostWriteLocks() { unlockAll(); }

HostWriteLocks::Seen HostWriteLocks::look(int fd) {
  Seen seen;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return seen;
  seen.device = st.st_dev;
  seen.inode = st.st_ino;
  seen.size = st.st_size;
  seen.mtimeSec = st.st_mtim.tv_sec;
  seen.mtimeNsec = st.st_mtim.tv_nsec;
  seen.ctimeSec = st.st_ctim.tv_sec;
  seen.ctimeNsec = st.st_ctim.tv_nsec;
  const auto exact = exactTimes_.find(seen.device);
  if (exact != exactTimes_.end() && exact->second) return seen;
  seen.head.resize(33 * 512);
  ssize_t n = ::pread(fd, seen.head.data(), seen.head.size(), 0);
  seen.head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return seen;
}

bool HostWriteLocks::lock(const Drive* holder, const std::filesystem::path& file) {
  if (held_.count(holder)) return false;
  // Set before the wait so that it still names the holder when openLocked() throws; a normal
  // return clears it.
  refused_ = holder;
  int fd = openLocked(file, O_RDONLY, patience_, file.filename().string());
  refused_ = nullptr;
  if (fd < 0) return false;
  held_[holder] = fd;
  struct stat st {};
  // Asked once per device, and before look(), which reads the sectors of a device it has no answer
  // for.
  if (::fstat(fd, &st) == 0 && !exactTimes_.count(st.st_dev)) {
    const std::filesystem::path folder = file.parent_path();
    exactTimes_[st.st_dev] = changesAlwaysShow(folder.empty() ? std::filesystem::path(".") : folder);
  }
  auto last = seen_.find(holder);
  bool changed = last == seen_.end() || !(last->second == look(fd));
  if (last != seen_.end()) seen_.erase(last);
  return changed;
}

void HostWriteLocks::drop(const Drive* holder, int fd) {
  // The look comes before the close: once the lock is free, another writer's change could get into
  // the snapshot and go unnoticed at the next lock.
  seen_[holder] = look(fd);
  ::close(fd);
}

void HostWriteLocks::unlock(const Drive* holder) {
  auto it = held_.find(holder);
  if (it == held_.end()) return;
  drop(holder, it->second);
  held_.erase(it);
}

void HostWriteLocks::unlockAll() {
  for (const auto& [holder, fd] : held_) drop(holder, fd);
  held_.clear();
}

}  // namespace dos

#include "tools/mkset/set_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/write_locks.h"
#include "tools/mkset/make_set.h"

namespace fs = std::filesystem;

namespace mkset {

namespace {

constexpr const char* kPrefix = ".mkset-";
constexpr const char* kJournal = "journal";
constexpr const char* kSet = "set";

// ".mkset-<digits>-<digits>": a private folder's name.
bool isPrivateName(const std::string& name) {
  const std::size_t prefix = std::strlen(kPrefix);
  if (name.compare(0, prefix, kPrefix) != 0) return false;
  const std::size_t dash = name.find('-', prefix);
  if (dash == std::string::npos || dash == prefix || dash + 1 == name.size()) return false;
  for (std::size_t i = prefix; i < name.size(); ++i)
    if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
  return true;
}

// A file moved into outDir, as the journal lists it. Fixed-size, so that the
// guard reads it after fork without allocating.
struct Moved {
  char name[32];
  dev_t device;
  ino_t inode;
};

// Removes from the folder each listed file that is still the one moved.
// Only system calls: the guard runs it.
void takeBack(int outFd, const Moved* moved, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    struct stat st {};
    if (::fstatat(outFd, moved[i].name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == moved[i].device &&
        st.st_ino == moved[i].inode)
      ::unlinkat(outFd, moved[i].name, 0);
  }
}

// The journal's lines: "<device> <inode> <name>". A line cut short by a
// kill (no newline) lists nothing: no file was moved before it was whole.
std::vector<Moved> readJournal(int privateFd) {
  std::vector<Moved> moved;
  int fd = ::openat(privateFd, kJournal, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return moved;
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (lines.eof()) break;  // no newline after it
    std::istringstream fields(line);
    unsigned long long device = 0, inode = 0;
    std::string name;
    if (!(fields >> device >> inode >> name) || name.size() >= sizeof(Moved::name) || name.find('/') != std::string::npos)
      continue;
    Moved m{};
    std::memcpy(m.name, name.c_str(), name.size() + 1);
    m.device = static_cast<dev_t>(device);
    m.inode = static_cast<ino_t>(inode);
    moved.push_back(m);
  }
  return moved;
}

void writeAll(int fd, const std::string& text, const fs::path& file) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) dos::throwMachineError({"Cannot write ", file.native(), ": ", std::strerror(errno)});
    done += static_cast<std::size_t>(n);
  }
}

void syncFile(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    dos::throwMachineError({"Cannot write ", file.native(), ": ", std::strerror(err)});
  }
  ::close(fd);
}

// The process that undoes the moves when its maker ends in the middle of
// them (see the header). It holds copies of the maker's descriptors, and so
// its locks, until it exits.
class Guard {
 public:
  Guard(int outFd, int privateFd, const std::vector<Moved>& moved) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    pid_ = ::fork();
    if (pid_ < 0) {
      ::close(pair[0]);
      ::close(pair[1]);
      return;  // no guard: the next sweep takes the files back should the maker end midway
    }
    if (pid_ == 0) {
      ::close(pair[0]);
      // What ends the maker from a terminal is not to end its guard.
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGTSTP}) ::sigaction(sig, &ignore, nullptr);
      char word = 0;
      ssize_t n;
      do n = ::read(pair[1], &word, 1);
      while (n < 0 && errno == EINTR);
      if (n != 1 && ::faccessat(privateFd, kJournal, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
        takeBack(outFd, moved.data(), moved.size());
      ::_exit(0);
    }
    ::close(pair[1]);
    socket_ = pair[0];
  }
  // The maker is done with the moves (made or undone): the guard ends.
  ~Guard() {
    if (socket_ >= 0) {
      ::send(socket_, "d", 1, MSG_NOSIGNAL);
      ::close(socket_);
    }
    if (pid_ > 0)
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  pid_t pid_ = -1;
  int socket_ = -1;
};

// Moves one file between two folders, never replacing a file of its name.
// 0, or the errno.
int moveExclusive(int fromFd, int toFd, const char* name) {
  int r = ::renameat2(fromFd, name, toFd, name, RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A host file system without the exclusive rename: a hard link is
    // exclusive too.
    r = ::linkat(fromFd, name, toFd, name, 0);
    if (r == 0) ::unlinkat(fromFd, name, 0);
  }
  return r == 0 ? 0 : errno;
}

std::string takenText(const fs::path& outDir, const std::string& name) {
  return outDir.string() + " came to hold " + name +
         " while the set was made: a set is moved only into a folder without any images or SHA256SUMS, so that "
         "its images are the set's alone. Nothing was moved in; " +
         outDir.string() + " is as it was.";
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder)
    : fd_(dos::openLocked(folder, O_RDONLY | O_DIRECTORY, std::chrono::seconds(2),
                          "Output folder " + folder.native())) {
  if (fd_ < 0) dos::throwMachineError({"Cannot use the output folder ", folder.native(), ": ", std::strerror(errno)});
}

FolderLock::~FolderLock() { ::close(fd_); }

std::optional<std::string> takenSetName(const fs::path& folder) {
  const std::vector<std::string> images = dos::FloppyDrive(folder).images();
  if (!images.empty()) return images.front();
  struct stat st {};
  if (::lstat((folder / kSumsFile).c_str(), &st) == 0) return std::string(kSumsFile);
  return std::nullopt;
}

void sweepDeadMakers(const fs::path& outDir, const FolderLock& held) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(outDir.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (isPrivateName(entry->d_name)) names.push_back(entry->d_name);
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    int fd = ::openat(held.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked {}, named {};
    // A free lock: its maker is gone, or has not locked it yet (and then
    // finds it removed and makes another).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
        ::fstatat(held.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      const std::vector<Moved> moved = readJournal(fd);
      takeBack(held.fd(), moved.data(), moved.size());
      std::error_code ec;
      fs::remove_all(outDir / name, ec);
    }
    ::close(fd);
  }
}

PrivateSetFolder::PrivateSetFolder(fs::path outDir) : outDir_(std::move(outDir)) {
  static unsigned serial = 0;
  for (;;) {
    folder_ = outDir_ / (kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    if (::mkdir(folder_.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      dos::throwMachineError({"Cannot create ", folder_.native(), ": ", std::strerror(errno)});
    }
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) continue;  // swept before it was locked
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Still there under its name: no sweep took it before the lock.
    struct stat locked {}, named {};
    if (::fstat(fd_, &locked) == 0 && ::lstat(folder_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino)
      break;
    ::close(fd_);
    fd_ = -1;
  }
  set_ = folder_ / kSet;
  if (::mkdirat(fd_, kSet, 0755) != 0) {
    const int err = errno;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    ::close(fd_);
    dos::throwMachineError({"Cannot create ", set_.native(), ": ", std::strerror(err)});
  }
}

PrivateSetFolder::~PrivateSetFolder() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
  ::close(fd_);
}

std::optional<std::string> PrivateSetFolder::publish(const std::vector<std::string>& names) {
  // On the disk before any name shows them.
  for (const std::string& name : names) syncFile(set_ / name);
  const int setFd = ::openat(fd_, kSet, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (setFd < 0) dos::throwMachineError({"Cannot use ", set_.native(), ": ", std::strerror(errno)});
  struct CloseSet {
    int fd;
    ~CloseSet() { ::close(fd); }
  } closeSet{setFd};

  std::vector<Moved> moved;
  std::string journal;
  for (const std::string& name : names) {
    struct stat st {};
    if (name.size() >= sizeof(Moved::name) || ::fstatat(setFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      dos::throwMachineError({"Cannot use ", (set_ / name).native()});
    Moved m{};
    std::memcpy(m.name, name.c_str(), name.size() + 1);
    m.device = st.st_dev;
    m.inode = st.st_ino;
    moved.push_back(m);
    journal += std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + name + "\n";
  }

  const FolderLock lock(outDir_);
  if (auto taken = takenSetName(outDir_)) return takenText(outDir_, *taken);
  {
    const fs::path file = folder_ / kJournal;
    int fd = ::openat(fd_, kJournal, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) dos::throwMachineError({"Cannot create ", file.native(), ": ", std::strerror(errno)});
    try {
      writeAll(fd, journal, file);
    } catch (...) {
      ::close(fd);
      throw;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) dos::throwMachineError({"Cannot write ", file.native(), ": ", std::strerror(errno)});
  }
  const Guard guard(lock.fd(), fd_, moved);
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (const int err = moveExclusive(setFd, lock.fd(), moved[i].name)) {
      takeBack(lock.fd(), moved.data(), i);
      ::unlinkat(fd_, kJournal, 0);
      if (err == EEXIST) return takenText(outDir_, moved[i].name);
      dos::throwMachineError({"Cannot move ", (set_ / moved[i].name).native(), " into ", outDir_.native(), ": ",
                              std::strerror(err)});
    }
  }
  ::fsync(lock.fd());
  // The set is in: from here nothing takes it back.
  ::unlinkat(fd_, kJournal, 0);
  return std::nullopt;
}

}  // namespace mkset

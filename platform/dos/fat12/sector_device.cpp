#include "platform/dos/fat12/sector_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_error.h"

namespace dos {
namespace {

// One place raises the device's DOS errors, so each check stays a call.
[[noreturn]] void fail(int code) { throw EInOutError(code); }

SectorDevice::Stamp stampOf(const struct stat& st) {
  SectorDevice::Stamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.changedSec = st.st_ctim.tv_sec;
  s.changedNsec = st.st_ctim.tv_nsec;
  s.regular = S_ISREG(st.st_mode);
  return s;
}

}  // namespace

std::unique_ptr<HostSectorDevice> HostSectorDevice::open(const std::filesystem::path& file, bool follow) {
  const int flags = O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  bool readOnly = false;
  int fd = ::open(file.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(file.c_str(), O_RDONLY | flags);
    readOnly = true;
  }
  if (fd < 0)
    throwMachineError(
        {"Floppy image ", file.native(), " cannot be used: ", errno == ELOOP ? kImageLinkRefusal : std::strerror(errno)});
  return std::make_unique<HostSectorDevice>(file, fd, readOnly, follow);
}

HostSectorDevice::HostSectorDevice(std::filesystem::path file, int fd, bool readOnly, bool follow)
    : path_(std::move(file)), fd_(fd), readOnly_(readOnly), follow_(follow) {
  noteOpenFile();
}

void HostSectorDevice::noteOpenFile() {
  struct stat st {};
  openKnown_ = ::fstat(fd_, &st) == 0;
  openDevice_ = st.st_dev;
  openInode_ = st.st_ino;
}

HostSectorDevice::~HostSectorDevice() {
  if (fd_ >= 0) ::close(fd_);
}

SectorDevice::Stamp HostSectorDevice::stamp() {
  struct stat open {}, named {};
  const int found = follow_ ? ::stat(path_.c_str(), &named) : ::lstat(path_.c_str(), &named);
  // The name leads to the open file still (a link has an inode of its own):
  // what the name shows is the open file's status. A volume looks at its
  // device at every operation, a few times for each file an installer
  // copies.
  if (found == 0 && openKnown_ && named.st_ino == openInode_ && named.st_dev == openDevice_ &&
      !S_ISLNK(named.st_mode))
    return stampOf(named);
  if (::fstat(fd_, &open) != 0) return {};
  if (found == 0 && !follow_ && S_ISLNK(named.st_mode)) {
    replacedByLink_ = true;
    return stampOf(open);
  }
  if (found == 0 && (named.st_ino != open.st_ino || named.st_dev != open.st_dev)) {
    int fd = ::open(path_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | (follow_ ? 0 : O_NOFOLLOW));
    if (fd >= 0) {
      ::close(fd_);
      fd_ = fd;
      open = named;
      noteOpenFile();
    } else if (errno == ELOOP && !follow_) {
      replacedByLink_ = true;  // a link took the name between the two looks
    }
  }
  return stampOf(open);
}

void HostSectorDevice::transfer(std::uint32_t first, std::uint32_t count, void* buffer, bool write) {
  if (replacedByLink_) fail(kGeneralFailure);
  if (write && readOnly_) fail(kAccessDenied);
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t length = static_cast<std::size_t>(count) * kSectorBytes, done = 0;
  off_t offset = static_cast<off_t>(first) * kSectorBytes;
  while (done < length) {
    off_t at = offset + static_cast<off_t>(done);
    ssize_t n = write ? ::pwrite(fd_, p + done, length - done, at) : ::pread(fd_, p + done, length - done, at);
    if (n < 0 && errno == EINTR) continue;
    // A host disk that is full (or a quota used up) is DOS's full disk.
    if (n <= 0) fail(n < 0 && (errno == ENOSPC || errno == EDQUOT) ? kDiskFull : write ? kWriteFault : kReadFault);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace dos

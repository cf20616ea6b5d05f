#include "platform/dos/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_error.h"

namespace dos {

namespace {

int codeOfNaming(int err) { return err == ENOSPC || err == EDQUOT ? kDiskFull : kAccessDenied; }

}  // namespace

std::unique_ptr<UnnamedFile> UnnamedFile::create(const std::filesystem::path& folder) {
  // The name is made by a link to the open file, through /proc where the
  // host does not let an unprivileged process link the descriptor itself;
  // a host without /proc writes under a temporary name. Whether it has one
  // is asked once: an installer asks for a file per file it copies.
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  if (!procFds) return nullptr;
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return nullptr;
  const int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) {
    ::close(folderFd);
    return nullptr;
  }
  return std::unique_ptr<UnnamedFile>(new UnnamedFile(folderFd, fd));
}

UnnamedFile::~UnnamedFile() {
  if (fd_ >= 0) ::close(fd_);
  ::close(folderFd_);
}

void UnnamedFile::write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  if (keptCount_ + count > kKeptBytes) finish();
  if (count >= kKeptBytes) return store(in, count);
  // Room taken uninitialised, below the size the C library maps on its own,
  // so that the next file's copy takes the same memory again.
  if (!kept_) kept_.reset(new char[kKeptBytes]);
  std::memcpy(kept_.get() + keptCount_, in, count);
  keptCount_ += count;
}

void UnnamedFile::finish() {
  const std::size_t count = keptCount_;
  keptCount_ = 0;
  store(kept_.get(), count);
}

void UnnamedFile::store(const char* in, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd_, in, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError(n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? kDiskFull : kWriteFault);
    in += n;
    count -= static_cast<std::size_t>(n);
  }
}

void UnnamedFile::publish(const std::string& name, const std::string& temporary) {
  finish();
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  // By the descriptor itself where the host lets this process (one look
  // less), else through /proc.
  const auto link = [&](const std::string& as) {
    if (::linkat(fd_, "", folderFd_, as.c_str(), AT_EMPTY_PATH) == 0) return true;
    return (errno == ENOENT || errno == EPERM) &&
           ::linkat(AT_FDCWD, self, folderFd_, as.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  if (!link(name)) {
    if (errno != EEXIST) throw EInOutError(codeOfNaming(errno));
    // The name is taken: named beside it, then put in its place.
    if (!link(temporary)) {
      // A temporary of this process left by a write that failed goes.
      if (errno != EEXIST || ::unlinkat(folderFd_, temporary.c_str(), 0) != 0 || !link(temporary))
        throw EInOutError(codeOfNaming(errno));
    }
    if (::renameat(folderFd_, temporary.c_str(), folderFd_, name.c_str()) != 0) {
      const int err = errno;
      ::unlinkat(folderFd_, temporary.c_str(), 0);
      throw EInOutError(codeOfNaming(err));
    }
  }
  const int fd = fd_;
  fd_ = -1;
  // A host that stores writes late tells of a full disk here.
  if (::close(fd) != 0 && errno != EINTR) throw EInOutError(errno == ENOSPC || errno == EDQUOT ? kDiskFull : kWriteFault);
}

}  // namespace dos

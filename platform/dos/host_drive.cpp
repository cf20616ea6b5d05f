#include "platform/dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/dos/change_time.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_time.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

[[noreturn]] void fail(int code) { throw EInOutError(code); }

int codeOf(int err, int fallback) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ELOOP: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ENAMETOOLONG: return kHostPathTooLong;
    default: return fallback;
  }
}


// Opens and empties a regular, writable host file that appeared under a new
// name; -1 with errno set otherwise (a link is never followed).
int replaceNewcomer(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) || ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// An open host file. Reads and writes loop until the count is moved; a write
// that stops for want of space returns the count moved so far.
class HostFile : public DriveFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t read(void* buffer, std::size_t count) override {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      ssize_t n = ::read(fd_, out + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(kReadFault);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  std::size_t write(const void* buffer, std::size_t count) override {
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    std::uint64_t pos = position();
    // A DOS file cannot grow past 4 GB - 1.
    if (pos + count > 0xFFFFFFFFull) count = pos >= 0xFFFFFFFFull ? 0 : 0xFFFFFFFFull - pos;
    while (done < count) {
      ssize_t n = ::write(fd_, in + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
      if (n < 0) fail(kWriteFault);
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  std::uint32_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(kReadFault);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, 0xFFFFFFFFull));
  }

  std::uint64_t size64() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(kReadFault);
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::uint32_t position() override {
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) fail(kReadFault);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pos, 0xFFFFFFFFull));
  }

  void seek(std::uint32_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) fail(kReadFault);
  }

  std::optional<std::uint32_t> time() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(kReadFault);
    return dosTimeOf(st.st_mtime);
  }

  // Set when the file is closed, after its last write. A packed value that
  // is no real date has no host time: the file keeps its own.
  void setTime(std::uint32_t dosTime) override { keptTime_ = hostTimeOf(clampDosTime(dosTime)); }

  void close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    bool timed = true;
    if (keptTime_) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, {*keptTime_, 0}};
      timed = ::futimens(fd, times) == 0;
    }
    // A host that stores writes late (NFS) tells of a full disk here.
    if (::close(fd) != 0 && errno != EINTR) fail(errno == ENOSPC || errno == EDQUOT ? kDiskFull : kWriteFault);
    if (!timed) fail(kAccessDenied);
  }

 private:
  int fd_;
  std::optional<std::time_t> keptTime_;
};

}  // namespace

HostDrive::HostDrive(const fs::path& hostFolder, const std::string& label) {
  std::error_code ec;
  if (!fs::exists(hostFolder, ec)) {
    throwMachineError({"The folder ", hostFolder.native(), " does not exist"});
  }
  if (!fs::is_directory(hostFolder, ec)) {
    throwMachineError({hostFolder.native(), " is not a folder"});
  }
  if (::access(hostFolder.c_str(), R_OK | X_OK) == 0) root_ = fs::canonical(hostFolder, ec);
  if (root_.empty() || ec) throwMachineError({"The folder ", hostFolder.native(), " cannot be read"});
  setLabel(label);
  // Held open so that its status needs no walk of its path (the root's
  // listing is checked at nearly every lookup); without it, by the path.
  rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

HostDrive::~HostDrive() {
  if (rootFd_ >= 0) ::close(rootFd_);
}

bool HostDrive::inside(const fs::path& p) const {
  // Both canonical: the root's path, then the end or a separator (the
  // root "/" ends in its own).
  const std::string& root = root_.native();
  const std::string& path = p.native();
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/' || root.back() == '/');
}

std::string HostDrive::key(const DrivePath& path) {
  std::string out;
  for (const auto& c : path) {
    out += '\\';
    out += c;
  }
  return out;
}

std::optional<HostDrive::HostEntry> HostDrive::entry(std::string link, const std::string& dosName, bool plain) const {
  HostEntry e;
  e.name = dosName;
  e.link = std::move(link);
  if (!plain && ::lstat(e.link.c_str(), &e.status) != 0) {
    // Not "not found": the name cannot be looked up at all.
    if (errno == ENAMETOOLONG) fail(kHostPathTooLong);
    return std::nullopt;
  }
  if (S_ISLNK(e.status.st_mode)) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(e.link, ec);
    if (ec || !inside(resolved)) return std::nullopt;
    e.target = resolved.native();
    if (::stat(e.target.c_str(), &e.status) != 0) return std::nullopt;
  } else {
    e.target = e.link;
  }
  if (S_ISDIR(e.status.st_mode)) {
    e.isDir = true;
  } else if (!plain && !S_ISREG(e.status.st_mode)) {
    return std::nullopt;
  }
  return e;
}

namespace {

// A host directory's path joined with one name in it.
std::string joined(const std::string& dir, const char* name) {
  std::string out;
  out.reserve(dir.size() + 1 + std::strlen(name));
  out += dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace

HostDrive::Listing* HostDrive::keptListing(const std::string& hostDir) const {
  for (Listing& kept : listings_) {
    if (kept.kept && kept.hostDir == hostDir) return &kept;
  }
  return nullptr;
}

const HostDrive::Listing* HostDrive::listing(const std::string& hostDir, const struct stat* known) const {
  Listing* l = keptListing(hostDir);
  struct stat st {};
  const auto unchanged = [&] {
    return l && l->device == st.st_dev && l->inode == st.st_ino && l->changed.tv_sec == st.st_ctim.tv_sec &&
           l->changed.tv_nsec == st.st_ctim.tv_nsec;
  };
  // The root held open: a change of its names, and its own move or
  // removal, changes its change time; then its path is looked at again.
  if (!known && l && rootFd_ >= 0 && hostDir == root_.native() && ::fstat(rootFd_, &st) == 0 && unchanged()) return l;
  if (known) {
    st = *known;
  } else if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return nullptr;
  }
  if (unchanged()) return l;
  if (!l) {
    // A slot not kept, else the next in turn.
    auto unkept = std::find_if(std::begin(listings_), std::end(listings_), [](const Listing& s) { return !s.kept; });
    if (unkept != std::end(listings_)) {
      l = &*unkept;
    } else {
      l = &listings_[nextListing_];
      nextListing_ = (nextListing_ + 1) % kListings;
    }
  }
  struct timespec readAt {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &readAt);
  l->kept = false;
  DIR* d = ::opendir(hostDir.c_str());
  if (!d) return nullptr;
  l->hostDir = hostDir;
  l->device = st.st_dev;
  l->inode = st.st_ino;
  l->changed = st.st_ctim;
  l->names.clear();
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!isValid83Name(name)) continue;
    // Built in one piece: a folder may hold thousands of names.
    std::string both = upperCase(name);
    both.reserve(2 * name.size() + 3);
    both += '\0';
    both += name;
    both += '\0';
    both += static_cast<char>(e->d_type);
    l->names.push_back(std::move(both));
  }
  ::closedir(d);
  std::sort(l->names.begin(), l->names.end());
  // Used for this lookup in any case, kept only when no change can have gone unseen.
  l->kept = settledBefore(l->changed.tv_sec, l->changed.tv_nsec, readAt);
  return l;
}

std::optional<HostDrive::HostEntry> HostDrive::child(const std::string& hostDir, const std::string& dosName,
                                                     const struct stat* dirStatus, bool status) const {
  // The upper-case spelling, where the host has it, is the first of its case
  // variants in byte order and so the one seen: no need to read the directory.
  if (!keptListing(hostDir)) {
    if (auto direct = entry(joined(hostDir, dosName.c_str()), dosName)) return direct;
  }
  const Listing* l = listing(hostDir, dirStatus);
  if (!l) return std::nullopt;
  const std::string prefix = dosName + '\0';
  // The first case variant that is a usable entry.
  for (auto at = std::lower_bound(l->names.begin(), l->names.end(), prefix);
       at != l->names.end() && at->compare(0, prefix.size(), prefix) == 0; ++at) {
    // A plain file of a listing just checked is one still: replacing it by
    // anything else would have changed the directory.
    if (auto e = entry(joined(hostDir, at->c_str() + prefix.size()), dosName, !status && at->back() == DT_REG)) return e;
  }
  return std::nullopt;
}

std::optional<HostDrive::HostEntry> HostDrive::find(const DrivePath& path, bool status) const {
  // A directory's status, taken when it was found a moment ago, checks its
  // kept listing (the root's is taken by the listing).
  std::optional<HostEntry> current;
  for (const auto& component : path) {
    if ((current && !current->isDir) || !isValid83Name(component)) return std::nullopt;
    current = child(current ? current->target : root_.native(), upperCase(component),
                    current ? &current->status : nullptr, status || &component != &path.back());
    if (!current) return std::nullopt;
  }
  if (!current) {
    current.emplace();
    current->link = current->target = root_.native();
    current->isDir = true;
  }
  return current;
}

DirEntry HostDrive::describe(const HostEntry& e, const DrivePath& path) const {
  DirEntry out;
  out.name = e.name;
  const struct stat& st = e.status;
  auto extra = extraAttr_.find(key(path));
  if (e.isDir) {
    out.attr = faDirectory | (extra != extraAttr_.end() ? extra->second & (faHidden | faSysFile) : 0);
  } else {
    out.attr = extra != extraAttr_.end() ? extra->second : std::uint8_t{faArchive};
    if (!(st.st_mode & S_IWUSR)) out.attr |= faReadOnly;
    out.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, 0xFFFFFFFFull));
  }
  out.time = dosTimeOf(st.st_mtime);
  return out;
}

std::vector<DirEntry> HostDrive::list(const DrivePath& dir) {
  auto d = find(dir);
  if (!d || !d->isDir) fail(kPathNotFound);
  std::vector<DirEntry> out;
  if (dir.empty() && !label_.empty()) {
    DirEntry l;
    l.name = label_;
    l.attr = faVolumeID;
    out.push_back(l);
  }
  const Listing* names = listing(d->target, dir.empty() ? nullptr : &d->status);
  if (!names) return out;
  DrivePath p = dir;
  p.emplace_back();
  for (const std::string& both : names->names) {
    std::size_t nul = both.find('\0');
    std::string dosName = both.substr(0, nul);
    // Of the case variants of one name, the first that is a usable entry.
    if (p.back() == dosName) continue;
    if (auto e = entry(joined(d->target, both.c_str() + nul + 1), dosName)) {
      p.back() = dosName;
      out.push_back(describe(*e, p));
    }
  }
  return out;
}

std::optional<DirEntry> HostDrive::stat(const DrivePath& path) {
  if (path.empty()) {
    DirEntry root;
    root.attr = faDirectory;
    return root;
  }
  auto e = find(path);
  if (!e) return std::nullopt;
  return describe(*e, path);
}

fs::path HostDrive::hostPathOf(const DrivePath& path) {
  auto e = find(path);
  return e ? fs::path(e->target) : fs::path();
}

void HostDrive::makeDir(const DrivePath& path) {
  if (path.empty()) fail(kAccessDenied);
  DrivePath parentPath(path.begin(), path.end() - 1);
  auto parent = find(parentPath);
  if (!parent || !parent->isDir || !isValid83Name(path.back())) fail(kPathNotFound);
  if (find(path)) fail(kAccessDenied);
  const std::string host = joined(parent->target, upperCase(path.back()).c_str());
  if (::mkdir(host.c_str(), 0755) != 0) fail(codeOf(errno, kAccessDenied));
  extraAttr_.erase(key(path));
}

void HostDrive::removeFile(const DrivePath& path) {
  auto e = find(path);
  if (!e) fail(kFileNotFound);
  if (e->isDir) fail(kAccessDenied);
  if (describe(*e, path).attr & faReadOnly) fail(kAccessDenied);
  // For a link the entry itself goes, as a directory entry would.
  if (::unlink(e->link.c_str()) != 0) fail(codeOf(errno, kAccessDenied));
  extraAttr_.erase(key(path));
}

void HostDrive::setAttr(const DrivePath& path, std::uint8_t attr) {
  auto e = find(path);
  if (!e) fail(kFileNotFound);
  std::string k = key(path);
  if (e->isDir) {
    std::uint8_t bits = attr & (faHidden | faSysFile);
    if (bits) extraAttr_[k] = bits; else extraAttr_.erase(k);
    return;
  }
  mode_t mode = e->status.st_mode & 07777;
  mode_t wanted = (attr & faReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (wanted != mode && ::chmod(e->target.c_str(), wanted) != 0) fail(codeOf(errno, kAccessDenied));
  std::uint8_t bits = attr & (faHidden | faSysFile | faArchive);
  if (bits != faArchive) extraAttr_[k] = bits; else extraAttr_.erase(k);
}

std::unique_ptr<DriveFile> HostDrive::open(const DrivePath& path, OpenAccess access) {
  // Reading needs no status of a plain file: the open tells the rest.
  auto e = find(path, access != OpenAccess::Read);
  if (!e) fail(kFileNotFound);
  if (e->isDir) fail(kAccessDenied);
  if (access != OpenAccess::Read && !(e->status.st_mode & S_IWUSR)) fail(kAccessDenied);
  int flags = access == OpenAccess::Read ? O_RDONLY : access == OpenAccess::Write ? O_WRONLY : O_RDWR;
  int fd = ::open(e->target.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail(codeOf(errno, kAccessDenied));
  return std::make_unique<HostFile>(fd);
}

std::unique_ptr<DriveFile> HostDrive::create(const DrivePath& path) {
  if (path.empty()) fail(kAccessDenied);
  DrivePath parentPath(path.begin(), path.end() - 1);
  auto parent = find(parentPath);
  if (!parent || !parent->isDir || !isValid83Name(path.back())) fail(kPathNotFound);
  int fd;
  if (auto e = find(path)) {
    if (e->isDir) fail(kAccessDenied);
    if (!(e->status.st_mode & S_IWUSR)) fail(kAccessDenied);
    fd = ::open(e->target.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  } else {
    // O_EXCL and O_NOFOLLOW: a host entry DOS does not see (a link leading
    // out of the folder, say) is never followed or replaced.
    const std::string host = joined(parent->target, upperCase(path.back()).c_str());
    fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Another program made the file since the lookup: DOS's create replaces
    // it as it replaces one that was there, unless it is read-only.
    if (fd < 0 && errno == EEXIST) fd = replaceNewcomer(host);
  }
  if (fd < 0) fail(codeOf(errno, kAccessDenied));
  extraAttr_.erase(key(path));
  return std::make_unique<HostFile>(fd);
}

std::string HostDrive::label() { return label_; }

void HostDrive::setLabel(const std::string& label) { label_ = upperCase(label.substr(0, 11)); }

}  // namespace dos

#include "platform/dos/host_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;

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
    default: return fallback;
  }
}

std::uint32_t dosTime(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return 0;
  return static_cast<std::uint32_t>(tm.tm_year - 80) << 25 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
         static_cast<std::uint32_t>(tm.tm_mday) << 16 | static_cast<std::uint32_t>(tm.tm_hour) << 11 |
         static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
}

bool ownerMayWrite(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return false;
  return (st.st_mode & S_IWUSR) != 0;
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

  std::uint32_t position() override {
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) fail(kReadFault);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pos, 0xFFFFFFFFull));
  }

  void seek(std::uint32_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) fail(kReadFault);
  }

  void close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(kWriteFault);
  }

 private:
  int fd_;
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
}

bool HostDrive::inside(const fs::path& p) const {
  auto [rootEnd, pEnd] = std::mismatch(root_.begin(), root_.end(), p.begin(), p.end());
  return rootEnd == root_.end();
}

std::string HostDrive::key(const DrivePath& path) {
  std::string out;
  for (const auto& c : path) out += "\\" + c;
  return out;
}

std::optional<HostDrive::HostEntry> HostDrive::entry(const fs::path& link, const std::string& dosName) const {
  HostEntry e;
  e.name = dosName;
  e.link = link;
  std::error_code ec;
  auto st = fs::symlink_status(link, ec);
  if (ec || !fs::exists(st)) return std::nullopt;
  if (fs::is_symlink(st)) {
    e.target = fs::canonical(link, ec);
    if (ec || !inside(e.target)) return std::nullopt;
    st = fs::status(e.target, ec);
    if (ec) return std::nullopt;
  } else {
    e.target = link;
  }
  if (fs::is_directory(st)) {
    e.isDir = true;
  } else if (!fs::is_regular_file(st)) {
    return std::nullopt;
  }
  return e;
}

std::vector<HostDrive::HostEntry> HostDrive::entries(const fs::path& hostDir) const {
  // Host names are unique within their directory, so the names alone give
  // the byte order in which case variants are met.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(hostDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (isValid83Name(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  // Kept in DOS name order as it grows; the first case variant of a name wins.
  std::vector<HostEntry> out;
  for (const auto& name : names) {
    std::string dosName = upperCase(name);
    auto at = out.begin();
    while (at != out.end() && at->name < dosName) ++at;
    if (at != out.end() && at->name == dosName) continue;
    if (auto e = entry(hostDir / name, dosName)) out.insert(at, std::move(*e));
  }
  return out;
}

std::optional<HostDrive::HostEntry> HostDrive::find(const DrivePath& path) const {
  HostEntry current;
  current.link = current.target = root_;
  current.isDir = true;
  for (const auto& component : path) {
    if (!current.isDir || !isValid83Name(component)) return std::nullopt;
    std::string wanted = upperCase(component);
    // The upper-case spelling, where the host has it, is the first of its
    // case variants in byte order and so the one seen: no need to read the
    // whole directory.
    if (auto direct = entry(current.target / wanted, wanted)) {
      current = *direct;
      continue;
    }
    // Otherwise the first case variant in byte order that is a usable entry,
    // as entries() would see it; only the variants are looked at, so a
    // lookup does not cost a status call for every entry of the directory.
    std::vector<std::string> variants;
    std::error_code ec;
    for (fs::directory_iterator it(current.target, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (upperCase(name) == wanted && isValid83Name(name)) variants.push_back(std::move(name));
    }
    std::sort(variants.begin(), variants.end());
    std::optional<HostEntry> found;
    for (const auto& name : variants) {
      if ((found = entry(current.target / name, wanted))) break;
    }
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

DirEntry HostDrive::describe(const HostEntry& e, const DrivePath& path) const {
  DirEntry out;
  out.name = e.name;
  struct stat st {};
  bool ok = ::stat(e.target.c_str(), &st) == 0;
  auto extra = extraAttr_.find(key(path));
  if (e.isDir) {
    out.attr = faDirectory | (extra != extraAttr_.end() ? extra->second & (faHidden | faSysFile) : 0);
  } else {
    out.attr = extra != extraAttr_.end() ? extra->second : std::uint8_t{faArchive};
    if (!ok || !(st.st_mode & S_IWUSR)) out.attr |= faReadOnly;
    if (ok) out.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, 0xFFFFFFFFull));
  }
  if (ok) out.time = dosTime(st.st_mtime);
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
  for (const auto& e : entries(d->target)) {
    DrivePath p = dir;
    p.push_back(e.name);
    out.push_back(describe(e, p));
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
  return e ? e->target : fs::path();
}

void HostDrive::makeDir(const DrivePath& path) {
  if (path.empty()) fail(kAccessDenied);
  DrivePath parentPath(path.begin(), path.end() - 1);
  auto parent = find(parentPath);
  if (!parent || !parent->isDir || !isValid83Name(path.back())) fail(kPathNotFound);
  if (find(path)) fail(kAccessDenied);
  fs::path host = parent->target / upperCase(path.back());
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
  struct stat st {};
  if (::stat(e->target.c_str(), &st) != 0) fail(kFileNotFound);
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attr & faReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (wanted != mode && ::chmod(e->target.c_str(), wanted) != 0) fail(codeOf(errno, kAccessDenied));
  std::uint8_t bits = attr & (faHidden | faSysFile | faArchive);
  if (bits != faArchive) extraAttr_[k] = bits; else extraAttr_.erase(k);
}

std::unique_ptr<DriveFile> HostDrive::open(const DrivePath& path, OpenAccess access) {
  auto e = find(path);
  if (!e) fail(kFileNotFound);
  if (e->isDir) fail(kAccessDenied);
  if (access != OpenAccess::Read && !ownerMayWrite(e->target)) fail(kAccessDenied);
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
    if (!ownerMayWrite(e->target)) fail(kAccessDenied);
    fd = ::open(e->target.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  } else {
    // O_EXCL and O_NOFOLLOW: a host entry DOS does not see (a link leading
    // out of the folder, say) is never followed or replaced.
    fs::path host = parent->target / upperCase(path.back());
    fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  }
  if (fd < 0) fail(codeOf(errno, kAccessDenied));
  extraAttr_.erase(key(path));
  return std::make_unique<HostFile>(fd);
}

std::string HostDrive::label() { return label_; }

void HostDrive::setLabel(const std::string& label) { label_ = upperCase(label.substr(0, 11)); }

}  // namespace dos

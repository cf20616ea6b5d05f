#include "platform/dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <system_error>
#include <thread>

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

namespace {

// A file system whose every change passes through this host's kernel, so
// that a watch hears of it: not a network or user-space one, whose other
// clients change it unheard.
bool hostSeesAllChanges(int dirFd) {
  static const std::uint32_t kinds[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x794C7630,  // overlay
      0xF2F52010,  // f2fs
      0x4D44,      // vfat
      0x2011BAB0,  // exfat
      0x2FC12FC1,  // zfs
      0xCA451A4E,  // bcachefs
  };
  struct statfs fs {};
  return ::fstatfs(dirFd, &fs) == 0 &&
         std::find(std::begin(kinds), std::end(kinds), static_cast<std::uint32_t>(fs.f_type)) != std::end(kinds);
}

// A name as a listing holds it, but its type: its DOS name, a NUL, its host
// name and a NUL.
std::string namesKey(const char* hostName) {
  std::string both = upperCase(hostName);
  both += '\0';
  both += hostName;
  both += '\0';
  return both;
}

}  // namespace

struct HostDrive::Impl {
  Impl(const std::filesystem::path& hostFolder, const std::string& label);
  ~Impl();

  std::vector<DirEntry> list(const DrivePath& dir);
  std::optional<DirEntry> stat(const DrivePath& path);
  void makeDir(const DrivePath& path);
  void removeFile(const DrivePath& path);
  void setAttr(const DrivePath& path, std::uint8_t attr);
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access);
  std::unique_ptr<DriveFile> create(const DrivePath& path);
  std::filesystem::path hostPathOf(const DrivePath& path);
  void setLabel(const std::string& label);

  struct HostEntry {
    std::string name;               // DOS name, upper case
    // Host paths as plain strings: a lookup joins one per component, and a
    // path object would split each of them into its parts again.
    std::string link;     // the entry in its host directory
    std::string target;   // what it resolves to, inside the root
    bool isDir = false;
    struct stat status {};          // of the target, taken when the entry was found
  };

  // The names of one host directory that DOS may see (valid 8.3 names),
  // each as its DOS name, a NUL, its host name, a NUL and its file type as
  // the directory tells it (a dirent d_type; DT_UNKNOWN where the drive
  // learnt of the name from a change), sorted: by DOS name and, among the
  // case variants of one DOS name, by host name in byte order. A sorted
  // vector: a name told of is put in its place, mostly at the end, as
  // installers make files in order.
  struct Listing {
    std::string hostDir;
    bool kept = false;  // false: free, or read within the tick of a change and used once
    int watch = -1;     // the host's watch on the directory, or -1: checked by its change time
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    std::vector<std::string> names;
    std::uint64_t used = 0;  // when last looked up (the drive's count of uses)
    // The directory as it was read, open: its names' statuses are taken
    // through it, the host walking one name rather than the whole path.
    int fd = -1;
  };

  // The directory's names, read anew unless a kept listing is still valid;
  // nullptr when the directory cannot be read. Valid until the next call.
  // known: the directory's status when the caller has just taken it (else
  // the listing takes it).
  const Listing* listing(const std::string& hostDir, const struct stat* known = nullptr) const;
  // The kept listing of a host directory, valid or not; nullptr for none.
  Listing* keptListing(const std::string& hostDir) const;
  // Applies the changes the host told of since the last call to the
  // watched listings (a listing whose directory went away, or all of them
  // when the host lost count, is dropped).
  void takeChanges() const;
  // Frees a slot, and its watch.
  void drop(Listing& l) const;
  // Frees the slots of a host folder and of the folders below it.
  void dropUnder(const std::string& dir) const;
  // Watches the directory open as dirFd for a listing, when its file system
  // tells the host of all changes; -1 otherwise (and before watching began).
  int watch(int dirFd) const;
  // From the first change the drive sees, its own or another's, or from its
  // kChecksBeforeWatching-th check of a listing by its change time, listings
  // are watched rather than checked: a drive that looks up a few names and
  // changes none (a program starting) holds no watch, whose release costs
  // the host a wait of milliseconds when the drive goes, and one that looks
  // up many (a Load) takes no status of their folders. The listings kept
  // until then are watched from now on while their directories are as they
  // were read; any other is read again when next asked.
  void startWatching() const;
  // Drops every watch; none is taken again.
  void endWatching();
  static constexpr unsigned kChecksBeforeWatching = 64;
  // The entry DOS sees under a DOS name in a host directory (dirStatus: as
  // for listing).
  // status false: a plain file found in the listing, and a folder found in
  // a watched one, come without their status (zero), taken only for other
  // kinds.
  std::optional<HostEntry> child(const std::string& hostDir, const std::string& dosName,
                                 const struct stat* dirStatus = nullptr, bool status = true) const;
  // The entry a host name stands for, or nothing when DOS does not see it.
  // known DT_REG or DT_DIR: the name is known for a plain file or a folder,
  // whose status is not taken (left zero).
  // dirFd and leaf: the open directory of the link and the link's name in
  // it, to take the status through (the path is walked otherwise).
  std::optional<HostEntry> entry(std::string link, const std::string& dosName, unsigned char known = 0,
                                 int dirFd = -1, const char* leaf = nullptr) const;
  // status: as for child, for the last component; folders on the way are
  // found without theirs where a watched listing knows them.
  // lookup: a lookup of an entry alone, which inside a hold of lookups
  // takes the host's changes only when nothing took them since the hold
  // began or since the last call that was not a lookup.
  std::optional<HostEntry> find(const DrivePath& path, bool status = true, bool lookup = false) const;
  bool inside(const std::filesystem::path& p) const;
  DirEntry describe(const HostEntry& e, const DrivePath& path) const;
  static std::string key(const DrivePath& path);

  std::filesystem::path root_;
  std::string label_;
  // Attribute bits besides read-only (hidden, system, archive) where they
  // differ from the default: archive for files, nothing for directories.
  std::map<std::string, std::uint8_t> extraAttr_;
  // Kept listings, the one used longest ago replaced first (a folder every
  // lookup passes, as a project's folder of folders, stays); a cache only,
  // so lookups stay const.
  static constexpr unsigned kListings = 8;
  mutable Listing listings_[kListings];
  mutable std::uint64_t uses_ = 0;
  // Where the host tells of changes to watched directories (non-blocking);
  // -1 when it cannot, or before watching began.
  mutable int notifyFd_ = -1;
  mutable bool watching_ = false;
  bool watchingEnded_ = false;
  mutable unsigned checksByTime_ = 0;
  // Open holds of lookups (holdLookups), and whether a lookup inside them
  // took the host's changes with nothing but lookups since.
  unsigned lookupHolds_ = 0;
  mutable bool changesTakenInHold_ = false;
  // Whether the root's file system tells the host of all changes, so that
  // its listing is read once and watched (once watching began).
  mutable bool rootWatched_ = false;
};

HostDrive::Impl::Impl(const fs::path& hostFolder, const std::string& label) {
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

void HostDrive::Impl::startWatching() const {
  if (watching_) return;
  watching_ = true;
  notifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notifyFd_ < 0) return;
  const int rootFd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  rootWatched_ = rootFd >= 0 && hostSeesAllChanges(rootFd);
  if (rootFd >= 0) ::close(rootFd);
  for (Listing& l : listings_) {
    if (!l.kept) continue;
    // Watched first, then checked: a change before the watch shows in the
    // change time (the listing was read past the tick of the last one), a
    // change after it is told of.
    const int dirFd = ::open(l.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int wd = dirFd >= 0 ? watch(dirFd) : -1;
    struct stat st {};
    const bool same = wd >= 0 && ::fstat(dirFd, &st) == 0 && st.st_dev == l.device && st.st_ino == l.inode &&
                      st.st_ctim.tv_sec == l.changed.tv_sec && st.st_ctim.tv_nsec == l.changed.tv_nsec;
    if (dirFd >= 0) ::close(dirFd);
    // A watch left on a directory no listing follows tells of nothing used.
    if (same) {
      l.watch = wd;
    } else {
      drop(l);
    }
  }
}

void HostDrive::Impl::endWatching() {
  watching_ = true;  // never begins again
  watchingEnded_ = true;
  rootWatched_ = false;
  // A watched listing kept on would be checked by nothing.
  for (Listing& l : listings_) {
    if (l.watch >= 0) drop(l);
  }
  // Closing the host's queue of notices waits until the host is done with
  // the watches it held (a tenth of a millisecond mostly, now and then many
  // milliseconds), and at the program's end nothing needs to wait for it:
  // it is closed on a thread of its own while the rest of the end goes on.
  if (notifyFd_ < 0) return;
  const int fd = notifyFd_;
  notifyFd_ = -1;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);  // no thread to be had: closed here
  }
}

HostDrive::Impl::~Impl() {
  for (Listing& l : listings_) {
    if (l.fd >= 0) ::close(l.fd);
  }
  if (notifyFd_ >= 0) ::close(notifyFd_);
}

bool HostDrive::Impl::inside(const fs::path& p) const {
  // Both canonical: the root's path, then the end or a separator (the
  // root "/" ends in its own).
  const std::string& root = root_.native();
  const std::string& path = p.native();
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/' || root.back() == '/');
}

std::string HostDrive::Impl::key(const DrivePath& path) {
  std::string out;
  for (const auto& c : path) {
    out += '\\';
    out += c;
  }
  return out;
}

std::optional<HostDrive::Impl::HostEntry> HostDrive::Impl::entry(std::string link, const std::string& dosName,
                                                     unsigned char known, int dirFd, const char* leaf) const {
  HostEntry e;
  e.name = dosName;
  e.link = std::move(link);
  const bool plain = known == DT_REG;
  if (known == DT_DIR) {
    e.target = e.link;
    e.isDir = true;
    return e;
  }
  const bool looked = plain || (dirFd >= 0 ? ::fstatat(dirFd, leaf, &e.status, AT_SYMLINK_NOFOLLOW) == 0
                                           : ::lstat(e.link.c_str(), &e.status) == 0);
  if (!looked) {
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

HostDrive::Impl::Listing* HostDrive::Impl::keptListing(const std::string& hostDir) const {
  for (Listing& kept : listings_) {
    if (kept.kept && kept.hostDir == hostDir) {
      kept.used = ++uses_;
      return &kept;
    }
  }
  return nullptr;
}


int HostDrive::Impl::watch(int dirFd) const {
  if (notifyFd_ < 0 || watchingEnded_ || !hostSeesAllChanges(dirFd)) return -1;
  // By the open directory, not its path, which may name another by now.
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", dirFd);
  return ::inotify_add_watch(notifyFd_, self,
                             IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_ONLYDIR);
}

void HostDrive::Impl::drop(Listing& l) const {
  if (l.watch >= 0) ::inotify_rm_watch(notifyFd_, l.watch);
  l.watch = -1;
  l.kept = false;
  if (l.fd >= 0) ::close(l.fd);
  l.fd = -1;
}

void HostDrive::Impl::dropUnder(const std::string& dir) const {
  for (Listing& l : listings_) {
    if (l.kept && l.hostDir.compare(0, dir.size(), dir) == 0 &&
        (l.hostDir.size() == dir.size() || l.hostDir[dir.size()] == '/'))
      drop(l);
  }
}

void HostDrive::Impl::takeChanges() const {
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = notifyFd_ < 0 ? 0 : ::read(notifyFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read that fails leaves nothing watched to be trusted.
      if (n < 0 && errno != EAGAIN) {
        for (Listing& l : listings_) drop(l);
      }
      return;
    }
    for (const char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(at);
      at += sizeof(struct inotify_event) + event->len;
      for (Listing& l : listings_) {
        if (l.watch < 0 || (l.watch != event->wd && !(event->mask & IN_Q_OVERFLOW))) continue;
        // Gone, or the host lost count: read again when next asked, and so
        // is every folder below it, whose path may lead elsewhere now.
        if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          const std::string dir = l.hostDir;
          drop(l);
          dropUnder(dir);
          continue;
        }
        // A folder of the name gone or come: the listings below its path
        // are of another folder, or of none.
        if (event->mask & IN_ISDIR) dropUnder(joined(l.hostDir, event->name));
        // The name comes padded with NULs.
        if (!isValid83Name(event->name)) continue;
        std::string both = namesKey(event->name);
        // Events come in order, each telling of the name's state after it:
        // applied to names read at any moment after the watch began, the
        // last one of each name leaves it as it is now.
        auto at = std::lower_bound(l.names.begin(), l.names.end(), both);
        if (at != l.names.end() && at->compare(0, both.size(), both) == 0) l.names.erase(at);
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          both += static_cast<char>(event->mask & IN_ISDIR ? DT_DIR : DT_UNKNOWN);
          l.names.insert(at, std::move(both));
        }
      }
    }
  }
}

const HostDrive::Impl::Listing* HostDrive::Impl::listing(const std::string& hostDir, const struct stat* known) const {
  Listing* l = keptListing(hostDir);
  // Whether the lookup found the directory the listing is of (any, when it
  // took no status).
  const auto found = [known](const Listing& of) {
    return !known || (known->st_dev == of.device && known->st_ino == of.inode);
  };
  if (l && l->watch >= 0) {
    // Up to date (find took the host's changes), unless the host dropped it.
    if (l->kept && found(*l)) return l;
  } else if (l) {
    struct stat st {};
    if (known) st = *known;
    if ((known || ::stat(hostDir.c_str(), &st) == 0) && l->device == st.st_dev && l->inode == st.st_ino &&
        l->changed.tv_sec == st.st_ctim.tv_sec && l->changed.tv_nsec == st.st_ctim.tv_nsec) {
      if (++checksByTime_ == kChecksBeforeWatching) startWatching();
      return l;
    }
    // The directory changed: read again, watched from now on.
    startWatching();
  }
  if (!l) {
    // A slot not kept, else the one used longest ago.
    l = std::min_element(std::begin(listings_), std::end(listings_), [](const Listing& a, const Listing& b) {
      return std::make_pair(a.kept, a.used) < std::make_pair(b.kept, b.used);
    });
  }
  l->used = ++uses_;
  drop(*l);
  struct timespec readAt {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &readAt);
  DIR* d = ::opendir(hostDir.c_str());
  if (!d) return nullptr;
  struct stat st {};
  // Watched before it is read: a change during the read is told of after.
  // The same directory under two paths has one watch, which both slots
  // follow and lose together.
  const bool read = ::fstat(::dirfd(d), &st) == 0;
  if (read) {
    l->watch = watch(::dirfd(d));
    l->hostDir = hostDir;
    l->device = st.st_dev;
    l->inode = st.st_ino;
    l->changed = st.st_ctim;
    l->fd = ::fcntl(::dirfd(d), F_DUPFD_CLOEXEC, 0);
    l->names.clear();
    while (const dirent* e = ::readdir(d)) {
      if (!isValid83Name(e->d_name)) continue;
      l->names.push_back(namesKey(e->d_name));
      l->names.back() += static_cast<char>(e->d_type);
    }
    std::sort(l->names.begin(), l->names.end());
    // Used for this lookup in any case; kept when watched, or when no
    // change can have gone unseen; not when the path led elsewhere than
    // the lookup found.
    l->kept = (l->watch >= 0 || settledBefore(st.st_ctim.tv_sec, st.st_ctim.tv_nsec, readAt)) && found(*l);
  }
  ::closedir(d);
  return read ? l : nullptr;
}

std::optional<HostDrive::Impl::HostEntry> HostDrive::Impl::child(const std::string& hostDir, const std::string& dosName,
                                                     const struct stat* dirStatus, bool status) const {
  // The upper-case spelling, where the host has it, is the first of its case
  // variants in byte order and so the one seen: no need to read the
  // directory. The root, which every lookup passes, is read once where it
  // can be watched: its folders are then found without a status each.
  if (!keptListing(hostDir) && !(rootWatched_ && hostDir == root_.native())) {
    if (auto direct = entry(joined(hostDir, dosName.c_str()), dosName)) return direct;
  }
  const Listing* l = listing(hostDir, dirStatus);
  if (!l) return std::nullopt;
  const std::string prefix = dosName + '\0';
  // The first case variant that is a usable entry.
  for (auto at = std::lower_bound(l->names.begin(), l->names.end(), prefix);
       at != l->names.end() && at->compare(0, prefix.size(), prefix) == 0; ++at) {
    // A plain file of a listing just checked is one still, and so is a
    // folder of a watched one: replacing it by anything else would have
    // changed the directory, and the watch would have told.
    const unsigned char type = at->back();
    const bool known = !status && (type == DT_REG || (type == DT_DIR && l->watch >= 0));
    if (auto e = entry(joined(hostDir, at->c_str() + prefix.size()), dosName,
                       known ? type : static_cast<unsigned char>(DT_UNKNOWN), l->fd, at->c_str() + prefix.size())) {
      return e;
    }
  }
  // Not "not found": a name past the host's longest path cannot be looked up at all.
  if (hostDir.size() + 1 + dosName.size() >= PATH_MAX) fail(kHostPathTooLong);
  return std::nullopt;
}

std::optional<HostDrive::Impl::HostEntry> HostDrive::Impl::find(const DrivePath& path, bool status,
                                                                bool lookup) const {
  // A directory's status, taken when it was found a moment ago, checks its
  // kept listing (the root's is taken by the listing).
  std::optional<HostEntry> current;
  // Once per operation: what the host told of since the last. Inside a hold
  // of lookups, once for them all; whatever else comes inside it (a change
  // of the drive's own, told of by the host) is taken by the next lookup.
  if (!(lookup && changesTakenInHold_)) {
    takeChanges();
    changesTakenInHold_ = lookup && lookupHolds_ > 0;
  }
  for (const auto& component : path) {
    if ((current && !current->isDir) || !isValid83Name(component)) return std::nullopt;
    // A folder found without its status (as a watched listing tells it)
    // checks its own listing by the watch alone.
    const bool last = &component == &path.back();
    current = child(current ? current->target : root_.native(), upperCase(component),
                    current && current->status.st_ino ? &current->status : nullptr, status && last);
    if (!current) return std::nullopt;
  }
  if (!current) {
    current.emplace();
    current->link = current->target = root_.native();
    current->isDir = true;
  }
  return current;
}

DirEntry HostDrive::Impl::describe(const HostEntry& e, const DrivePath& path) const {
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

std::vector<DirEntry> HostDrive::Impl::list(const DrivePath& dir) {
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
    if (auto e = entry(joined(d->target, both.c_str() + nul + 1), dosName, 0, names->fd, both.c_str() + nul + 1)) {
      p.back() = dosName;
      out.push_back(describe(*e, p));
    }
  }
  return out;
}

std::optional<DirEntry> HostDrive::Impl::stat(const DrivePath& path) {
  if (path.empty()) {
    DirEntry root;
    root.attr = faDirectory;
    return root;
  }
  auto e = find(path, true, true);
  if (!e) return std::nullopt;
  return describe(*e, path);
}

fs::path HostDrive::Impl::hostPathOf(const DrivePath& path) {
  // The host path alone: no status needed where the listing tells the kind.
  auto e = find(path, false);
  return e ? fs::path(e->target) : fs::path();
}

void HostDrive::Impl::makeDir(const DrivePath& path) {
  startWatching();  // its own change, told of to its listings
  if (path.empty()) fail(kAccessDenied);
  DrivePath parentPath(path.begin(), path.end() - 1);
  auto parent = find(parentPath, false);  // its kind and host path suffice
  if (!parent || !parent->isDir || !isValid83Name(path.back())) fail(kPathNotFound);
  if (find(path)) fail(kAccessDenied);
  const std::string host = joined(parent->target, upperCase(path.back()).c_str());
  if (::mkdir(host.c_str(), 0755) != 0) fail(codeOf(errno, kAccessDenied));
  extraAttr_.erase(key(path));
}

void HostDrive::Impl::removeFile(const DrivePath& path) {
  startWatching();  // its own change, told of to its listings
  auto e = find(path);
  if (!e) fail(kFileNotFound);
  if (e->isDir) fail(kAccessDenied);
  if (describe(*e, path).attr & faReadOnly) fail(kAccessDenied);
  // For a link the entry itself goes, as a directory entry would.
  if (::unlink(e->link.c_str()) != 0) fail(codeOf(errno, kAccessDenied));
  extraAttr_.erase(key(path));
}

void HostDrive::Impl::setAttr(const DrivePath& path, std::uint8_t attr) {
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

std::unique_ptr<DriveFile> HostDrive::Impl::open(const DrivePath& path, OpenAccess access) {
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

std::unique_ptr<DriveFile> HostDrive::Impl::create(const DrivePath& path) {
  startWatching();  // its own change, told of to its listings
  if (path.empty()) fail(kAccessDenied);
  DrivePath parentPath(path.begin(), path.end() - 1);
  auto parent = find(parentPath, false);  // its kind and host path suffice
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

void HostDrive::Impl::setLabel(const std::string& label) { label_ = upperCase(label.substr(0, 11)); }

HostDrive::HostDrive(const fs::path& hostFolder, const std::string& label)
    : impl_(std::make_unique<Impl>(hostFolder, label)) {}
HostDrive::~HostDrive() = default;

const fs::path& HostDrive::hostFolder() const { return impl_->root_; }
std::vector<DirEntry> HostDrive::list(const DrivePath& dir) { return impl_->list(dir); }
std::optional<DirEntry> HostDrive::stat(const DrivePath& path) { return impl_->stat(path); }
fs::path HostDrive::hostPathOf(const DrivePath& path) { return impl_->hostPathOf(path); }
void HostDrive::makeDir(const DrivePath& path) { impl_->makeDir(path); }
void HostDrive::endWatching() { impl_->endWatching(); }
void HostDrive::holdLookups(bool held) {
  if (held) {
    ++impl_->lookupHolds_;
  } else if (impl_->lookupHolds_ > 0 && --impl_->lookupHolds_ == 0) {
    impl_->changesTakenInHold_ = false;
  }
}
void HostDrive::removeFile(const DrivePath& path) { impl_->removeFile(path); }
void HostDrive::setAttr(const DrivePath& path, std::uint8_t attr) { impl_->setAttr(path, attr); }
std::unique_ptr<DriveFile> HostDrive::open(const DrivePath& path, OpenAccess access) {
  return impl_->open(path, access);
}
std::unique_ptr<DriveFile> HostDrive::create(const DrivePath& path) { return impl_->create(path); }
std::filesystem::path HostDrive::hostFolderForNewFiles(const DrivePath& dir) {
  auto e = impl_->find(dir, false);
  return e && e->isDir ? fs::path(e->target) : fs::path();
}
std::string HostDrive::label() { return impl_->label_; }
void HostDrive::setLabel(const std::string& label) { impl_->setLabel(label); }

}  // namespace dos

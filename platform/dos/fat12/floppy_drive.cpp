#include "platform/dos/fat12/floppy_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/dos/dos_error.h"
#include "platform/dos/write_locks.h"

namespace dos {

std::string setImageName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "DISK%02d.IMG", n);
  return name;
}
namespace fs = std::filesystem;
namespace {

bool isImageName(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".IMG";
}

// What an image's refusal says, without the host path before it (the
// reasons themselves hold no colon).
const char* reasonOf(const EMachineError& e) {
  const char* colon = std::strrchr(e.what(), ':');
  return colon ? colon + 2 : e.what();
}

// The temporaries images are made under, hidden so that the image list
// passes over them: a blank of the drive's own (createTemp) is "." + its
// image name + "." + six letters or digits, one of formatFloppyImage "." +
// its image name + "." + the process id + "." + a number + ".tmp".
constexpr std::size_t kTempTail = 7;
bool isLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// True when [from, to) is one or more digits.
bool isNumber(std::string::const_iterator from, std::string::const_iterator to) {
  return from != to && std::all_of(from, to, isDigit);
}
bool isBlankTempName(const std::string& name) {
  if (name.size() <= 1 + kTempTail || name[0] != '.') return false;
  std::size_t imageEnd;
  if (name.compare(name.size() - 4, 4, ".tmp") == 0) {
    // formatFloppyImage's: two numbers before ".tmp". The name starts with
    // ".", so both searches find one.
    const std::size_t number = name.rfind('.', name.size() - 5);
    if (number == 0 || !isNumber(name.begin() + number + 1, name.end() - 4)) return false;
    imageEnd = name.rfind('.', number - 1);
    if (imageEnd == 0 || !isNumber(name.begin() + imageEnd + 1, name.begin() + number)) return false;
  } else {
    if (name[name.size() - kTempTail] != '.') return false;
    if (!std::all_of(name.end() - kTempTail + 1, name.end(), isLetterOrDigit)) return false;
    imageEnd = name.size() - kTempTail;
  }
  std::string image = name.substr(1, imageEnd - 1);
  return image[0] != '.' && isImageName(image);
}

// Creates a new temporary for the image, exclusively and with the mode an
// image takes (mkstemp's 0600 would keep the set from other users).
// Its letters come from the clock, the process and the drive; a name
// taken already is drawn again.
int createTemp(const fs::path& folder, const std::string& imageName, const void* drive, std::string& temp) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  int fd = -1;
  errno = EEXIST;
  for (std::uint64_t attempt = 0; fd < 0 && errno == EEXIST && attempt < 100; ++attempt) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t r = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(drive) ^
                      (attempt * 0x9E3779B97F4A7C15u);
    r = (r ^ (r >> 31)) * 0xBF58476D1CE4E5B9u;
    r ^= r >> 29;
    std::string tail = ".";
    for (std::size_t i = 1; i < kTempTail; ++i, r /= 62) tail += kLetters[r % 62];
    temp = (folder / ("." + imageName + tail)).native();
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  return fd;
}

// A blank's maker holds its temporary's flock from just after creating it
// until the image has its name or the temporary is gone, so a temporary
// whose lock is free has no maker left: one killed while writing. The
// moment between the create and the lock is covered by the age: a
// temporary is taken for stale only when it has not changed for this long.
constexpr std::time_t kStaleTempSeconds = 60;

// The sizes a blank's temporary has: none yet, or a format's image.
bool isBlankSize(off_t size) {
  if (size == 0) return true;
  for (const Fat12Layout* l : kFloppyLayouts)
    if (static_cast<std::uint64_t>(size) == l->imageBytes()) return true;
  return false;
}

// Removes the stale temporaries of blanks in the folder: only names, kinds
// and sizes makeBlank leaves, each checked to be the file that was locked.
// What cannot be checked or removed stays, hidden as it is.
void removeStaleTemps(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int at = ::dirfd(dir);
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isBlankTempName(entry->d_name)) continue;
    // Not blocking on a FIFO of such a name; never through a link.
    int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    bool stale = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && isBlankSize(held.st_size) &&
                 now - held.st_mtime >= kStaleTempSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                 ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
                 named.st_ino == held.st_ino;
    if (stale) ::unlinkat(at, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}


}  // namespace

void FloppyDrive::load(std::filesystem::path hostFile, std::string refusal) {
  file_ = std::move(hostFile);
  damage_ = std::move(refusal);
  refused_ = !damage_.empty();
}

Fat12ImageDrive& FloppyDrive::disk() {
  if (disk_) return *disk_;
  if (file_.empty()) throw EInOutError(kNotReady);
  if (!refused_) {
    try {
      // An image of the folder is opened without following a link, also one
      // put in its place since it was inserted; a profile's own image path
      // may be a link.
      disk_ = std::make_unique<Fat12ImageDrive>(HostSectorDevice::open(file_, held_));
      if (fixedTime_) disk_->setFixedTime(fixedTime_);
      disk_->setCreationStamps(creationStamps_);
      damage_.clear();
      return *disk_;
    } catch (const EMachineError& e) {
      damage_ = reasonOf(e);
    }
  }
  throw EInOutError(kGeneralFailure);
}

void FloppyDrive::setFixedTime(std::uint32_t dosTime) {
  fixedTime_ = dosTime;
  if (disk_) disk_->setFixedTime(dosTime);
}

void FloppyDrive::setCreationStamps(bool stamps) {
  creationStamps_ = stamps;
  if (disk_) disk_->setCreationStamps(stamps);
}

Fat12ImageDrive& FloppyDrive::writer() {
  if (locks_ && !file_.empty() && locks_->lock(this, file_)) disk_.reset();
  return disk();
}

void FloppyDrive::useWriteLocks(WriteLocks* locks) {
  if (locks_) locks_->unlock(this);
  locks_ = locks;
}

std::vector<DirEntry> FloppyDrive::list(const DrivePath& dir) { return disk().list(dir); }
std::optional<DirEntry> FloppyDrive::stat(const DrivePath& path) { return disk().stat(path); }
void FloppyDrive::makeDir(const DrivePath& path) { writer().makeDir(path); }
void FloppyDrive::removeFile(const DrivePath& path) { writer().removeFile(path); }
void FloppyDrive::setAttr(const DrivePath& path, std::uint8_t attr) { writer().setAttr(path, attr); }
std::unique_ptr<DriveFile> FloppyDrive::open(const DrivePath& path, OpenAccess access) {
  return (access == OpenAccess::Read ? disk() : writer()).open(path, access);
}
std::unique_ptr<DriveFile> FloppyDrive::create(const DrivePath& path) { return writer().create(path); }
std::string FloppyDrive::label() { return disk().label(); }
void FloppyDrive::setLabel(const std::string& label) { writer().setLabel(label); }
// Its caller changes the disk (a file's time): taken as a writer.
Fat12ImageDrive* FloppyDrive::asImage() { return file_.empty() ? nullptr : &writer(); }
std::filesystem::path FloppyDrive::hostPathOf(const DrivePath& path) {
  return path.empty() ? file_ : std::filesystem::path();
}

FloppyDrive::FloppyDrive(std::filesystem::path folder, const Fat12Layout& blankFormat)
    : folder_(std::move(folder)), blankFormat_(&blankFormat) {
  struct stat st {};
  bool found = ::stat(folder_.c_str(), &st) == 0;
  if (!found || !S_ISDIR(st.st_mode))
    throwMachineError({"Floppy image folder ", folder_.native(), found ? " is not a folder" : " does not exist"});
}

FloppyDrive::FloppyDrive(std::filesystem::path hostFile, Held) : held_(true) { load(std::move(hostFile), {}); }

std::vector<std::string> FloppyDrive::images() const {
  std::vector<std::string> out;
  if (DIR* dir = ::opendir(folder_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      unsigned char type = entry->d_type;
      if (isImageName(name) && name[0] != '.' && (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN))
        out.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::filesystem::path FloppyDrive::imagePath(const std::string& imageName) const {
  if (imageName.empty() || imageName[0] == '.' || imageName.find('/') != std::string::npos ||
      imageName.find('\\') != std::string::npos || imageName.find('\0') != std::string::npos)
    throwMachineError({"Floppy image name '", imageName, "' is not a file name of ", folder_.native()});
  return folder_ / imageName;
}

std::filesystem::path FloppyDrive::resolve(const std::string& imageName, std::string& refusal) const {
  auto path = imagePath(imageName);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throwMachineError({"Floppy image ", path.native(), " does not exist"});
  if (S_ISLNK(st.st_mode)) refusal = kImageLinkRefusal;
  return path;
}

FloppyDrive::ImageInfo FloppyDrive::info(const std::string& imageName) const {
  ImageInfo out;
  auto file = resolve(imageName, out.damage);
  if (out.damage.empty()) {
    try {
      out.label = Fat12ImageDrive(HostSectorDevice::open(file)).label();
    } catch (const EMachineError& e) {
      out.damage = reasonOf(e);
    }
  }
  return out;
}

void FloppyDrive::insert(const std::string& imageName) {
  imagePath(imageName);
  eject();
  std::string refusal;
  auto file = resolve(imageName, refusal);
  load(file, refusal);
  insertedName_ = imageName;
}

void FloppyDrive::eject() {
  if (locks_) locks_->unlock(this);
  disk_.reset();
  file_.clear();
  damage_.clear();
  insertedName_.clear();
}

bool FloppyDrive::makeBlank(const std::string& imageName, bool replace) {
  auto path = imagePath(imageName);
  // Made under a name no one else picks and that the image list passes
  // over, so that no other program sees the image before it is complete.
  std::string temp;
  int fd = createTemp(folder_, imageName, this, temp);
  if (fd < 0) throwMachineError({"Cannot create floppy image ", path.native(), ": ", std::strerror(errno)});
  // Held until the temporary is named or gone (removeStaleTemps). A host
  // without flock() gives no one the lock: its temporaries just stay.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  try {
    writeBlankFloppyImage(fd, path, *blankFormat_, "", blankSerial_);
  } catch (...) {
    ::unlink(temp.c_str());
    ::close(fd);
    throw;
  }
  // The final name: replacing takes the entry itself (a link, never its
  // target); otherwise nothing that took the name meanwhile is replaced.
  int r = replace ? ::rename(temp.c_str(), path.c_str())
                  : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (r != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    // A host file system without the exclusive rename: a hard link is
    // exclusive too.
    r = ::link(temp.c_str(), path.c_str());
    if (r == 0) ::unlink(temp.c_str());
  }
  int err = errno;
  if (r != 0) ::unlink(temp.c_str());
  ::close(fd);
  if (r != 0) {
    if (err == EEXIST) return false;
    throwMachineError({"Cannot create floppy image ", path.native(), ": ", std::strerror(err)});
  }
  return true;
}

void FloppyDrive::insertBlank(const std::string& imageName) {
  imagePath(imageName);
  eject();
  makeBlank(imageName, true);
  insert(imageName);
}

std::string FloppyDrive::insertNextBlank() {
  std::error_code ec;
  eject();
  // The number is chosen and its image made under the folder's lock, so
  // that programs making blanks in one folder at once take turns (the
  // exclusive name below still guards against those that take no lock).
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) ::close(fd);
    }
  } folderLock{openLocked(folder_, O_RDONLY | O_DIRECTORY, lockPatience_,
                          "Floppy image folder " + folder_.native())};
  removeStaleTemps(folder_);
  for (int n = 1; n < 10000; ++n) {
    const std::string name = setImageName(n);
    // A link of the name takes the number too, leading where it may.
    if (fs::exists(fs::symlink_status(folder_ / name, ec))) continue;
    if (makeBlank(name, false)) {
      insert(name);
      return name;
    }
  }
  throwMachineError({"Floppy image folder ", folder_.native(), " has no free disk number left"});
}

}  // namespace dos

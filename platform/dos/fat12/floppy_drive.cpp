#include "platform/dos/fat12/floppy_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/dos/dos_error.h"

namespace dos {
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
std::string reasonOf(const EMachineError& e) {
  std::string text = e.what();
  auto at = text.rfind(':');
  return at == std::string::npos ? text : text.substr(at + 2);
}

// Both paths with their links resolved.
bool isInside(const std::string& root, const std::string& p) {
  return p.size() > root.size() && p.compare(0, root.size(), root) == 0 &&
         (root.back() == '/' || p[root.size()] == '/');
}

std::string realPath(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (!real) return {};
  std::string out = real;
  ::free(real);
  return out;
}

}  // namespace

// --- ImageSlot ---

ImageSlot::ImageSlot(std::filesystem::path hostFile) { load(std::move(hostFile)); }

void ImageSlot::load(std::filesystem::path hostFile, std::string refusal) {
  unload();
  file_ = std::move(hostFile);
  damage_ = std::move(refusal);
  refused_ = !damage_.empty();
  if (!refused_) {
    try {
      disk();
    } catch (const EInOutError&) {
      // A damaged disk is in the drive; its first access reports it.
    }
  }
}

void ImageSlot::unload() {
  disk_.reset();
  file_.clear();
  damage_.clear();
}

Fat12ImageDrive& ImageSlot::disk() {
  if (disk_) return *disk_;
  if (file_.empty()) throw EInOutError(kNotReady);
  if (!refused_) {
    try {
      disk_ = std::make_unique<Fat12ImageDrive>(file_);
      damage_.clear();
      return *disk_;
    } catch (const EMachineError& e) {
      damage_ = reasonOf(e);
    }
  }
  throw EInOutError(kGeneralFailure);
}

std::vector<DirEntry> ImageSlot::list(const DrivePath& dir) { return disk().list(dir); }
std::optional<DirEntry> ImageSlot::stat(const DrivePath& path) { return disk().stat(path); }
void ImageSlot::makeDir(const DrivePath& path) { disk().makeDir(path); }
void ImageSlot::removeFile(const DrivePath& path) { disk().removeFile(path); }
void ImageSlot::setAttr(const DrivePath& path, std::uint8_t attr) { disk().setAttr(path, attr); }
std::unique_ptr<DriveFile> ImageSlot::open(const DrivePath& path, OpenAccess access) {
  return disk().open(path, access);
}
std::unique_ptr<DriveFile> ImageSlot::create(const DrivePath& path) { return disk().create(path); }
std::string ImageSlot::label() { return disk().label(); }
void ImageSlot::setLabel(const std::string& label) { disk().setLabel(label); }

// --- FloppyDrive ---

FloppyDrive::FloppyDrive(std::filesystem::path folder) : folder_(std::move(folder)) {
  struct stat st {};
  bool found = ::stat(folder_.c_str(), &st) == 0;
  if (!found || !S_ISDIR(st.st_mode))
    throwMachineError({"Floppy image folder ", folder_.native(), found ? " is not a folder" : " does not exist"});
  root_ = realPath(folder_.c_str());
}

std::vector<std::string> FloppyDrive::images() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    std::string name = entry.path().filename().string();
    if (isImageName(name) && name[0] != '.' && (entry.is_regular_file(ec) || entry.is_symlink(ec)))
      out.push_back(name);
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
  if (!S_ISLNK(st.st_mode)) return path;
  std::string target = realPath(path.c_str());
  if (target.empty()) {
    refusal = "it is a link that leads nowhere";
    return path;
  }
  if (root_.empty() || !isInside(root_, target)) refusal = "it is a link to a file outside its folder";
  return target;
}

FloppyDrive::ImageInfo FloppyDrive::info(const std::string& imageName) const {
  ImageInfo out;
  auto file = resolve(imageName, out.damage);
  if (out.damage.empty()) {
    try {
      out.label = Fat12ImageDrive(file).label();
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
  unload();
  insertedName_.clear();
}

bool FloppyDrive::makeBlank(const std::string& imageName, bool replace) {
  auto path = imagePath(imageName);
  // Made under a name no one else picks and that the image list passes
  // over, so that no other program sees the image before it is complete.
  std::string temp = (folder_ / ("." + imageName + ".XXXXXX")).native();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throwMachineError({"Cannot create floppy image ", path.native(), ": ", std::strerror(errno)});
  ::close(fd);
  try {
    formatFloppyImage(temp);
  } catch (...) {
    ::unlink(temp.c_str());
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
  if (r != 0) {
    ::unlink(temp.c_str());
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
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "DISK%02d.IMG", n);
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

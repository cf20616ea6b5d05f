#include "platform/dos/fat12/floppy_drive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "platform/dos/dos_error.h"

namespace dos {
namespace {

bool isImageName(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".IMG";
}

}  // namespace

FloppyDrive::FloppyDrive(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_, ec))
    throwMachineError({"Floppy image folder ", folder_.native(), " does not exist"});
}

std::vector<std::string> FloppyDrive::images() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    std::string name = entry.path().filename().string();
    if (isImageName(name) && name[0] != '.' && entry.is_regular_file(ec)) out.push_back(name);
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

void FloppyDrive::insert(const std::string& imageName) {
  auto path = imagePath(imageName);
  eject();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throwMachineError({"Floppy image ", path.native(), " does not exist"});
  disk_ = std::make_unique<Fat12ImageDrive>(path);
  insertedName_ = imageName;
}

void FloppyDrive::eject() {
  disk_.reset();
  insertedName_.clear();
}

void FloppyDrive::insertBlank(const std::string& imageName) {
  auto path = imagePath(imageName);
  eject();
  formatFloppyImage(path);
  insert(imageName);
}

std::string FloppyDrive::insertNextBlank() {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "DISK%02d.IMG", n);
    if (!std::filesystem::exists(folder_ / name, ec)) {
      insertBlank(name);
      return name;
    }
  }
  throwMachineError({"Floppy image folder ", folder_.native(), " has no free disk number left"});
}

Fat12ImageDrive& FloppyDrive::disk() {
  if (!disk_) throw EInOutError(kNotReady);
  return *disk_;
}

std::vector<DirEntry> FloppyDrive::list(const DrivePath& dir) { return disk().list(dir); }
std::optional<DirEntry> FloppyDrive::stat(const DrivePath& path) { return disk().stat(path); }
void FloppyDrive::makeDir(const DrivePath& path) { disk().makeDir(path); }
void FloppyDrive::removeFile(const DrivePath& path) { disk().removeFile(path); }
void FloppyDrive::setAttr(const DrivePath& path, std::uint8_t attr) { disk().setAttr(path, attr); }
std::unique_ptr<DriveFile> FloppyDrive::open(const DrivePath& path, OpenAccess access) {
  return disk().open(path, access);
}
std::unique_ptr<DriveFile> FloppyDrive::create(const DrivePath& path) { return disk().create(path); }
std::string FloppyDrive::label() { return disk().label(); }
void FloppyDrive::setLabel(const std::string& label) { disk().setLabel(label); }

}  // namespace dos

#pragma once
// A floppy drive whose disk can be changed: a host folder holds the images
// of a set (DISK01.IMG, DISK02.IMG, ...), and one of them at a time is "in
// the drive". With no disk in it, ready() is false and every other call
// throws EInOutError(kNotReady), as DOS reports an empty drive.
//
// Changing the disk is the user's act (the installer's disk prompt, the
// console at a PAUSE of the copy batch); the drive only does what it is
// told. Image names are plain file names inside the folder: a name that
// holds a path separator or starts with "." is refused, so no insert
// reaches outside the folder.
//
// Writing a set: each time the copy batch waits for the next disk, the
// caller inserts a blank one with insertNextBlank(). Blank disks are named
// DISKnn.IMG with the first number not yet taken in the folder, so a second
// set made into the same folder continues the numbering (DISK03.IMG ...)
// and never overwrites an image already there.
//
// Thread use: one thread at a time (the batch worker or the window's thread).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/fat12/fat12_image.h"

namespace dos {

class FloppyDrive : public Drive {
 public:
  // The folder must exist (EMachineError otherwise). No disk is inserted.
  explicit FloppyDrive(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  // The image files of the folder (names ending in ".IMG", either case),
  // sorted by name.
  std::vector<std::string> images() const;
  // Puts an image of the folder into the drive, ejecting the one before.
  // A missing or damaged image throws EMachineError and leaves the drive
  // empty; a name that is not a plain file name throws before anything
  // changes.
  void insert(const std::string& imageName);
  void eject();
  // Formats a new blank image of that name (replacing a file of the name)
  // and inserts it.
  void insertBlank(const std::string& imageName);
  // Formats and inserts the next DISKnn.IMG; returns its name.
  std::string insertNextBlank();
  // The name of the image in the drive; empty when there is none.
  const std::string& inserted() const { return insertedName_; }

  bool ready() override { return disk_ != nullptr; }
  FloppyDrive* asFloppy() override { return this; }
  std::vector<DirEntry> list(const DrivePath& dir) override;
  std::optional<DirEntry> stat(const DrivePath& path) override;
  void makeDir(const DrivePath& path) override;
  void removeFile(const DrivePath& path) override;
  void setAttr(const DrivePath& path, std::uint8_t attr) override;
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) override;
  std::unique_ptr<DriveFile> create(const DrivePath& path) override;
  std::string label() override;
  void setLabel(const std::string& label) override;

 private:
  Fat12ImageDrive& disk();
  std::filesystem::path imagePath(const std::string& imageName) const;

  std::filesystem::path folder_;
  std::unique_ptr<Fat12ImageDrive> disk_;
  std::string insertedName_;
};

}  // namespace dos

#pragma once
// Drives over 1.44M floppy images: ImageSlot, a slot holding one image file
// as a disk, and FloppyDrive, a slot whose disk can be changed among the
// images of a host folder.
//
// A disk that cannot be read (an image that is damaged, not a 1.44M DOS
// disk, or not to be opened) is still a disk in the slot, as a damaged
// floppy is still in the drive: the slot is ready, and each access tries the
// image again (so that Retry at "Abort, Retry, Fail?" sees a repaired image)
// and, while it stays unreadable, throws EInOutError(kGeneralFailure), DOS's
// answer for such a disk. damage() says why, without the host path.
//
// FloppyDrive: the host folder holds the images of a set (DISK01.IMG,
// DISK02.IMG, ...), and one of them at a time is "in the drive". With no
// disk in it, ready() is false and every other call throws
// EInOutError(kNotReady), as DOS reports an empty drive.
//
// Changing the disk is the user's act (the installer's disk prompt, the
// console at a PAUSE of the copy batch); the drive only does what it is
// told. Image names are plain file names inside the folder: a name that
// holds a path separator or starts with "." is refused, so no insert
// reaches outside the folder. An image name that is a symbolic link is
// followed only to a file inside the folder; a link leading outside (or
// nowhere) is a disk that cannot be read, and nothing is ever written
// through it.
//
// Writing a set: each time the copy batch waits for the next disk, the
// caller inserts a blank one with insertNextBlank(). Blank disks are named
// DISKnn.IMG with the first number not yet taken in the folder (a link of
// that name takes it too), so a second set made into the same folder
// continues the numbering (DISK03.IMG ...) and never overwrites an image
// already there. A blank image is made under a temporary name in the
// folder and given its final name only when complete, without replacing
// anything that took the name meanwhile.
//
// Thread use: one thread at a time (the batch worker or the window's thread).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/fat12/fat12_image.h"

namespace dos {

class ImageSlot : public Drive {
 public:
  // An empty slot.
  ImageSlot() = default;
  // A slot holding the image at hostFile for good (a profile's image drive).
  explicit ImageSlot(std::filesystem::path hostFile);

  bool ready() override { return !file_.empty(); }
  std::string damage() override { return damage_; }
  std::vector<DirEntry> list(const DrivePath& dir) override;
  std::optional<DirEntry> stat(const DrivePath& path) override;
  void makeDir(const DrivePath& path) override;
  void removeFile(const DrivePath& path) override;
  void setAttr(const DrivePath& path, std::uint8_t attr) override;
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) override;
  std::unique_ptr<DriveFile> create(const DrivePath& path) override;
  std::string label() override;
  void setLabel(const std::string& label) override;

 protected:
  // Puts the image at hostFile in; when refusal is not empty, the disk
  // cannot be read for that reason and the file is never opened.
  void load(std::filesystem::path hostFile, std::string refusal = {});
  void unload();

 private:
  Fat12ImageDrive& disk();

  std::filesystem::path file_;
  std::unique_ptr<Fat12ImageDrive> disk_;
  std::string damage_;
  bool refused_ = false;
};

class FloppyDrive : public ImageSlot {
 public:
  // The folder must exist (EMachineError otherwise). No disk is inserted.
  explicit FloppyDrive(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  // The image files of the folder (names ending in ".IMG", either case,
  // regular files or links), sorted by name.
  std::vector<std::string> images() const;
  // What a list of the images shows of one: its volume label as written,
  // or why it cannot be read as a disk (damage, empty when it can). Reads
  // the whole image; a name that is not there throws EMachineError.
  struct ImageInfo {
    std::string label, damage;
  };
  ImageInfo info(const std::string& imageName) const;
  // Puts an image of the folder into the drive, ejecting the one before.
  // A damaged image goes in as a disk that cannot be read. A missing image
  // throws EMachineError and leaves the drive empty; a name that is not a
  // plain file name throws before anything changes.
  void insert(const std::string& imageName);
  void eject();
  // Formats a new blank image of that name (replacing a file or link of the
  // name, never a link's target) and inserts it.
  void insertBlank(const std::string& imageName);
  // Formats and inserts the next DISKnn.IMG; returns its name.
  std::string insertNextBlank();
  // The name of the image in the drive; empty when there is none.
  const std::string& inserted() const { return insertedName_; }

  FloppyDrive* asFloppy() override { return this; }

 private:
  std::filesystem::path imagePath(const std::string& imageName) const;
  // The file an image name stands for; refusal says why it is not to be
  // opened (a link leading outside the folder or nowhere).
  std::filesystem::path resolve(const std::string& imageName, std::string& refusal) const;
  // Makes a blank image under the name; false when replace is false and
  // the name was taken meanwhile.
  bool makeBlank(const std::string& imageName, bool replace);

  std::filesystem::path folder_;
  std::string root_;  // the folder with its links resolved
  std::string insertedName_;
};

}  // namespace dos

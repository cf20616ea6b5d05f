#pragma once
// A floppy drive whose disk can be changed among the floppy images of a host
// folder (or, for a profile's image drive, one image held for good). It
// reads disks of every PC floppy format (fat12_image.h) and formats blanks
// of one, its blank format (1.44M unless told).
//
// A disk that cannot be read (an image that is damaged, not a DOS floppy
// disk, or not to be opened) is still a disk in the drive, as a damaged
// floppy is in a real one: the drive is ready, and each access tries the
// image again (so that Retry at "Abort, Retry, Fail?" sees a repaired
// image) and, while it stays unreadable, throws
// EInOutError(kGeneralFailure), DOS's answer for such a disk. damage() says
// why, without the host path, once an access has found it.
//
// The folder holds the images of a set (DISK01.IMG, DISK02.IMG, ...), and
// one of them at a time is "in the drive". With no disk in it, ready() is
// false and every other call throws EInOutError(kNotReady), as DOS reports
// an empty drive.
//
// Changing the disk is the user's act (the installer's disk prompt, the
// console at a PAUSE of the copy batch); the drive only does what it is
// told. Image names are plain file names inside the folder: a name that
// holds a path separator or starts with "." is refused, so no insert
// reaches outside the folder. An image name that is a symbolic link is
// never followed: it is a disk that cannot be read, so nothing is read or
// written through it, wherever it leads.
//
// Writing a set: each time the copy batch waits for the next disk, the
// caller inserts a blank one with insertNextBlank(). Blank disks are named
// DISKnn.IMG with the first number not yet taken in the folder (a link of
// that name takes it too, leading where it may), so a second set made into
// the same folder continues the numbering (DISK03.IMG ...) and never
// overwrites an image already there. A blank image is made under a temporary name in the
// folder and given its final name only when complete, without replacing
// anything that took the name meanwhile. Its maker holds the temporary's
// flock() until then; the temporary of a maker that was killed (its lock
// free, unchanged for a minute) is removed at the next insertNextBlank, by
// the same rule as a temporary formatFloppyImage left in the folder.
//
// Writers among programs: with write locks in use (useWriteLocks), each
// change of the disk first takes the image's lock (write_locks.h) and, when
// newly taken, reads the image again, as another program may have written
// it; the lock is dropped at eject and by its owner. Reads take no lock.
// A lock that stays taken fails the change with EInOutError(kNotReady)
// naming the image. Blank disks are chosen and made under the folder's own
// lock.
//
// Thread use: one thread at a time (the batch worker or the window's thread).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/write_locks.h"

namespace dos {

// The name a folder of images gives disk n of a set: "DISK" and n in two
// digits at least, ".IMG" (DISK01.IMG ... DISK99.IMG).
std::string setImageName(int n);

class FloppyDrive : public Drive {
 public:
  // The folder must exist (EMachineError otherwise). No disk is inserted.
  // Blanks are formatted as blankFormat.
  explicit FloppyDrive(std::filesystem::path folder, const Fat12Layout& blankFormat = kFloppy144);
  // A drive holding the image at hostFile for good (a profile's image
  // drive): it has no folder of images and is not offered for a change of
  // disk (asFloppy() is nullptr).
  struct Held {};
  FloppyDrive(std::filesystem::path hostFile, Held);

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
  // Puts an image of the folder into the drive, ejecting the one before;
  // it is read at the first access. A damaged image goes in as a disk that
  // cannot be read. A missing image
  // throws EMachineError and leaves the drive empty; a name that is not a
  // plain file name throws before anything changes.
  void insert(const std::string& imageName);
  void eject();
  // Formats a new blank image of that name (replacing a file or link of the
  // name, never a link's target) and inserts it.
  void insertBlank(const std::string& imageName);
  // Formats and inserts the next DISKnn.IMG; returns its name. The number is
  // chosen under the folder's lock, waited for up to lockPatience.
  std::string insertNextBlank();
  void setLockPatience(std::chrono::milliseconds patience) { lockPatience_ = patience; }
  // The disk in the drive and every disk inserted from now on stamp what
  // they write with this time (Fat12ImageDrive::setFixedTime).
  void setFixedTime(std::uint32_t dosTime);
  // The same for creation and access stamps (Fat12ImageDrive::setCreationStamps).
  void setCreationStamps(bool stamps) override;
  // Every blank formatted from now on gets this volume serial number
  // (formatFloppyImage); nothing goes back to one made from the clock.
  void setBlankSerial(std::optional<std::uint32_t> serial) { blankSerial_ = serial; }
  // The format of every blank formatted from now on (insertBlank,
  // insertNextBlank); disks already made stay as they are.
  void setBlankFormat(const Fat12Layout& format) { blankFormat_ = &format; }
  const Fat12Layout& blankFormat() const { return *blankFormat_; }
  // The name of the image in the drive; empty when there is none.
  const std::string& inserted() const { return insertedName_; }
  // Why the disk in the drive cannot be read, once an access has found it.
  const std::string& damage() const { return damage_; }

  bool ready() override { return !file_.empty(); }
  void useWriteLocks(WriteLocks* locks) override;
  FloppyDrive* asFloppy() override { return held_ ? nullptr : this; }
  Fat12ImageDrive* asImage() override;
  std::vector<DirEntry> list(const DrivePath& dir) override;
  std::optional<DirEntry> stat(const DrivePath& path) override;
  void makeDir(const DrivePath& path) override;
  void removeFile(const DrivePath& path) override;
  void setAttr(const DrivePath& path, std::uint8_t attr) override;
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) override;
  std::unique_ptr<DriveFile> create(const DrivePath& path) override;
  std::string label() override;
  void setLabel(const std::string& label) override;
  // The image in the drive for the root, empty for any other path.
  std::filesystem::path hostPathOf(const DrivePath& path) override;

 private:
  Fat12ImageDrive& disk();
  // The disk for a change: locked first when write locks are in use.
  Fat12ImageDrive& writer();
  std::filesystem::path imagePath(const std::string& imageName) const;
  // The file of an image name; refusal says why it is not to be opened.
  std::filesystem::path resolve(const std::string& imageName, std::string& refusal) const;
  // Puts the image at hostFile in, to be opened at the first access; when
  // refusal is not empty, the disk cannot be read for that reason and the
  // file is never opened.
  void load(std::filesystem::path hostFile, std::string refusal);
  // Makes a blank image under the name; false when replace is false and
  // the name was taken meanwhile.
  bool makeBlank(const std::string& imageName, bool replace);

  std::filesystem::path folder_;
  std::string insertedName_;
  std::filesystem::path file_;  // the image in the drive; empty for none
  std::unique_ptr<Fat12ImageDrive> disk_;
  std::string damage_;
  bool refused_ = false;
  bool held_ = false;
  WriteLocks* locks_ = nullptr;
  std::uint32_t fixedTime_ = 0;
  bool creationStamps_ = true;
  std::chrono::milliseconds lockPatience_ = kLockPatience;
  std::optional<std::uint32_t> blankSerial_;
  const Fat12Layout* blankFormat_ = &kFloppy144;
};

}  // namespace dos

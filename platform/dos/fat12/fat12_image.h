#pragma once
// A raw PC floppy image as a drive of the DOS machine.
//
// The image is a host file of exactly the size of one of the PC floppy
// formats (fat12_layout.h: 360K, 1.2M, 720K, 1.44M, 2.88M) holding that
// format's layout as DOS's FORMAT writes it: 512-byte sectors, one reserved
// (boot) sector, two FATs, the format's root entries, sectors per cluster,
// media byte and geometry; 1.44M, for one, is 2880 sectors, one sector per
// cluster, FATs of 9 sectors, 224 root entries, media F0h, 18 sectors per
// track, 2 heads. Such an image is what mtools, dosfstools, the Linux
// kernel and a PC's BIOS take for a disk of that format, so every image
// this drive writes can be inspected with those tools. The format is read
// from the boot sector's BPB each time the image is read (fat12_geometry.h).
//
// Opening checks the whole file system first and refuses what it cannot
// trust with dos::EMachineError naming the image and the fault: a geometry
// that is none of the formats' or a size other than the format's, FAT copies that differ in a cluster an entry reaches, a cluster
// chain that loops, runs past the disk or is shared by two entries, a size
// beyond its chain, a directory without a cluster, two entries of one name
// in a directory, a name with bytes no DOS name may hold, a truncated
// image. What a writer killed at any write leaves (FATs that differ only
// where no entry reaches, chains no entry reaches, a boot sector's label
// that the root's label entry does not match) is accepted and repaired
// with the next write: the chains freed in both FATs, the boot sector given
// the root's label, which DOS reads. After that every access stays inside
// the image, and every name reported is a plain 8.3 name.
//
// The image is held in memory while the drive is open, each sector read
// from the host when first reached (the system area when the image is
// read, a file's clusters when a read reaches them), and reached only
// through a SectorDevice (sector_device.h), by a sector cache that keeps
// the write order (sector_cache.h) under the file system (fat12_volume.h)
// and its check (fat12_check.h). Writes are ordered so that a
// kill at any sector write leaves a sound image: a file's data goes out
// as it is written, its FAT sectors (first copy, then second) and its
// directory sector once, when it is closed, each metadata sector a
// command changed once at its end. A file created is invisible on the
// image until it is closed with all its bytes; created over an old file
// of its name, the old one stays whole until then and its clusters are
// freed only after the new entry is stored. Other operations store what
// they changed before they return, so the file on the host is a
// consistent file system between calls. Both FAT copies are always written
// alike. The volume label lives in the root-directory entry (which DOS
// reads) and in the boot sector alike.
//
// Subdirectories are supported (list, make, files inside them); the disk-set
// layout itself uses the root only. Disk full behaves as DOS: a write moves
// fewer bytes. A full root directory makes create fail with kAccessDenied,
// DOS's answer for it.
//
// Open files share the drive's image: a file opened on an image keeps
// working on that image even after a floppy drive has had it ejected.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/fat12/fat12_layout.h"
#include "platform/dos/fat12/sector_device.h"

namespace dos {

// The size of a 1.44M image in bytes (the default format's; an image's
// own is floppyLayoutOf(image).imageBytes()).
constexpr std::uintmax_t kFloppyImageBytes = kFloppy144.imageBytes();

// The format of the image at hostFile, from its size and its boot sector,
// as a drive takes it (fat12_geometry.h); the file system itself is not
// checked. Throws EMachineError naming the image and the fault, as opening
// it in a drive would, for anything else (or when it cannot be opened).
const Fat12Layout& floppyLayoutOf(const std::filesystem::path& hostFile);

// Writes a blank formatted image of the layout (1.44M unless given) to
// hostFile, replacing any file of that name: a boot sector a BIOS accepts
// (jump, OEM name, the format's BPB, extended BPB with label and
// "FAT12   ", a stub that asks for a system disk, 55AAh), two empty FATs
// starting with the format's media byte and an empty root directory, with
// the label (cut to 11 characters, upper case) in the root and the boot
// sector when not empty. Only that system area is written (33 sectors for
// 1.44M): the host file is sparse, as mkfs.fat makes it. The volume
// serial number and the label's DOS date and time (date << 16 | time) are
// taken from the clock and the file's name unless
// given, so that a build can make the same image twice. The image is made
// under a hidden temporary name in hostFile's folder and renamed to
// hostFile once complete: under its name there is the old file or the
// whole new image, never a part. Host failures throw EMachineError naming
// the file and leave no temporary file; the temporary of a writer killed
// meanwhile, whose flock() it held, is removed by the next blank of a
// floppy drive over the folder (floppy_drive.h).
void formatFloppyImage(const std::filesystem::path& hostFile, const Fat12Layout& layout,
                       const std::string& label = "", std::optional<std::uint32_t> serial = std::nullopt,
                       std::optional<std::uint32_t> labelTime = std::nullopt);
void formatFloppyImage(const std::filesystem::path& hostFile, const std::string& label = "",
                       std::optional<std::uint32_t> serial = std::nullopt,
                       std::optional<std::uint32_t> labelTime = std::nullopt);

// What formatFloppyImage writes, written into fd: an open host file that
// takes writes and holds nothing yet, made by a caller that gives it its
// name itself. The file is sized to the image and its system area written
// (a failure the host tells only at a close included); fd stays open, with
// its locks. hostFile is the image this becomes: host failures throw
// EMachineError "Cannot write floppy image" naming it, and without a serial
// number its name is mixed into the one taken from the clock.
void writeBlankFloppyImage(int fd, const std::filesystem::path& hostFile, const Fat12Layout& layout,
                           const std::string& label = "", std::optional<std::uint32_t> serial = std::nullopt,
                           std::optional<std::uint32_t> labelTime = std::nullopt);
void writeBlankFloppyImage(int fd, const std::filesystem::path& hostFile, const std::string& label = "",
                           std::optional<std::uint32_t> serial = std::nullopt,
                           std::optional<std::uint32_t> labelTime = std::nullopt);

namespace fat12 {
class Fat12Volume;
}

class Fat12ImageDrive : public Drive {
 public:
  // Opens and checks an existing image, never through a symbolic link
  // (HostSectorDevice::open). A read-only host file gives a
  // write-protected drive: changes throw EInOutError(kAccessDenied).
  explicit Fat12ImageDrive(const std::filesystem::path& hostFile);
  // Opens and checks the image on a device; the drive reaches the image
  // only through it.
  explicit Fat12ImageDrive(std::unique_ptr<SectorDevice> device);
  ~Fat12ImageDrive() override;

  std::vector<DirEntry> list(const DrivePath& dir) override;
  std::optional<DirEntry> stat(const DrivePath& path) override;
  void makeDir(const DrivePath& path) override;
  void removeFile(const DrivePath& path) override;
  void setAttr(const DrivePath& path, std::uint8_t attr) override;
  Fat12ImageDrive* asImage() override { return this; }
  // Sets the DOS date and time of a file (as DOS's set-file-time call does;
  // stat reports it), clamped as dos_time.h says; kFileNotFound when missing.
  void setTime(const DrivePath& path, std::uint32_t dosTime);
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) override;
  std::unique_ptr<DriveFile> create(const DrivePath& path) override;
  std::string label() override;
  void setLabel(const std::string& label) override;
  // The image file for the root, empty for any other path.
  std::filesystem::path hostPathOf(const DrivePath& path) override;

  // Entries written from now on take this packed DOS time (clamped as
  // dos_time.h says) instead of the host's clock's, so that what is written
  // does not depend on when; 0 goes back to the clock.
  void setFixedTime(std::uint32_t dosTime);
  // Whether entries written from now on get creation and access stamps, as
  // DOS 7 and later write them (the default), or leave those fields zero,
  // as DOS 5 and 6 do.
  void setCreationStamps(bool stamps) override;

  // The volume serial number of the boot sector's extended BPB (0 when the
  // boot sector has none), and setting it; kAccessDenied on a disk without
  // an extended BPB or a write-protected one.
  std::uint32_t serialNumber() const;
  void setSerialNumber(std::uint32_t serial);

  const std::filesystem::path& hostFile() const;
  // The format of the image, as its boot sector gives it.
  const Fat12Layout& layout() const;
  // Bytes in free data clusters: free clusters times the format's cluster
  // bytes.
  std::uint32_t freeBytes() const;

 private:
  std::shared_ptr<fat12::Fat12Volume> volume_;
};

}  // namespace dos

#pragma once
// A drive backend: what stands behind one drive letter of the DOS machine.
// Backends: a host folder (host_drive.h) and a raw PC floppy image
// (fat12 image drive). The machine (machine.h) parses and checks DOS paths;
// a backend receives them already split into upper-case 8.3 components, with
// "." and ".." resolved, so it never has to interpret path syntax itself.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dos {

class FloppyDrive;
class WriteLocks;
class Fat12ImageDrive;

// Attribute bits of a directory entry.
enum Attr : std::uint8_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
};

// A path inside one drive: the components from the root, each a valid
// upper-case 8.3 name ("README.TXT"). Empty means the root directory.
using DrivePath = std::vector<std::string>;

// One directory entry as a backend reports it.
struct DirEntry {
  std::string name;         // 8.3, upper case; for the volume label its 11-character text
  std::uint8_t attr = 0;    // Attr bits
  std::uint32_t size = 0;   // bytes; 0 for directories and the label
  std::uint32_t time = 0;   // DOS packed date and time (dos_time.h)
};

// An open file of a backend. Reads and writes move up to the count given and
// return the count moved; a short write means the disk is full. Failures of
// the medium throw EInOutError.
class DriveFile {
 public:
  virtual ~DriveFile() = default;
  virtual std::size_t read(void* buffer, std::size_t count) = 0;
  virtual std::size_t write(const void* buffer, std::size_t count) = 0;
  virtual std::uint32_t size() = 0;
  // The size in full, where a host file may exceed what a DOS size holds
  // (size() stops at 4 GiB - 1); the default is size().
  virtual std::uint64_t size64() { return size(); }
  virtual std::uint32_t position() = 0;
  virtual void seek(std::uint32_t position) = 0;
  // Flushes; a failure to store what was written throws EInOutError.
  virtual void close() = 0;
  // Ends a file made by create() without keeping what was written to it (a
  // copy that failed midway). True when its name then holds what it held
  // before the create, as a disk image keeps an old file of the name whole
  // until the new one is closed; false when what was written stays under
  // the name for the caller to delete. The default closes.
  virtual bool abandon() {
    close();
    return false;
  }
  // The file's packed DOS date and time (date << 16 | time); nothing for a
  // file that keeps none (a device).
  virtual std::optional<std::uint32_t> time() { return std::nullopt; }
  // Gives the file a packed DOS date and time (clamped as dos_time.h says),
  // which it keeps when closed: writes after it no longer change it. A file
  // that keeps no time ignores it.
  virtual void setTime(std::uint32_t /*dosTime*/) {}
};

enum class OpenAccess { Read, Write, ReadWrite };

class Drive {
 public:
  virtual ~Drive() = default;

  // False for a floppy drive with no disk in it; every other call then throws
  // EInOutError(kNotReady).
  virtual bool ready() { return true; }

  // The entries of a directory in directory order (for a folder drive: the
  // host's order of creation where it can be known, else sorted by name),
  // without "." and "..". The root of a drive with a volume label holds the
  // label as one entry with faVolumeID. Throws EInOutError(kPathNotFound)
  // when the directory does not exist.
  virtual std::vector<DirEntry> list(const DrivePath& dir) = 0;

  // The entry at a path, or nothing when it does not exist. The root itself
  // reports as a directory named "".
  virtual std::optional<DirEntry> stat(const DrivePath& path) = 0;

  // One level; kPathNotFound when the parent is missing, kAccessDenied when
  // an entry of that name exists or the drive is write-protected.
  virtual void makeDir(const DrivePath& path) = 0;

  // Deletes a file; kFileNotFound when missing, kAccessDenied for a
  // read-only file or a directory.
  virtual void removeFile(const DrivePath& path) = 0;

  // Sets the attribute bits that a file may carry (read-only, hidden, system,
  // archive); kFileNotFound when missing.
  virtual void setAttr(const DrivePath& path, std::uint8_t attr) = 0;

  // Opens an existing file; kFileNotFound when missing, kAccessDenied for a
  // directory or, for write access, a read-only file.
  virtual std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) = 0;

  // Creates a file or truncates an existing one, leaving it with the archive
  // attribute; kAccessDenied for a read-only file or a directory,
  // kPathNotFound when the parent is missing, kDiskFull / kAccessDenied when
  // the directory is full.
  virtual std::unique_ptr<DriveFile> create(const DrivePath& path) = 0;

  // The volume label as written (at most 11 characters, no dot), empty when
  // the drive has none.
  virtual std::string label() = 0;

  // Sets the label (cut to 11 characters, upper case); empty removes it.
  virtual void setLabel(const std::string& label) = 0;

  // The host's file or folder behind a path, for drives that keep their
  // files on the host one by one; empty for the others (disk images). The
  // root's is the host folder of the drive, or the image file of a drive
  // that is a disk image (empty with no disk in it).
  virtual std::filesystem::path hostPathOf(const DrivePath& /*path*/) { return {}; }

  // The host folder behind a directory into which a new file may be
  // written straight, as a host file named when whole (unnamed_file.h),
  // rather than through create(): a drive whose files are the host's files
  // as written gives it; every other (disk images, drives that change what
  // is written) gives none, the default.
  virtual std::filesystem::path hostFolderForNewFiles(const DrivePath& /*dir*/) { return {}; }

  // The drive as a slot for disk images (FloppyDrive); nullptr for others.
  virtual FloppyDrive* asFloppy() { return nullptr; }

  // Where the drive takes a lock before it writes a host file that other
  // programs may write too (a floppy image; write_locks.h); nullptr, the
  // default, for none. locks must outlive its use here.
  virtual void useWriteLocks(WriteLocks* /*locks*/) {}

  // Whether the directory entries the drive writes from now on carry
  // creation and access stamps, as DOS 7 and later write them, or leave
  // them zero, as DOS 5 and 6 do; drives that write no DOS entries of their
  // own (host folders) ignore it.
  virtual void setCreationStamps(bool /*stamps*/) {}

  // Stops following the host's changes by watches, where the drive does
  // (host folders): its listings are checked by their change time from now
  // on, and nothing changes in what it shows. A program about to end calls
  // it before the rest of its tear-down, so that the host frees the watches
  // meanwhile rather than making the drive's end wait for it.
  virtual void endWatching() {}

  // Between holdLookups(true) and holdLookups(false) the drive's lookups of
  // entries (stat) are one operation of its user (a Load measuring
  // thousands of files): a drive that is told of the host's changes takes
  // what it was told at the first of them rather than at each, and at the
  // first lookup after the hold. Every other call inside the hold takes the
  // changes as always, and the lookup after it too. Holds nest.
  virtual void holdLookups(bool /*held*/) {}

  // The disk image behind the drive (the image drive itself, or the disk in
  // a floppy drive); nullptr for others. Setting a file's time goes through
  // it or through hostPathOf (platform/dos/fat12/file_time.h).
  virtual Fat12ImageDrive* asImage() { return nullptr; }
};

}  // namespace dos

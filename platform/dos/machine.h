#pragma once
// The DOS machine both programs see: drive letters with their backends, a
// current drive, a current directory per drive, and the file services of the
// run-time library over them. One Machine object is passed to everything that
// touches files; there is no global machine, so a test builds a fresh one over
// a temporary folder.
//
// Paths are DOS paths: "C:\DIST\VIEWER.EXE", "C:VIEWER.EXE", "\DIST",
// "..\SAMPLE\README.TXT", "README.TXT". Names are compared without regard to
// case; components longer than 8.3 are cut to 8.3 as DOS does; a component
// with a character no DOS name may hold, or a ".." above the root, is
// EInOutError(kPathNotFound); so is a component with a second "." (DOS
// would cut "PROJ.X.DPK" to a name of another file). "/" separates as ""
// does; a doubled or trailing "" is passed over, and "" at the end of a
// file's name (not a directory's) is kPathNotFound. A drive letter that is
// not mounted is EInOutError(kInvalidDrive); a floppy drive without a disk
// EInOutError(kNotReady). Every failure is thrown (dos_error.h).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/drive.h"
#include "platform/dos/write_locks.h"

namespace dos {

// Open modes of fileOpen: access in the low bits, sharing in bits 4-6.
enum OpenMode : int {
  fmOpenRead = 0x00,
  fmOpenWrite = 0x01,
  fmOpenReadWrite = 0x02,
  fmShareCompat = 0x00,
  fmShareExclusive = 0x10,
  fmShareDenyWrite = 0x20,
  fmShareDenyRead = 0x30,
  fmShareDenyNone = 0x40,
};

class Machine;

// An open file of the machine. read/write return the count moved (a short
// write means the disk is full); close() also runs from the destructor, where
// its failure is swallowed, so call it explicitly to see errors.
class File {
 public:
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t read(void* buffer, std::size_t count);
  std::size_t write(const void* buffer, std::size_t count);
  std::uint32_t size();
  // The size in full (DriveFile::size64): a host file may be 4 GiB or more.
  std::uint64_t size64();
  std::uint32_t position();
  void seek(std::uint32_t position);
  void close();
  // Closes a file made by fileCreate without keeping what was written
  // (DriveFile::abandon): true when its name holds what it held before the
  // create, false when what was written is there for the caller to delete.
  bool abandon();
  // The file's packed DOS date and time; nothing for a device.
  std::optional<std::uint32_t> time();
  // Gives a file open for writing the packed DOS date and time it keeps
  // when closed (DriveFile::setTime).
  void setTime(std::uint32_t dosTime);
  bool isOpen() const { return impl_ != nullptr; }
  const std::string& fullName() const { return fullName_; }

 private:
  friend class Machine;
  File(Machine& machine, std::unique_ptr<DriveFile> impl, std::string fullName, int mode);
  Machine* machine_;
  std::unique_ptr<DriveFile> impl_;
  std::string fullName_;  // upper-case full path
  int mode_;
};

// Where a file lives: the host file's device and inode and, for a file
// inside a disk image (the image being that host file), its path there.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  std::string inImage;
  bool empty() const { return device == 0 && inode == 0; }
  bool operator==(const FileIdentity&) const = default;
};

// Directory search state, as find first / find next fill it.
struct SearchRec {
  std::string name;        // 8.3 upper case; a label longer than 8 characters as "12345678.XYZ"
  std::uint8_t attr = 0;
  std::uint32_t size = 0;
  std::uint32_t time = 0;
  // internal
  std::vector<DirEntry> pending;
  std::size_t next = 0;
  std::string pattern;
  int mask = 0;
};

class Machine {
 public:
  Machine();
  ~Machine();

  // --- drives ---
  // Mounts a backend under a letter (A..Z, either case); replaces any earlier one.
  void mount(char letter, std::shared_ptr<Drive> drive);
  void unmount(char letter);
  // The backend of a letter; EInOutError(kInvalidDrive) when none is mounted.
  Drive& drive(char letter);
  bool hasDrive(char letter) const;
  // Mounted letters in ascending order, upper case.
  std::vector<char> driveLetters() const;

  // --- current drive and directories ---
  char currentDrive() const { return currentDrive_; }
  // Selects the current drive; kInvalidDrive when not mounted.
  void setCurrentDrive(char letter);
  // "C:\" or "C:\DIST": full path of a drive's current directory (0 = current drive).
  std::string currentDir(char letter = 0) const;
  // Changes directory as the run-time library's ChDir does: an empty name
  // changes nothing; "C:" alone selects drive C and keeps its current
  // directory; "C:\X" selects drive C and makes \X its current directory.
  void chDir(const std::string& name);
  // Makes one directory level; the parent must exist.
  void mkDir(const std::string& name);

  // --- names ---
  // The full upper-case path of a name, relative to the current drive and
  // directory where it does not say otherwise. Does not check existence; a
  // malformed name still throws kPathNotFound / kInvalidDrive.
  std::string expandFileName(const std::string& name) const;
  bool fileExists(const std::string& name);
  // True when the name is an existing directory; one trailing "\" ignored.
  bool directoryExists(const std::string& name);

  // --- directory search ---
  // Searches "dir\pattern" (pattern with * and ?) with DOS's attribute rules:
  // ordinary files (read-only and archive included) always; hidden, system
  // and directories only when the mask holds their bit; the volume label only
  // when the mask holds faVolumeID (and then from the root only). Entries come
  // in directory order; "." and ".." are not reported. Returns 0 when an
  // entry was found, else a negative DOS error code (-kNoMoreFiles, -kPathNotFound,
  // -kInvalidDrive, -kNotReady).
  int findFirst(const std::string& path, int attr, SearchRec& rec);
  int findNext(SearchRec& rec);
  void findClose(SearchRec& rec);

  // The file a name reaches: two names name one file, across drive letters
  // too (a folder mounted twice, a link, one image behind two letters), when
  // both give the same identity that is not empty. Empty when the name
  // reaches no file; a malformed name or a drive that is missing or not
  // ready throws.
  FileIdentity fileIdentity(const std::string& name);
  // The host folder or file behind a name (Drive::hostPathOf): empty for
  // one inside a disk image. A malformed name or a drive that is missing
  // or not ready throws.
  std::filesystem::path hostPathOf(const std::string& name);

  // --- attributes and files ---
  // Attribute byte of an existing entry; throws when it does not exist.
  int fileGetAttr(const std::string& name);
  void fileSetAttr(const std::string& name, int attr);
  // The DOS date and time of an existing file (dos_time.h); setting it is
  // dos::setFileTime (platform/dos/fat12/file_time.h).
  std::uint32_t fileGetTime(const std::string& name);
  // The entry of an existing file (attributes, size, time) from one look,
  // without opening it: the errors of fileOpen for a missing file, and
  // kAccessDenied for a directory, the root or a device.
  DirEntry fileEntry(const std::string& name);
  // While a hold lives, the machine's lookups of entries (fileEntry, and
  // the queries that look an entry up) are one operation on every drive
  // mounted when it began (Drive::holdLookups): a change by another program
  // is seen by the first lookup after the hold, not necessarily by the
  // lookups inside it. For many lookups in a row (a list of files
  // measured), not for a hold kept across the user's steps.
  class LookupHold {
   public:
    explicit LookupHold(Machine& machine);
    ~LookupHold();
    LookupHold(const LookupHold&) = delete;
    LookupHold& operator=(const LookupHold&) = delete;

   private:
    std::vector<std::shared_ptr<Drive>> drives_;
  };
  void deleteFile(const std::string& name);
  // Opens an existing file with an OpenMode (fmOpenRead | fmShareDenyWrite is
  // the 20h of the installer's copy). Sharing is enforced among the files the
  // machine has open: kAccessDenied when it conflicts. At most
  // kMaxOpenFiles open at once, else kTooManyOpenFiles.
  std::unique_ptr<File> fileOpen(const std::string& name, int mode);
  // Creates or truncates a file, opened for writing.
  // For both, and for every call here that takes a name: DOS's device names
  // (NUL, CON, AUX, PRN, CLOCK$, COM1-COM4, LPT1-LPT3, in any directory, with
  // any extension) are devices, never files of a drive. NUL takes everything
  // written and reads as empty; CON is the console given to setConsole (NUL
  // without one); opening any other throws as throwDeviceNotReady does. A device cannot
  // be deleted, given attributes or made a directory (kAccessDenied) and is
  // no file of a drive (fileIdentity empty). (The queries, fileExists and
  // fileGetAttr, see only the drive's files: the command interpreter knows
  // the devices where DOS's commands find them.)
  std::unique_ptr<File> fileCreate(const std::string& name);
  // What CON reads from and writes to; nullptr for none. Not owned: whoever
  // sets it sets nullptr before it goes away.
  void setConsole(DriveFile* console);
  static constexpr int kMaxOpenFiles = 15;

  // How long the machine's writers wait for a lock another program holds
  // on a host folder (HostLock) or on an image a batch writes (the command
  // interpreter's locks): kLockPatience unless set.
  std::chrono::milliseconds lockPatience() const { return lockPatience_; }
  void setLockPatience(std::chrono::milliseconds patience) { lockPatience_ = patience; }

  // --- volume labels ---
  // The label as the directory search reports it: a label of more than eight
  // characters with a "." after the eighth. Empty when there is none;
  // EInOutError(kNotReady) for a floppy drive without a disk.
  std::string volumeLabel(char letter);
  void setVolumeLabel(char letter, const std::string& label);

 private:
  friend class File;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  char currentDrive_ = 'C';
  std::chrono::milliseconds lockPatience_ = kLockPatience;
};

}  // namespace dos

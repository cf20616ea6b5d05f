#pragma once
// A host folder as a drive of the DOS machine, as DOSBox mounts one.
//
// What DOS sees of the folder:
// - Only entries whose host names are valid 8.3 names (any case) and that are
//   regular files or directories; they are matched without regard to case and
//   reported in upper case. Where two host names differ only in case, the
//   first in byte order is seen and the other is not.
// - A symbolic link is seen only when it resolves to a file or directory
//   inside the drive's folder; no DOS path reaches outside the folder.
// - Entries come sorted by name: a host folder keeps no creation order that
//   could be read back reliably.
// - Read-only is the host file's owner write permission (cleared by setting
//   read-only, given back by clearing it). The drive refuses to write, truncate
//   or delete a file it reports read-only even where the host would allow it
//   (a process running as root). Files carry the archive bit; hidden, system
//   and a cleared archive bit are kept in memory for as long as the drive lives.
// - The volume label is held in memory: it comes from the machine profile and
//   may be changed while the machine runs.
// New files and directories get the DOS name (upper case) as their host name.
//
// Lookups: a name is found without reading its directory when the host has
// it in upper case. Otherwise the drive reads the directory's names once and
// keeps them, in DOS order, kept up to date as the directory changes:
// - On a local file system the host tells the drive (inotify) of every name
//   made, removed or renamed in a directory it keeps, by this drive or by
//   any other program, and the drive applies it to the kept names at its
//   next operation: no change is missed, whatever the clock, and no listing
//   is read twice for the drive's own files. The watching begins at the
//   first change the drive sees, its own or another's, or after a few dozen
//   lookups; until then (a program starting, which looks up a few names and
//   changes none) listings are checked by their change time as below, and
//   hold no watch, whose release would cost the host a wait of
//   milliseconds when the drive goes.
// - Elsewhere (a network or user-space file system, whose other clients the
//   host does not hear of; or no watch to be had) a kept listing holds for
//   as long as the directory's change time and identity are as they were,
//   checked by one status call per lookup (the status the lookup took of it
//   when it found the directory in its parent), and a listing read within
//   the clock tick of the directory's last change is not kept: a change in
//   that same tick would leave the change time as it was.
// An entry's status is taken once per lookup.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace dos {

class HostDrive : public Drive {
 public:
  // Throws EMachineError naming the folder when it does not exist, is not a
  // folder or cannot be read.
  HostDrive(const std::filesystem::path& hostFolder, const std::string& label);
  ~HostDrive() override;
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  std::vector<DirEntry> list(const DrivePath& dir) override;
  std::optional<DirEntry> stat(const DrivePath& path) override;
  void makeDir(const DrivePath& path) override;
  void endWatching() override;
  void holdLookups(bool held) override;
  void removeFile(const DrivePath& path) override;
  void setAttr(const DrivePath& path, std::uint8_t attr) override;
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) override;
  std::unique_ptr<DriveFile> create(const DrivePath& path) override;
  std::string label() override;
  void setLabel(const std::string& label) override;
  // The directory's host folder (hostPathOf); empty when it is none.
  std::filesystem::path hostFolderForNewFiles(const DrivePath& dir) override;

  // The canonical host folder behind the drive's root.
  const std::filesystem::path& hostFolder() const;
  // The host path of an existing entry (symbolic links resolved), or empty.
  std::filesystem::path hostPathOf(const DrivePath& path) override;

 private:
  // The kept listings and what the drive knows of its folder, in the
  // implementation: a cache only, behind the drive's operations.
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dos

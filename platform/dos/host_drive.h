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
//   is read twice for the drive's own files.
// - Elsewhere (a network or user-space file system, whose other clients the
//   host does not hear of; or no watch to be had) a kept listing holds for
//   as long as the directory's change time and identity are as they were,
//   checked by one status call per lookup (the status the lookup took of it
//   when it found the directory in its parent), and a listing read within
//   the clock tick of the directory's last change is not kept: a change in
//   that same tick would leave the change time as it was.
// An entry's status is taken once per lookup.

#include <sys/stat.h>

#include <filesystem>
#include <map>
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
  void removeFile(const DrivePath& path) override;
  void setAttr(const DrivePath& path, std::uint8_t attr) override;
  std::unique_ptr<DriveFile> open(const DrivePath& path, OpenAccess access) override;
  std::unique_ptr<DriveFile> create(const DrivePath& path) override;
  std::string label() override;
  void setLabel(const std::string& label) override;

  // The canonical host folder behind the drive's root.
  const std::filesystem::path& hostFolder() const { return root_; }
  // The host path of an existing entry (symbolic links resolved), or empty.
  std::filesystem::path hostPathOf(const DrivePath& path) override;

 private:
  struct HostEntry {
    std::string name;               // DOS name, upper case
    // Host paths as plain strings: a lookup joins one per component, and a
    // path object would split each of them into its parts again.
    std::string link;     // the entry in its host directory
    std::string target;   // what it resolves to, inside the root
    bool isDir = false;
    struct stat status {};          // of the target, taken when the entry was found
  };

  // The names of one host directory that DOS may see (valid 8.3 names),
  // each as its DOS name, a NUL, its host name, a NUL and its file type as
  // the directory tells it (a dirent d_type; DT_UNKNOWN where the drive
  // learnt of the name from a change), sorted: by DOS name and, among the
  // case variants of one DOS name, by host name in byte order. A sorted
  // vector: a name told of is put in its place, mostly at the end, as
  // installers make files in order.
  struct Listing {
    std::string hostDir;
    bool kept = false;  // false: free, or read within the tick of a change and used once
    int watch = -1;     // the host's watch on the directory, or -1: checked by its change time
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    std::vector<std::string> names;
  };

  // The directory's names, read anew unless a kept listing is still valid;
  // nullptr when the directory cannot be read. Valid until the next call.
  // known: the directory's status when the caller has just taken it (else
  // the listing takes it).
  const Listing* listing(const std::string& hostDir, const struct stat* known = nullptr) const;
  // The kept listing of a host directory, valid or not; nullptr for none.
  Listing* keptListing(const std::string& hostDir) const;
  // Applies the changes the host told of since the last call to the
  // watched listings (a listing whose directory went away, or all of them
  // when the host lost count, is dropped).
  void takeChanges() const;
  // Frees a slot, and its watch.
  void drop(Listing& l) const;
  // Watches the directory open as dirFd for a listing, when its file system
  // tells the host of all changes; -1 otherwise.
  int watch(int dirFd) const;
  // The entry DOS sees under a DOS name in a host directory (dirStatus: as
  // for listing).
  // status false: a plain file found in the listing, and a folder found in
  // a watched one, come without their status (zero), taken only for other
  // kinds.
  std::optional<HostEntry> child(const std::string& hostDir, const std::string& dosName,
                                 const struct stat* dirStatus = nullptr, bool status = true) const;
  // The entry a host name stands for, or nothing when DOS does not see it.
  // known DT_REG or DT_DIR: the name is known for a plain file or a folder,
  // whose status is not taken (left zero).
  std::optional<HostEntry> entry(std::string link, const std::string& dosName, unsigned char known = 0) const;
  // status: as for child, for the last component; folders on the way are
  // found without theirs where a watched listing knows them.
  std::optional<HostEntry> find(const DrivePath& path, bool status = true) const;
  bool inside(const std::filesystem::path& p) const;
  DirEntry describe(const HostEntry& e, const DrivePath& path) const;
  static std::string key(const DrivePath& path);

  std::filesystem::path root_;
  std::string label_;
  // Attribute bits besides read-only (hidden, system, archive) where they
  // differ from the default: archive for files, nothing for directories.
  std::map<std::string, std::uint8_t> extraAttr_;
  // Kept listings, replaced in turn; a cache only, so lookups stay const.
  static constexpr unsigned kListings = 8;
  mutable Listing listings_[kListings];
  mutable unsigned nextListing_ = 0;
  // Where the host tells of changes to watched directories (non-blocking);
  // -1 when it cannot.
  int notifyFd_ = -1;
  // Whether the root's file system tells the host of all changes, so that
  // its listing is read once and watched.
  bool rootWatched_ = false;
};

}  // namespace dos

#pragma once
// The private folder a set is made in, inside the output folder, and the
// move of the finished set into the output folder.
//
// The images are made in OUTDIR/.mkset-<pid>-<n>/set, hidden and mkset's
// own: no other program numbers its blanks there, so the set is DISK01 ...
// DISKnn whatever others write into OUTDIR meanwhile, and nothing of it has
// a final name until it is finished and checked. Then it is moved in, under
// OUTDIR's lock (the one floppy drives take to choose a blank's number,
// write_locks.h): OUTDIR must still hold no image and no SHA256SUMS, each
// file is moved without replacing anything (a name taken meanwhile by a
// program that takes no lock undoes the moves made and refuses), and a
// journal in the private folder lists the files until the last has moved.
//
// A maker killed while it moves the files is undone at once by a guard, a
// process forked for the moves alone: it shares OUTDIR's lock and the
// private folder's, and when its maker ends before saying that the moves
// are done or undone, it takes back what the journal lists. So whoever looks
// under OUTDIR's lock sees the whole set or none of it. Should the guard be
// killed too, the next sweep takes the files back.
//
// The private folder holds its maker's flock() (on the folder itself) as long
// as the maker lives. sweepDeadMakers removes the private folders whose lock
// is free, first taking back from OUTDIR the files a journal there lists that
// are still the ones it moved (same device and inode).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mkset {

// A folder's lock as floppy drives take it (dos::openLocked on the folder):
// waits a short time for another holder, then throws EInOutError(kNotReady);
// a folder that cannot be opened throws EMachineError.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The first name in the folder that a set would take or that makes it the
// folder of another set: an image (the floppy drive's list of them), else
// SHA256SUMS. Nothing when there is none.
std::optional<std::string> takenSetName(const std::filesystem::path& folder);

// Removes the private folders of makers that are gone, as told above.
// outDir's lock is held by the caller.
void sweepDeadMakers(const std::filesystem::path& outDir, const FolderLock& held);

class PrivateSetFolder {
 public:
  // Makes and locks a new private folder in outDir (which exists), with its
  // empty set folder.
  explicit PrivateSetFolder(std::filesystem::path outDir);
  // Removes the private folder and whatever it still holds.
  ~PrivateSetFolder();
  PrivateSetFolder(const PrivateSetFolder&) = delete;
  PrivateSetFolder& operator=(const PrivateSetFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Where the set is made.
  const std::filesystem::path& setFolder() const { return set_; }

  // Moves the named files of the set folder into outDir, in order, each
  // under its own name, all of them or none: nothing when they are all in;
  // otherwise why not (outDir holds an image or SHA256SUMS, or came to hold
  // one of the names meanwhile), with outDir as it was. Other failures
  // throw their dos errors, outDir as it was.
  std::optional<std::string> publish(const std::vector<std::string>& names);

 private:
  std::filesystem::path outDir_, folder_, set_;
  int fd_ = -1;  // the private folder, locked
};

}  // namespace mkset

#pragma once
// Exclusive advisory locks on the host files a drive writes (floppy images),
// among the programs that write them.
//
// A program holds an image's lock from the first write of a command until
// that command ends or the disk leaves the drive, so that two programs
// never mix their writes on one image. A program that only reads takes no
// lock: an open builder or installer never holds up a batch.
//
// The lock is the host's flock() on the file, which belongs to the open file
// description: the host drops it when the holder closes it or ends in any
// way (killed too), so a lock never outlives its program. Another writer
// waits for it a short time and then gets EInOutError(kNotReady), DOS's
// answer for a drive it cannot use, whose text names the image and says
// that another program uses it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace dos {

// How long a writer waits for a lock another program holds before it gives
// up: long enough for a command of the other program to end.
inline constexpr std::chrono::milliseconds kLockPatience{2000};

class Drive;
class Machine;

// What a drive asks for before it writes (Drive::useWriteLocks); the drive
// passes itself as holder.
class WriteLocks {
 public:
  // Takes the lock on the file for holder, or keeps the one holder has;
  // true when newly taken and the file may have changed since holder last
  // held it, so that the holder reads the file again. A file that cannot be
  // opened takes no lock and returns false (its use then fails as it
  // would).
  virtual bool lock(const Drive* holder, const std::filesystem::path& file) = 0;
  // Drops holder's lock, if any.
  virtual void unlock(const Drive* holder) = 0;

 protected:
  ~WriteLocks() = default;
};

// The locks of one program's writer (a batch run): held until unlockAll()
// at the end of each command, or the destructor.
//
// Whether a file changed while unlocked is told by its identity, size and
// change times and by its first 33 sectors (a floppy image's boot sector,
// FATs and root directory, where every change of its files shows), as they
// stood when the lock was dropped: a file unchanged by both is not read
// again, so a batch of many commands reads its disk once. What escapes it
// is a rewrite of data sectors alone (file bytes in place, an entry of a
// subdirectory) within the host's timestamp step of the holder's last
// write. Where the file system gives every change after a look a change
// time of its own (changesAlwaysShow), the times tell it all and the
// sectors are not read.
class HostWriteLocks : public WriteLocks {
 public:
  explicit HostWriteLocks(std::chrono::milliseconds patience = kLockPatience);
  ~HostWriteLocks();
  HostWriteLocks(const HostWriteLocks&) = delete;
  HostWriteLocks& operator=(const HostWriteLocks&) = delete;

  bool lock(const Drive* holder, const std::filesystem::path& file) override;
  void unlock(const Drive* holder) override;
  void unlockAll();
  // The holder whose last try found its file locked by another program
  // (the drive to name at "Not ready"); nullptr after a lock taken.
  const Drive* refused() const { return refused_; }

 private:
  std::chrono::milliseconds patience_;
  // The file as a lock left it: identity, size, change times, first sectors.
  struct Seen {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    std::string head;
    bool operator==(const Seen&) const = default;
  };
  Seen look(int fd);
  void drop(const Drive* holder, int fd);

  std::map<const Drive*, int> held_;  // holder -> locked descriptor
  std::map<const Drive*, Seen> seen_;  // holder -> its file when last unlocked
  std::map<std::uint64_t, bool> exactTimes_;  // file system (device) -> changesAlwaysShow
  const Drive* refused_ = nullptr;
};

// Opens the file (open(2) flags, O_CLOEXEC added) and takes its exclusive
// flock(), waiting up to patience while another open file holds it.
// Returns the descriptor, which holds the lock until it is closed; -1 when
// the file cannot be opened (errno says why). When the lock stays taken,
// throws EInOutError(kNotReady) with the text "<what> is in use by another
// program".
int openLocked(const std::filesystem::path& file, int flags, std::chrono::milliseconds patience,
               const std::string& what);

// The locks of a writer into host folders that other programs may write
// into at once (an installer's destination, and the Windows directory
// whose INI and group files every installer reads, changes and writes):
// the host's flock() on an open descriptor of each folder, as openLocked
// takes it, held from take() until the object goes, so that a killed
// holder leaves none.
class HostLock {
 public:
  HostLock() = default;
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  // Takes the lock of the host folder or file behind a DOS name (at most
  // two of them), waiting up to the machine's lockPatience() while another
  // open file holds it; when
  // it stays held, throws EMachineError with the text refusal + name. A
  // name with no host folder or file of its own (inside a disk image), or
  // one that cannot be opened, takes no lock.
  void take(Machine& machine, const std::string& name, const char* refusal);

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace dos

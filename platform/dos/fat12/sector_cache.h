#pragma once
// The sectors of an open floppy image, held in memory and written back to
// their SectorDevice in an order that keeps the image sound when the
// writer is killed at any sector write.
//
// The file system above changes the image in memory and marks each sector
// it changed, as data (a file's clusters, a directory's new cluster:
// nothing reaches them before the structure is written) or as structure
// (boot sector, FATs, directories). flush() then stores the marked sectors
// phase by phase (FlushPhase): data first, so whatever a FAT or an entry
// reaches is complete when reached; the first FAT, then the second; the
// boot sector and directories; and last the FAT sectors the chains freed
// since change (freed only once no stored entry reaches them). A sector is
// clean only once the device took it: after a failed write the sectors not
// yet stored stay marked, and the next flush retries them.
//
// A directory entry may be held back ("pending"): the device keeps seeing
// the 32 bytes it held when the hold began, whatever the image holds there
// now, until the hold ends. The file system creates files that way, so a
// new file appears on the device only with all its bytes.
//
// The cache also tells when another program changed the image since it was
// last read or written here (changedElsewhere), cheaply: by the host file's
// stamp, and where change times are coarse by the system area's bytes.
//
// Opening an image costs its system area: a load reads the boot sector,
// FATs and root directory, and every other sector is read from the device
// when first reached (reach()), or, when the load took it as blank (a free
// cluster's), given zeros then without a read. Nothing else of the image is
// touched, so an image is as cheap to open as its system area is to read
// whatever its size. The file system above reaches a sector only within an
// operation that began by finding the device as last read
// (changedElsewhere() false, or a load anew), so what is read late is what
// a read at the load would have found.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <time.h>

#include "platform/dos/fat12/fat12_layout.h"
#include "platform/dos/fat12/sector_device.h"

namespace dos {

// The phases of a flush, in the order they run.
enum class FlushPhase : std::uint8_t { Data, FirstFat, SecondFat, Directories, FreedFirstFat, FreedSecondFat };

class SectorCache {
 public:
  // An empty image of the layout's size over device (every sector blank);
  // nothing is read yet.
  SectorCache(std::unique_ptr<SectorDevice> device, const Fat12Layout& layout);
  // A cache over device with no image yet: setLayout() gives it its size,
  // before the first load.
  explicit SectorCache(std::unique_ptr<SectorDevice> device);
  SectorCache(const SectorCache&) = delete;
  SectorCache& operator=(const SectorCache&) = delete;

  const Fat12Layout& layout() const { return layout_; }
  // Takes another layout for the image (a disk of another format now
  // stands under the device's name): the image becomes empty of that size
  // (its memory taken anew only when the size differs), nothing marked or
  // held, to be loaded anew.
  void setLayout(const Fat12Layout& layout);
  // Whether the image has memory of the layout's size.
  bool sizedFor(const Fat12Layout& layout) const { return img_ && imgBytes_ == layout.imageBytes(); }
  const std::filesystem::path& path() const { return device_->path(); }
  bool readOnly() const { return device_->readOnly(); }
  // The medium, for a look at it before a load (the boot sector's format).
  SectorDevice& device() { return *device_; }

  // The image's bytes (layout().imageBytes() of them); a sector past the
  // system area holds its bytes only once reached.
  std::uint8_t* data() { return img_.get(); }
  const std::uint8_t* data() const { return img_.get(); }
  // Sectors [first, first + count) of the image, read from the device in
  // runs where not yet read (zeros for a blank one), so that their bytes
  // are the image's; EInOutError(kWriteFault) when the image has none of
  // those numbers, the device's EInOutError when it cannot read them (they
  // stay unread). Reaching changes nothing the image holds, hence const.
  const std::uint8_t* reach(std::uint32_t first, std::uint32_t count) const;
  std::uint8_t* reach(std::uint32_t first, std::uint32_t count) {
    return const_cast<std::uint8_t*>(std::as_const(*this).reach(first, count));
  }
  // Whether sector s holds the image's bytes without a read (reached, or
  // blank).
  bool held(std::uint32_t s) const { return s < held_.size() && held_[s] != kUnread; }
  // Sector s, reached.
  std::uint8_t* sector(std::uint32_t s) { return reach(s, 1); }
  const std::uint8_t* sector(std::uint32_t s) const { return reach(s, 1); }

  // Loading, in steps: beginLoad() takes the device's stamp (and, when it
  // is a regular file, keeps it as the one seen last); readSystemArea()
  // forgets every sector read and reads the boot sector, FATs and root;
  // takeBlank() names sectors that are to read as zeros without a read
  // (the free clusters the FAT just read gives); endLoad() takes the image
  // as what the device holds: nothing marked, no slot held. Every other
  // sector is read when reached. EInOutError of the device passes.
  SectorDevice::Stamp beginLoad();
  void readSystemArea();
  void takeBlank(std::uint32_t first, std::uint32_t count);
  void endLoad();

  // True when the device no longer holds what this cache last read or
  // wrote (another program wrote it, or another file took its name), or
  // cannot be read.
  bool changedElsewhere();

  // Marks sector s changed as structure, or as data (which a sector marked
  // as structure already stays).
  void markStructure(std::uint32_t s);
  void markData(std::uint32_t s);

  // Stores the marked sectors, phase by phase. With dataOnly only the Data
  // phase runs (the structure stays marked). Before the FreedFirstFat phase
  // freeChains is called, when given, to free in the image the chains the
  // directories just stored no longer reach. Without marked sectors or
  // freeChains it returns at once. A device error passes, with what was
  // not stored still marked.
  void flush(bool dataOnly, const std::function<void()>& freeChains = {});

  // A held directory entry: the device sees onDisk in its place.
  struct PendingSlot {
    std::uint32_t offset;  // of the entry in the image
    std::array<std::uint8_t, 32> onDisk;
    std::uint16_t oldChain;  // the file that keeps the slot on the device
    std::uint32_t token;
  };
  PendingSlot* findPending(std::uint32_t entryOffset);
  // Holds the entry at entryOffset as it stands now (a free slot shows as
  // deleted, not as the directory's end: entries stored after it while it
  // is held must stay visible), with a fresh token;
  // EInOutError(kTooManyOpenFiles) when kMaxPending are held.
  PendingSlot& holdPending(std::uint32_t entryOffset, std::uint16_t oldChain);
  // Gives a held slot a fresh token and returns it.
  std::uint32_t renewToken(PendingSlot& slot) { return slot.token = ++tokens_; }
  // Ends a hold: the device sees the image's bytes from the next flush on.
  void endPending(PendingSlot* slot);
  // The files being created at once, as a DOS program writes a few.
  static constexpr std::size_t kMaxPending = 8;

 private:
  // The phase a marked sector goes out in (Data, FirstFat, SecondFat or
  // Directories); the Freed phases take the FAT sectors again.
  FlushPhase kindOf(std::uint32_t s) const;
  void sortDirtyList();
  // Stores the marked sectors of one kind in runs of consecutive sectors,
  // in the order of the disk; true when it wrote any.
  bool storeMarked(FlushPhase kind);
  // Swaps the held slots of sectors [from, to) between the image and what
  // the device should see of them.
  void swapPending(std::uint32_t from, std::uint32_t to);
  void noteOwnWrite();

  Fat12Layout layout_;
  std::unique_ptr<SectorDevice> device_;
  // Left uninitialised: a sector's bytes are written when it is reached,
  // and the pages of sectors never reached are never touched.
  std::unique_ptr<std::uint8_t[]> img_;
  std::uint64_t imgBytes_ = 0;
  // Per sector: kUnread (read from the device when reached), kBlank (zeros
  // when reached) or kHeld (the image holds its bytes). Reaching fills it
  // in, hence mutable.
  mutable std::vector<std::uint8_t> held_;
  static constexpr std::uint8_t kUnread = 0, kBlank = 1, kHeld = 2;
  // Per sector: clean, kStructure or kData.
  std::vector<std::uint8_t> dirty_;
  static constexpr std::uint8_t kStructure = 1, kData = 2;
  // The sectors marked since they were last stored (some may be clean
  // again, or listed twice): a flush looks at these alone, not at every
  // sector of the disk for each of its phases, and at none when there are
  // none (most flushes, as every close of a file read flushes).
  std::vector<std::uint32_t> dirtyList_;
  // The system area as the device holds it after our last read or write,
  // and as changedElsewhere() reads it (kept for the next call).
  std::vector<std::uint8_t> onDisk_, now_;
  // The device as we last read or wrote it.
  SectorDevice::Stamp seen_;
  // The coarse clock just before the system area was last read and found
  // as we believe it: a stamp seen_ changed before then needs no new look.
  struct timespec lookedAt_ {};
  // Whether the host's file system gives every change after a look a change
  // time of its own (changesAlwaysShow): then the stamp alone tells another
  // program's change, but for one made between our own write and our look
  // at the stamp after it, which one comparison after each of our writes
  // catches.
  bool exactTimes_ = false;
  bool ownWriteUnchecked_ = false;
  std::array<PendingSlot, kMaxPending> pending_;
  std::size_t pendingCount_ = 0;
  std::uint32_t tokens_ = 0;
};

}  // namespace dos

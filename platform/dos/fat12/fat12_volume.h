#pragma once
// The FAT12 file system of one open floppy image, over its write-ordered
// sector cache (sector_cache.h): the FAT, the directories and their
// entries, the volume label, and the files being created (pending until
// closed). The drive (fat12_image.h) and its open files work through it.
//
// Contract: every operation of the drive starts with refresh(), which
// reads the image again when another program changed it and throws
// EMachineError while it cannot be used (a read of an open file whose
// bytes the image already holds takes them as looked at last, and looks
// before it reads the host); opening checks the whole file
// system and repairs what a killed writer leaves (fat12_check.h), so every
// later call may rely on sound chains and plain 8.3 names. Changes are
// made in the image and marked; flush() stores them in the cache's order,
// so the device holds a sound file system after a kill at any of its
// writes. Chains that a stored entry still reaches are freed only through
// releaseLater(), after the entry is stored.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/fat12/fat12_on_disk.h"
#include "platform/dos/fat12/sector_cache.h"

namespace dos::fat12 {

// Refuses an image that cannot be used: EMachineError naming the file and
// what is wrong with it.
[[noreturn]] void damaged(const std::filesystem::path& file, const std::string& what);

// The file system of one open image.
class Fat12Volume {
 public:
  explicit Fat12Volume(std::unique_ptr<SectorDevice> device);
  Fat12Volume(const Fat12Volume&) = delete;
  Fat12Volume& operator=(const Fat12Volume&) = delete;

  const std::filesystem::path& hostFile() const { return host_; }
  // The format of the image, as its boot sector gave it when last read.
  const Fat12Layout& layout() const { return *format_; }
  std::uint32_t clusterBytes() const { return clusterBytes_; }
  std::uint16_t lastCluster() const { return lastCluster_; }
  std::uint16_t clusterCount() const { return static_cast<std::uint16_t>(lastCluster_ - kFirstCluster + 1); }
  // The first sector of data cluster c.
  std::uint32_t clusterSector(std::uint16_t c) const { return dataStart_ + (c - kFirstCluster) * sectorsPerCluster_; }
  // True when the image holds an entry at that offset (an open file's
  // entry may lie beyond a smaller disk put in its place).
  bool holdsEntry(std::uint32_t offset) const { return offset + 32 <= imageBytes_; }

  // --- sectors ---
  // Sector s, read when first reached (sector_cache.h).
  std::uint8_t* sector(std::uint32_t s) { return cache_.sector(s); }
  // The bytes of data cluster c (clusterBytes() of them, in a row).
  std::uint8_t* clusterData(std::uint16_t c);
  // Reaches count clusters from first on, in one read where none is held
  // yet: a file's consecutive clusters come from the device together.
  void reachClusters(std::uint16_t first, std::uint32_t count);
  // Whether the image holds the bytes of data cluster c (no read needed).
  bool clusterHeld(std::uint16_t c) const { return cache_.held(clusterSector(c)); }
  // A changed sector of the file system's structure (boot sector, FAT,
  // directory), or of data that nothing reaches before the structure is
  // written: a file's clusters, a directory's new cluster. Data goes to the
  // device first, so that whatever reaches it is complete when reached.
  void markDirty(std::uint32_t s) { cache_.markStructure(s); }
  void markDataDirty(std::uint32_t s) { cache_.markData(s); }
  void markEntryDirty(std::uint32_t entryOffset) { markDirty(entryOffset / kSector); }
  // Marks every sector of data cluster c as data.
  void markClusterDirty(std::uint16_t c) {
    for (std::uint32_t s = clusterSector(c), end = s + sectorsPerCluster_; s < end; ++s) markDataDirty(s);
  }
  // The packed time of entries written now; 0: the host's clock.
  std::uint32_t fixedTime = 0;
  // Whether entries get creation and access stamps (DOS 7 and later keep
  // them; earlier DOS leaves those bytes zero).
  bool creationStamps = true;
  // Writes every changed sector to the device, in the order that keeps the
  // image sound after a kill at any write: data, the first FAT, the second,
  // the boot sector and directories, then the FATs again with the chains
  // released since (which a directory entry no longer reaches).
  void flush(bool dataOnly = false);
  // Writes only changed data sectors: what a file write stores at once.
  void flushData() { flush(true); }
  // A file created (or re-created over an old one) is "pending" until it is
  // closed: the device sees its slot as it was before (free, or the old
  // file) until commit() stores the entry and releases the old chain.
  // Returns the token that commit() needs; a file created again over its
  // own pending entry gets a new token, so the first one's close commits
  // nothing.
  std::uint32_t beginPending(std::uint32_t entryOffset, std::uint16_t oldChain);
  bool isPending(std::uint32_t entryOffset) { return cache_.findPending(entryOffset) != nullptr; }
  void commit(std::uint32_t entryOffset, std::uint32_t token);
  // Drops a pending file as if it had never been created: its slot goes
  // back to what the device holds (the old file of the name, or a free
  // slot) and its own chain is freed. False, and closed as commit() closes,
  // when the file is not pending (it was opened, or created again since).
  bool abandon(std::uint32_t entryOffset, std::uint32_t token);
  // Drops a pending entry whose file was deleted: its chain is freed at
  // once (the device never reached it), the old file's after the entry.
  void dropPending(std::uint32_t entryOffset, std::uint16_t chainStart);
  // Frees a chain at the end of the next flush, once the directory that
  // reached it has been written.
  void releaseLater(std::uint16_t start) {
    if (start != 0) release_.push_back(start);
  }
  // Reads the image again when another program has changed the host file
  // since we last read or wrote it; throws EMachineError while the file as
  // it now stands cannot be used. Every operation starts with it.
  void refresh();
  // Throws the EMachineError of the last refresh() while the image as the
  // host held it then cannot be used; looks at nothing.
  void requireSound() const {
    if (!broken_.empty()) throw EMachineError(broken_);
  }
  void requireWritable() const {
    if (cache_.readOnly()) failIo(kAccessDenied);
  }

  // --- FAT ---
  // Inline: a file read follows its chain link by link.
  std::uint16_t fat(std::uint16_t c, std::uint32_t copy = 0) const {
    const std::uint8_t* f = img() + (fatStart_ + copy * fatSectors_) * kSector;
    const std::uint32_t at = c + c / 2;
    const auto pair = static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
    return (c & 1) ? pair >> 4 : pair & 0x0FFF;
  }
  // Changes whenever a chain may have changed (a FAT entry set, the image
  // read anew): a place found in a chain before stays valid while it holds.
  std::uint64_t generation() const { return generation_; }
  // Sets an entry in both FAT copies.
  void setFat(std::uint16_t c, std::uint16_t value);
  bool isDataCluster(std::uint16_t v) const { return v >= kFirstCluster && v <= lastCluster_; }
  // The clusters of a chain in order. The chains of a checked image are
  // sound; the limit only guards against a fault of our own.
  std::vector<std::uint16_t> chain(std::uint16_t start) const;
  // A free cluster marked as the end of a chain, or 0 when the disk is full.
  std::uint16_t allocate();
  void freeChain(std::uint16_t start) {
    for (std::uint16_t c : chain(start)) setFat(c, 0);
  }
  std::uint32_t freeClusters() const;

  // --- directories ---
  // Directories are named by their first cluster; 0 is the root.
  std::vector<std::uint32_t> dirSectors(std::uint16_t dirCluster) const;
  std::uint8_t* entry(std::uint32_t offset) { return cache_.sector(offset / kSector) + offset % kSector; }
  // Offsets of the used entries of a directory up to its end mark, in order.
  std::vector<std::uint32_t> usedEntries(std::uint16_t dirCluster) const;
  static bool isDotEntry(const std::uint8_t* e) { return e[0] == '.'; }
  static bool isLabelEntry(const std::uint8_t* e) {
    return e[11] != kLongNameAttr && (e[11] & faVolumeID);
  }
  static bool isFileOrDir(const std::uint8_t* e);
  // The entry of a name in a directory (files and directories only).
  std::optional<std::uint32_t> find(std::uint16_t dirCluster, const RawName& raw);
  // The first cluster of a directory path; kPathNotFound when it is missing.
  std::uint16_t resolveDir(const DrivePath& dir);
  // A free entry in a directory, growing a subdirectory by a cluster when it
  // is full; nothing when the root is full or the disk is.
  std::optional<std::uint32_t> freeEntry(std::uint16_t dirCluster);
  void writeEntry(std::uint32_t off, const RawName& raw, std::uint8_t attr, std::uint16_t cluster,
                  std::uint32_t size);
  void stampEntry(std::uint32_t off);
  DirEntry describe(std::uint32_t off) const;

  // --- label ---
  std::vector<std::uint32_t> labelEntries() const;
  // Gives the boot sector's label field the text of the root's first label
  // entry, "NO NAME" when there is none; a boot sector without an extended
  // BPB has no field to keep it in.
  void syncBootLabel();

 private:
  void load();
  // Calls visit(offset) for the used entries of a directory up to its end
  // mark, in order, until it returns true; that entry's offset, or none.
  template <class Visit>
  std::optional<std::uint32_t> scanEntries(std::uint16_t dirCluster, Visit visit) const;
  std::uint8_t* img() { return cache_.data(); }
  const std::uint8_t* img() const { return cache_.data(); }

  SectorCache cache_;
  std::filesystem::path host_;
  std::string broken_;  // why the image as the host now holds it cannot be used
  using Pending = SectorCache::PendingSlot;
  void endPending(Pending* p);
  std::vector<std::uint16_t> release_;
  std::uint16_t hint_ = kFirstCluster;
  // The layout's numbers the hot paths use, taken at each load.
  void takeLayout(const Fat12Layout& layout);
  const Fat12Layout* format_ = &kFloppy144;  // one of kFloppyLayouts
  std::uint16_t lastCluster_ = 0;
  std::uint32_t sectorsPerCluster_ = 1, clusterBytes_ = kSector, rootStart_ = 0, dataStart_ = 0, fatStart_ = 1,
                fatSectors_ = 0;
  std::uint64_t imageBytes_ = 0;
  std::uint64_t generation_ = 0;
};


}  // namespace dos::fat12

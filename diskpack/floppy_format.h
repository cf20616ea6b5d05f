#pragma once
// The floppy formats the builder packs for, in the order of its format
// table (the hidden format box and the project list's "Floppy format"
// menu), and what the packing counts on a disk of each.
//
// A disk's capacity is its data area in 512-byte blocks, as its file system
// lays it out (diskset::DiskFormat): the clusters for file data times their
// size. A row is booked on its disk with the blocks of the clusters its file
// takes there. Where a cluster is one block (1.2M, 1.44M) that is the block
// rule of the size column (s div 512 + 1, one more than the clusters for an
// exact multiple of 512, and one for an empty file), so that such disks are
// packed as they always were; where a cluster is two blocks (360K, 720K,
// 2.88M) a file takes whole clusters, and counting it in blocks by the
// block rule would book a 1-byte file as 1 block on a disk where it takes 2.
// So booked that way, a disk whose Free is not negative holds its files.

#include <array>
#include <cstdint>
#include <cstddef>
#include <string_view>

#include "diskset/set_layout.h"
#include "platform/dos/fat12/fat12_layout.h"

namespace diskpack {

struct FloppyFormat {
  const char* text;                 // entry text, 13 characters, \" is the inch sign
  const diskset::DiskFormat* disk;  // what a disk of it holds
};

inline constexpr std::array<FloppyFormat, 5> kFloppyFormats{{
    {"5.25\" -  360K", &diskset::kDiskFormats[0]},
    {"5.25\" -  1.2M", &diskset::kDiskFormats[1]},
    {"3.5\"  -  720K", &diskset::kDiskFormats[2]},
    {"3.5\"  - 1.44M", &diskset::kDiskFormats[3]},
    {"3.5\"  - 2.88M", &diskset::kDiskFormats[4]},
}};

// The 1.44M format: what the builder packs for while no other is chosen.
inline constexpr int kDefaultFormat = 3;

// The format of table entry `index`; 1.44M for any index outside 0..4.
constexpr const diskset::DiskFormat& floppyFormat(int index) {
  return index >= 0 && index < static_cast<int>(kFloppyFormats.size()) ? *kFloppyFormats[index].disk
                                                                        : diskset::kFloppy144;
}

// The file system's layout of table entry `index`; 1.44M outside 0..4.
constexpr const dos::Fat12Layout& floppyLayout(int index) { return *floppyFormat(index).layout; }

// The table entry of the format of that name ("360K" ... "2.88M", case
// ignored), or -1 for a name of none. The table lies in the order of the
// file system's layouts.
constexpr int formatIndexNamed(std::string_view name) {
  const dos::Fat12Layout* layout = dos::floppyLayoutNamed(name);
  for (std::size_t i = 0; layout != nullptr && i < dos::kFloppyLayouts.size(); ++i)
    if (dos::kFloppyLayouts[i] == layout) return static_cast<int>(i);
  return -1;
}

// Blocks of file data one disk of the format holds.
constexpr std::int32_t capacityOf(const diskset::DiskFormat& format) {
  return static_cast<std::int32_t>(format.dataBytes() / 512);
}

// The blocks a file of `bytes` bytes is booked with on a disk of the
// format: the block rule where a cluster is one block, else its whole
// clusters in blocks (none for an empty file, which takes a directory entry
// only). bytes is at most kMaxFileBytes.
constexpr std::int32_t diskBlocksOf(const diskset::DiskFormat& format, std::int64_t bytes) {
  if (format.clusterBytes <= 512) return static_cast<std::int32_t>(bytes / 512 + 1);
  return static_cast<std::int32_t>(format.clustersOf(bytes) * (format.clusterBytes / 512));
}

inline constexpr std::int32_t kDefaultCapacity = capacityOf(diskset::kFloppy144);

// Files a disk's root directory takes beside its label, on the default
// format (each format's own: DiskFormat::rootFiles).
inline constexpr int kFloppyRootFiles = diskset::kFloppy144.rootFiles();

static_assert(kDefaultCapacity == 2847 && capacityOf(diskset::kDiskFormats[0]) == 708 &&
              capacityOf(diskset::kDiskFormats[1]) == 2371 && capacityOf(diskset::kDiskFormats[2]) == 1426 &&
              capacityOf(diskset::kDiskFormats[4]) == 5726);

}  // namespace diskpack

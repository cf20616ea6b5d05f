#pragma once
// Where a floppy's FAT12 file system keeps what: the geometry of a disk
// format, and the sector and cluster numbers that follow from it. The
// sector cache, the file system, its check and the blank-image writer all
// take their numbers from here, so a disk format is one entry of numbers.
//
// Every format here has one reserved (boot) sector, two FAT copies,
// 512-byte sectors and one sector per cluster.

#include <cstdint>

namespace dos {

struct Fat12Layout {
  std::uint32_t totalSectors;
  std::uint32_t fatSectors;  // of each of the two copies
  std::uint32_t rootEntries;
  std::uint8_t media;
  std::uint16_t sectorsPerTrack;
  std::uint16_t heads;

  static constexpr std::uint32_t kSectorBytes = 512;
  static constexpr std::uint32_t kEntryBytes = 32;
  static constexpr std::uint16_t kFirstCluster = 2;

  constexpr std::uint32_t fatStart() const { return 1; }
  constexpr std::uint32_t secondFatStart() const { return fatStart() + fatSectors; }
  constexpr std::uint32_t rootStart() const { return fatStart() + 2 * fatSectors; }
  constexpr std::uint32_t rootSectors() const { return rootEntries * kEntryBytes / kSectorBytes; }
  // The first sector after the system area (boot sector, FATs, root): data
  // cluster c is sector dataStart() + c - kFirstCluster.
  constexpr std::uint32_t dataStart() const { return rootStart() + rootSectors(); }
  constexpr std::uint16_t lastCluster() const {
    return static_cast<std::uint16_t>(kFirstCluster + (totalSectors - dataStart()) - 1);
  }
  constexpr std::uint16_t clusterCount() const {
    return static_cast<std::uint16_t>(lastCluster() - kFirstCluster + 1);
  }
  constexpr std::uint64_t imageBytes() const { return static_cast<std::uint64_t>(totalSectors) * kSectorBytes; }
};

// The 1.44M disk: 2880 sectors, FATs of 9 sectors, 224 root entries,
// media F0h, 18 sectors per track on 2 heads.
inline constexpr Fat12Layout kFloppy144{2880, 9, 224, 0xF0, 18, 2};

}  // namespace dos

#pragma once
// Where a floppy's FAT12 file system keeps what: the geometry of a disk
// format, and the sector and cluster numbers that follow from it. The
// sector cache, the file system, its check and the blank-image writer all
// take their numbers from here, so a disk format is one entry of numbers.
//
// Every format here has one reserved (boot) sector, two FAT copies and
// 512-byte sectors, as DOS's FORMAT lays out each PC floppy; the formats
// differ in size, FAT length, root entries and sectors per cluster.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

struct Fat12Layout {
  std::uint32_t totalSectors;
  std::uint32_t fatSectors;  // of each of the two copies
  std::uint32_t rootEntries;
  std::uint8_t media;
  std::uint16_t sectorsPerTrack;
  std::uint16_t heads;
  std::uint8_t sectorsPerCluster;
  const char* name;  // as the user names the format: "1.44M"

  static constexpr std::uint32_t kSectorBytes = 512;
  static constexpr std::uint32_t kEntryBytes = 32;
  static constexpr std::uint16_t kFirstCluster = 2;

  constexpr std::uint32_t clusterBytes() const { return sectorsPerCluster * kSectorBytes; }
  constexpr std::uint32_t fatStart() const { return 1; }
  constexpr std::uint32_t secondFatStart() const { return fatStart() + fatSectors; }
  constexpr std::uint32_t rootStart() const { return fatStart() + 2 * fatSectors; }
  constexpr std::uint32_t rootSectors() const { return rootEntries * kEntryBytes / kSectorBytes; }
  // The first sector after the system area (boot sector, FATs, root).
  constexpr std::uint32_t dataStart() const { return rootStart() + rootSectors(); }
  // Sectors of the data area; a last part of a cluster is left unused.
  constexpr std::uint32_t dataSectors() const { return totalSectors - dataStart(); }
  constexpr std::uint16_t clusterCount() const {
    return static_cast<std::uint16_t>(dataSectors() / sectorsPerCluster);
  }
  constexpr std::uint16_t lastCluster() const {
    return static_cast<std::uint16_t>(kFirstCluster + clusterCount() - 1);
  }
  // The first sector of data cluster c.
  constexpr std::uint32_t clusterSector(std::uint32_t c) const {
    return dataStart() + (c - kFirstCluster) * sectorsPerCluster;
  }
  constexpr std::uint64_t imageBytes() const { return static_cast<std::uint64_t>(totalSectors) * kSectorBytes; }
};

// The PC floppy formats, as FORMAT writes them and mtools' mformat -f
// makes them.
inline constexpr Fat12Layout kFloppy360{720, 2, 112, 0xFD, 9, 2, 2, "360K"};
inline constexpr Fat12Layout kFloppy12{2400, 7, 224, 0xF9, 15, 2, 1, "1.2M"};
inline constexpr Fat12Layout kFloppy720{1440, 3, 112, 0xF9, 9, 2, 2, "720K"};
inline constexpr Fat12Layout kFloppy144{2880, 9, 224, 0xF0, 18, 2, 1, "1.44M"};
inline constexpr Fat12Layout kFloppy288{5760, 9, 240, 0xF0, 36, 2, 2, "2.88M"};

// Every format, in the order of the builder's format table (5.25" first).
inline constexpr std::array<const Fat12Layout*, 5> kFloppyLayouts{
    {&kFloppy360, &kFloppy12, &kFloppy720, &kFloppy144, &kFloppy288}};

// The format of that name, compared without regard to case ("720k"), or
// null for a name of none.
constexpr const Fat12Layout* floppyLayoutNamed(std::string_view name) {
  for (const Fat12Layout* l : kFloppyLayouts) {
    std::string_view n = l->name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i) {
      char a = n[i], b = name[i];
      if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
      same = a == b;
    }
    if (same) return l;
  }
  return nullptr;
}

// The formats' names in table order, for messages that list them: joined
// by ", ", the last one by lastJoin ("360K, 1.2M, 720K, 1.44M or 2.88M").
inline std::string floppyLayoutNames(const char* lastJoin = ", ") {
  std::string names;
  for (std::size_t i = 0; i < kFloppyLayouts.size(); ++i) {
    if (i > 0) names += i + 1 == kFloppyLayouts.size() ? lastJoin : ", ";
    names += kFloppyLayouts[i]->name;
  }
  return names;
}

static_assert(kFloppy360.clusterCount() == 354 && kFloppy720.clusterCount() == 713 &&
              kFloppy12.clusterCount() == 2371 && kFloppy144.clusterCount() == 2847 &&
              kFloppy288.clusterCount() == 2863);

}  // namespace dos

#pragma once
// Where the rows of a project list go in its disk set: which rows lie on
// disk k, the label disk k carries, which files are read-only on their
// disk, and what one disk of the set's format holds. The copy batch writes
// this layout, its checks measure against it and the set's verification
// reads it back; none of them decides any of it on its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/fat12/fat12_layout.h"

namespace diskset {

// What one disk of a format holds for the set's files.
struct DiskFormat {
  const char* name;           // as messages name the disk: "1.44M"
  std::int32_t dataClusters;  // clusters for file data
  std::int32_t clusterBytes;
  std::int32_t rootEntries;   // root-directory entries, the volume label's among them
  const dos::Fat12Layout* layout;  // the file system's layout, which the disk's image has

  // Files the root holds beside the volume label.
  constexpr std::int32_t rootFiles() const { return rootEntries - 1; }
  // Bytes of file data the disk holds.
  constexpr std::int64_t dataBytes() const { return std::int64_t{dataClusters} * clusterBytes; }
  // Clusters a file of `bytes` bytes takes on the disk: 0 for an empty
  // file, whose directory entry is all it needs.
  constexpr std::int64_t clustersOf(std::int64_t bytes) const { return (bytes + clusterBytes - 1) / clusterBytes; }
};

// What a disk of a floppy format holds, as its file system lays it out.
constexpr DiskFormat diskFormatOf(const dos::Fat12Layout& l) {
  return DiskFormat{l.name, l.clusterCount(), static_cast<std::int32_t>(l.clusterBytes()),
                    static_cast<std::int32_t>(l.rootEntries), &l};
}

// The formats a set is written for, in the order of the builder's format
// table; 1.44M is the default.
inline constexpr std::array<DiskFormat, 5> kDiskFormats{
    {diskFormatOf(dos::kFloppy360), diskFormatOf(dos::kFloppy12), diskFormatOf(dos::kFloppy720),
     diskFormatOf(dos::kFloppy144), diskFormatOf(dos::kFloppy288)}};
inline constexpr const DiskFormat& kFloppy144 = kDiskFormats[3];

// The layout of a set of `diskCount` disks over the columns of a project
// list: each row's disk cell and installable flag (a missing cell counts as
// empty). The first disk carries `firstDiskLabel`.
class SetLayout {
 public:
  SetLayout(const std::vector<std::string>& diskCells, const std::vector<std::string>& flagCells,
            std::string firstDiskLabel, std::int32_t diskCount, const DiskFormat& format = kFloppy144);

  std::int32_t diskCount() const { return diskCount_; }
  const DiskFormat& format() const { return format_; }
  std::size_t rowCount() const { return diskOfRow_.size(); }

  // The disk a row lies on: k when its disk cell is exactly the decimal
  // text of k in 1..diskCount, else 0 (the row is on no disk of the set).
  std::int32_t diskOf(std::size_t row) const { return row < diskOfRow_.size() ? diskOfRow_[row] : 0; }
  // The rows of disk k in list order; none for a k outside the set.
  const std::vector<std::size_t>& rowsOf(std::int32_t k) const;
  // The label of disk k: the first-disk label, then k in decimal.
  std::string label(std::int32_t k) const;
  // True when a row's file is read-only on its disk: its flag is "Y".
  bool readOnly(std::size_t row) const { return row < readOnly_.size() && readOnly_[row]; }

 private:
  std::int32_t diskCount_;
  DiskFormat format_;
  std::string firstDiskLabel_;
  std::vector<std::int32_t> diskOfRow_;
  std::vector<bool> readOnly_;
  std::vector<std::vector<std::size_t>> rowsOfDisk_;  // index k; only as far as a row reaches
};

// The text of a flag that marks a row's file read-only.
inline constexpr const char* kReadOnlyFlag = "Y";

}  // namespace diskset

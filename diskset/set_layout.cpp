#include "diskset/set_layout.h"

#include <utility>

#include "diskset/disk_set.h"

namespace diskset {

SetLayout::SetLayout(const std::vector<std::string>& diskCells, const std::vector<std::string>& flagCells,
                     std::string firstDiskLabel, std::int32_t diskCount, const DiskFormat& format)
    : diskCount_(diskCount), format_(format), firstDiskLabel_(std::move(firstDiskLabel)) {
  diskOfRow_.reserve(diskCells.size());
  readOnly_.reserve(diskCells.size());
  for (std::size_t row = 0; row < diskCells.size(); ++row) {
    const std::string& cell = diskCells[row];
    const auto value = parseInt32(cell);
    // Only the plain decimal text counts: "01" or "+1" is on no disk, as
    // the batch's own comparison of the cell with the disk number finds.
    const bool onDisk = value && *value >= 1 && *value <= diskCount && diskNumberLabel(*value) == cell;
    const std::int32_t k = onDisk ? *value : 0;
    diskOfRow_.push_back(k);
    readOnly_.push_back(row < flagCells.size() && flagCells[row] == kReadOnlyFlag);
    if (k == 0) continue;
    if (rowsOfDisk_.size() <= static_cast<std::size_t>(k)) rowsOfDisk_.resize(static_cast<std::size_t>(k) + 1);
    rowsOfDisk_[static_cast<std::size_t>(k)].push_back(row);
  }
}

const std::vector<std::size_t>& SetLayout::rowsOf(std::int32_t k) const {
  static const std::vector<std::size_t> kNone;
  if (k < 1 || static_cast<std::size_t>(k) >= rowsOfDisk_.size()) return kNone;
  return rowsOfDisk_[static_cast<std::size_t>(k)];
}

std::string SetLayout::label(std::int32_t k) const { return k == 1 ? firstDiskLabel_ : diskNumberLabel(k); }

}  // namespace diskset

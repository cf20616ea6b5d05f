#pragma once
// Packing the project list onto disks: measuring a file in blocks and the
// allocation step that gives one measured row its disk and books its blocks
// on the per-disk rows (Used and Free, kept as decimal text).
//
// The rows are laid end to end over disks of `capacity` blocks; a row's disk
// is the disk on which its last block falls. A new per-disk row starts only
// when that disk count grows, and the row that makes it grow is booked whole
// on the new per-disk row, so a disk after the first may be booked up to
// twice the capacity less one block, and a file larger than a disk makes disk
// numbers jump. All arithmetic is signed 32-bit and wraps as the builder's does.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "platform/dos/machine.h"
#include "platform/ui/strings.h"

namespace diskpack {

// What measuring a file gave: its blocks, or why not.
struct Measurement {
  bool opened = false;                // false: the file could not be opened
  std::optional<std::int32_t> blocks; // size div 512 + 1, when size and close succeeded
  std::exception_ptr error;           // the platform's error when there are no blocks
};

// Opens the file for reading, takes its size and closes it. Nothing is
// written. Never throws: a failure is returned with its error.
Measurement measureFile(dos::Machine& machine, const std::string& path);

// The per-disk rows and totals one packing works on.
struct Packing {
  std::int32_t& totalBlocks;
  std::int32_t capacity;
  ui::TStrings& used;
  ui::TStrings& free;
};

// The allocation step for one measured row of `blocks` blocks: adds them to
// the total, books them on the per-disk rows and returns the disk count D =
// (total - 1) div capacity + 1, which is the row's disk number. The last
// per-disk row's values are read back from their text (EConvertError when
// that text is not a number).
std::int32_t allocationStep(Packing packing, std::int32_t blocks);

// The project list's columns and totals as a re-pack rebuilds them: the
// window's controls, or a tool's own lists.
struct ProjectColumns {
  const ui::TStrings& paths;   // FileNameBox
  ui::TStrings& sizes;         // FileSizeBox
  ui::TStrings& disks;         // DiskNoBox
  ui::TStrings& used;          // UsedBox
  ui::TStrings& free;          // FreeBox
  std::int32_t& totalBlocks;   // what TotFileBox shows
  std::int32_t& lastFileBlocks;
  std::string& diskCountText;  // NoDiskBox
};

// The allocation step for row `row` of `blocks` blocks: the disk count text
// and the row's disk cell (appended when the column has no row `row`).
void allocateRow(ProjectColumns columns, std::int32_t capacity, int row, std::int32_t blocks);

// What a re-pack met besides the rows it measured.
struct RepackOutcome {
  bool unmeasured = false;   // a row's file could not be measured
  std::exception_ptr failure;  // the first file that opened but could not be sized or closed
};

// The re-pack: measures every row's file again and rebuilds the size and
// disk columns (as many rows as paths; a row whose file cannot be measured
// keeps its cells, blank where it has none), the per-disk rows and the
// total. Never throws for a file; the caller reports the outcome.
RepackOutcome repack(dos::Machine& machine, std::int32_t capacity, ProjectColumns columns);

// The builder's warning after a re-pack that could not measure a row.
inline constexpr const char* kInvalidFilesWarning = "Some files included in the Diskpack are no longer valid.";
inline constexpr const char* kInvalidFilesCaption = "Invalid Files";

// Wrapping signed 32-bit arithmetic.
inline std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t sub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The disk count of a total: (total - 1) div capacity + 1, truncating.
std::int32_t diskCount(std::int32_t totalBlocks, std::int32_t capacity);

}  // namespace diskpack

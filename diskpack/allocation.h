#pragma once
// Packing the project list onto disks: measuring a file in blocks and the
// allocation step that gives one measured row its disk and books its blocks
// on the per-disk rows (Used and Free, kept as decimal text).
//
// The rows are packed in list order: a measured row goes on the last disk
// when that disk still holds it, and otherwise begins a new disk. A disk
// holds what its floppy format holds (floppy_format.h): its data blocks,
// each row booked with the blocks its file takes there, and its root
// entries. The size column and the total keep the block rule. So no disk
// is given more than it holds, except a file larger than a disk, which gets a
// disk of its own (its Free negative, and MkBatch refuses it); the per-disk
// rows are the disks 1..n one to one, and each has at least one row. Totals
// are signed 32-bit and wrap as the builder's do.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "diskpack/floppy_format.h"
#include "platform/dos/machine.h"
#include "platform/ui/strings.h"

namespace diskpack {

// What measuring a file gave: its blocks, or why not.
struct Measurement {
  bool opened = false;                // false: the file could not be found (or opened)
  std::optional<std::int32_t> blocks; // size div 512 + 1, when size and close succeeded
  std::int64_t bytes = 0;             // the size itself, when there are blocks
  std::exception_ptr error;           // the platform's error when there are none (and the file fits)
  std::optional<std::uint64_t> tooLarge;  // the bytes of a file larger than kMaxFileBytes
};

// The largest file the builder counts: its size in bytes is a signed
// 32-bit number. A larger one (2 GiB or more) fits no floppy either, and its
// size would wrap into a wrong count of blocks.
inline constexpr std::uint64_t kMaxFileBytes = 0x7FFFFFFF;

// The file's size from one look at its entry; what is no plain file (a
// directory, a device) is opened for reading and closed as DOS measures
// it. Nothing is written. A file that exists but cannot be read is
// measured (MkBatch refuses it). Never throws: a failure is returned with
// its error; a file larger than kMaxFileBytes has no blocks and its size
// in tooLarge.
Measurement measureFile(dos::Machine& machine, const std::string& path);

// The builder's words for such a file, naming it and its size.
std::string tooLargeText(const std::string& path, std::uint64_t bytes);
inline constexpr const char* kTooLargeCaption = "File Too Large";

// Whether a disk already booked with `usedBlocks` blocks in `files` rows
// still holds a row of `blocks` blocks (as booked on the disk): the blocks
// stay within the capacity and the root directory has an entry left
// (maxFiles files beside the label). Counted without wrapping.
bool diskHolds(std::int64_t usedBlocks, int files, std::int32_t blocks, std::int32_t capacity,
               int maxFiles = kFloppyRootFiles);

// The per-disk rows and totals one packing works on. files[k] is the number
// of measured rows booked on disk k + 1, kept beside the per-disk rows (its
// length is theirs) for the root-directory limit. capacity and maxFiles are
// a disk's, of the format packed for.
struct Packing {
  std::int32_t& totalBlocks;
  std::int32_t capacity;
  ui::TStrings& used;
  ui::TStrings& free;
  std::vector<int>& files;
  int maxFiles = kFloppyRootFiles;
};

// The allocation step for one measured row of `blocks` blocks (its size
// cell) that takes `diskBlocks` blocks on a disk (diskBlocksOf): adds blocks
// to the total, books diskBlocks on the last per-disk row when that disk
// holds them (diskHolds) or else on a new one (Used = diskBlocks, Free =
// capacity - diskBlocks), and returns the row's disk number, the number of
// per-disk rows. The last per-disk row's values are read back from their
// text (EConvertError when that text is not a number). Without diskBlocks,
// the row is booked with its blocks, as on a disk of one-block clusters.
std::int32_t allocationStep(Packing packing, std::int32_t blocks, std::int32_t diskBlocks);
inline std::int32_t allocationStep(Packing packing, std::int32_t blocks) {
  return allocationStep(packing, blocks, blocks);
}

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
  std::vector<int>& diskFiles; // measured rows booked on each disk (Packing::files)
};

// The allocation step for row `row`, a file of `bytes` bytes, on disks of
// the format: its size cell's blocks are blocksOf(bytes); sets the disk
// count text (the number of disks) and the row's disk cell (appended when
// the column has no row `row`).
void allocateRow(ProjectColumns columns, const diskset::DiskFormat& format, int row, std::int64_t bytes);

// What a re-pack met besides the rows it measured.
struct RepackOutcome {
  bool unmeasured = false;   // a row's file could not be measured
  std::exception_ptr failure;  // the first file that opened but could not be sized or closed
  std::vector<std::string> tooLarge;  // tooLargeText of each row too large to count
};

// The invalid-files warning of a re-pack, naming the files too large to count.
std::string invalidFilesText(const RepackOutcome& outcome);

// The re-pack: measures every row's file again and rebuilds the size and
// disk columns (as many rows as paths; a row whose file cannot be measured
// keeps its cells, blank where it has none), the per-disk rows (for disks
// of the format) and the total. Never throws for a file; the caller
// reports the outcome.
RepackOutcome repack(dos::Machine& machine, const diskset::DiskFormat& format, ProjectColumns columns);

// The re-pack's two halves: every row's file measured once, in list order,
// and the packing of the columns from those measurements (one per path).
std::vector<Measurement> measureRows(dos::Machine& machine, const ui::TStrings& paths);
RepackOutcome packMeasured(const diskset::DiskFormat& format, ProjectColumns columns,
                           const std::vector<Measurement>& rows);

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

}  // namespace diskpack

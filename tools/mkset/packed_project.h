#pragma once
// A saved project as the builder has it after Load on a freshly started
// builder: the three project files read by the builder's own reader and the
// list re-packed by its re-pack onto disks of the project's floppy format
// (the index its project file holds, 1.44M when it holds none of the table;
// the format line's text plays no part), or of a format the caller names
// instead, with the columns MkBatch reads.

#include <cstdint>
#include <optional>
#include <string>

#include "diskpack/allocation.h"
#include "diskpack/copy_batch.h"
#include "diskpack/floppy_format.h"
#include "diskpack/project_files.h"
#include "platform/dos/machine.h"

namespace mkset {

struct PackedProject {
  std::string projectFileName;  // the builder's project file name (extension rule applied)
  diskpack::LoadedProject loaded;
  ui::TStrings sizes, disks, used, free;
  std::int32_t totalBlocks = 0;
  std::int32_t lastFileBlocks = 0;
  std::string diskCountText;
  std::vector<int> diskFiles;
  diskpack::RepackOutcome repack;
  // The re-pack's measurement of each row, in list order.
  std::vector<diskpack::Measurement> measured;
  // The format table entry packed for; -1: none chosen, 1.44M.
  int formatIndex = -1;
  const diskset::DiskFormat& format() const { return diskpack::floppyFormat(formatIndex); }
  // The file system's layout of that format, which the set's images have.
  const dos::Fat12Layout& layout() const { return diskpack::floppyLayout(formatIndex); }

  // The columns and boxes as MkBatch reads them.
  diskpack::BatchProject batchProject() const;
};

// Loads the project named by a DOS path (relative to the machine's current
// drive and directory, as a dialog would give it in full) and re-packs it,
// for the format table entry `format` when given (0..4), else for the
// project's own. Failures of the project files throw their dos errors,
// with Load's texts.
PackedProject loadPackedProject(dos::Machine& machine, const std::string& project,
                                std::optional<int> format = std::nullopt);

}  // namespace mkset

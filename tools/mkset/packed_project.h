#pragma once
// A saved project as the builder has it after Load on a freshly started
// builder: the three project files read by the builder's own reader and the
// list re-packed by its re-pack onto 1.44M disks (the capacity a fresh
// builder packs for, whatever the project's format line says), with the
// columns MkBatch reads.

#include <cstdint>
#include <string>

#include "diskpack/allocation.h"
#include "diskpack/copy_batch.h"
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

  // The columns and boxes as MkBatch reads them.
  diskpack::BatchProject batchProject() const;
};

// Loads the project named by a DOS path (relative to the machine's current
// drive and directory, as a dialog would give it in full) and re-packs it.
// Failures of the project files throw their dos errors, with Load's texts.
PackedProject loadPackedProject(dos::Machine& machine, const std::string& project);

}  // namespace mkset

/*
 * Turns a saved project into a packed one: the project files are read, a floppy format is settled,
 * the rows are measured, and the packing fills the columns from those measurements. The steps
 * depend on that order, since the packing takes both the format and the measurements out of the
 * same PackedProject. batchProject then hands the filled columns on in the shape MkBatch reads.
 */
#include "tools/mkset/packed_project.h"

#include "diskpack/extension_rule.h"
#include "diskpack/floppy_format.h"
#include "platform/dos/dos_error.h"

namespace mkset {

// The block total goes over as text, and the format as a pointer to the entry format() refers to.
diskpack::BatchProject PackedProject::batchProject() const {
  return diskpack::BatchProject{disks.items(),         loaded.paths.items(), sizes.items(),
                                loaded.flags.items(),  diskCountText,        std::to_string(totalBlocks),
                                &format()};
}

PackedProject loadPackedProject(dos::Machine& machine, const std::string& project, std::optional<int> format) {
  PackedProject p;
  p.projectFileName = diskpack::projectFileName(machine.expandFileName(project));
  try {
    p.loaded = diskpack::readProject(machine, diskpack::projectNames(p.projectFileName));
  } catch (const dos::Exception& e) {
    // The window shows the text alone, beside the project it was opening; a
    // terminal needs the project named.
    dos::throwMachineError({p.projectFileName, ": ", e.what()});
  }
  // The optional itself is tested, not its number: a caller's 0 picks entry 0 and does not fall
  // back to the project's own format.
  p.formatIndex = format ? *format : diskpack::chosenFormatOf(p.loaded.header);
  p.measured = diskpack::measureRows(machine, p.loaded.paths);
  p.repack = diskpack::packMeasured(p.format(),
                                    diskpack::ProjectColumns{.paths = p.loaded.paths,
                                                             .sizes = p.sizes,
                                                             .disks = p.disks,
                                                             .used = p.used,
                                                             .free = p.free,
                                                             .totalBlocks = p.totalBlocks,
                                                             .lastFileBlocks = p.lastFileBlocks,
                                                             .diskCountText = p.diskCountText,
                                                             .diskFiles = p.diskFiles},
                                    p.measured);
  return p;
}

}  // namespace mkset

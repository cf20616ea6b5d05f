#pragma once
// The check of a floppy image's whole file system, run when a volume has
// read it, and the repair of what a writer killed at any of its writes
// leaves.
//
// Refused, with dos::EMachineError naming the image and the fault (see
// damaged()), the boot sector having been found to describe one format
// (fat12_geometry.h): a FAT without that format's media byte, FAT copies
// that differ in a cluster an entry reaches, a FAT entry outside the disk,
// a cluster chain that loops, runs into a free or bad cluster or is shared
// by two entries, a size beyond its chain, a directory without a cluster,
// directories nested too deep, two entries of one name in a directory, a
// name or label with bytes DOS does not allow.
//
// Repaired in the image (and marked, so that the volume's next write
// stores it): clusters no entry reaches are freed in both FATs (a bad
// cluster stays bad), and the boot sector's label field takes the text of
// the root's label entry, which DOS reads. A writer killed between its two
// FAT writes, before its directory write, or between the two sectors of a
// label leaves exactly such an image.

#include "platform/dos/fat12/fat12_volume.h"

namespace dos::fat12 {

void checkAndRepair(Fat12Volume& volume);

}  // namespace dos::fat12

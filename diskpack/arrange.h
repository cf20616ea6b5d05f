#pragma once
// "Arrange for fewest disks": a new order of the project list whose packing
// (diskHolds, rows in list order) needs as few disks as can be found.
//
// The computation works from the rows' measured blocks only and changes
// nothing; the caller reorders its columns by the order returned and packs
// them again. It groups the measured rows into disks, each group within one
// disk's blocks and root entries, and lays the groups one after another:
// the packing then needs no more disks than there are groups (a row may
// still go onto an earlier disk that has room for it). Within a group the
// rows keep their order in the list, except that the installer row comes
// first; the installer's group is disk 1, the other groups follow in the
// order of their first rows in the list. Unmeasured rows (on no disk) keep
// their order behind all measured rows.
//
// The groups are found from the multiset of blocks alone, so the number of
// disks found is the same for every order of the same rows. When the list as
// it stands already has the installer row on disk 1 (or there is none) and
// needs no more disks than that, the order returned is the list's own (the
// identity): arranging an arranged list leaves it as it is. Nor is the order
// returned ever worse than the list with its installer row moved to the top.

#include <cstdint>
#include <optional>
#include <vector>

namespace diskpack {

// blocks[i]: row i's measured blocks (size div 512 + 1), nullopt when its file
// could not be measured. installerRow: the row of the installer, or -1 (a
// value outside the rows counts as -1; an unmeasured installer row is an
// ordinary unmeasured row). capacity: blocks per disk; maxFilesPerDisk: the
// files a disk's root directory takes (kFloppyRootFiles on a floppy).
// Returns the new list order: order[k] is the old index of the row that goes
// k-th, a permutation of 0..n-1.
std::vector<int> arrangeForFewestDisks(const std::vector<std::optional<std::int32_t>>& blocks,
                                       int installerRow, std::int32_t capacity, int maxFilesPerDisk);

// The disks the packing needs for the rows taken in this order (order[k]: the
// row that goes k-th); unmeasured rows take none.
std::int32_t packedDiskCount(const std::vector<std::optional<std::int32_t>>& blocks,
                             const std::vector<int>& order, std::int32_t capacity,
                             int maxFilesPerDisk);

// A bound on the disks an order of the measured rows needs:
// max(ceil(total blocks / capacity), ceil(measured rows / maxFilesPerDisk)),
// the installer row counted as any other. No order needs fewer, unless a
// file is larger than a disk (it takes one disk, whatever its blocks); the
// arrangement often reaches it.
std::int32_t fewestDisksBound(const std::vector<std::optional<std::int32_t>>& blocks,
                              int installerRow, std::int32_t capacity, int maxFilesPerDisk);

}  // namespace diskpack

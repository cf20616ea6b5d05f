#pragma once
// "Arrange for fewest disks" applied to a project list: every row's file is
// measured once, the rows are put in the order the arrangement gives
// (diskpack/arrange.h), and the list is then packed from those measurements
// without measuring again, so that what is shown is the packing of exactly
// the order that was found.

#include <cstdint>
#include <vector>

#include "diskpack/allocation.h"
#include "diskset/set_layout.h"
#include "platform/dos/machine.h"
#include "platform/ui/strings.h"

namespace diskpack {

struct ArrangedList {
  std::vector<int> order;             // row k of the new list is row order[k] of the old
  std::vector<Measurement> measured;  // the rows' measurements, in the new order
  bool changed = false;               // the order is not the list's own
};

// Measures the rows of `paths` and finds their new order for disks of the
// format, each row counted with the blocks it is booked with there; the
// list itself is not changed.
ArrangedList arrangeList(dos::Machine& machine, const ui::TStrings& paths, const diskset::DiskFormat& format);

// Puts a column's rows in the order found: row k becomes the old row
// order[k]. A column shorter than the order (a blank cell made by a re-pack
// is still to come) gets blank cells for the rows it lacks.
void reorderColumn(ui::TStrings& column, const std::vector<int>& order);

// Where a row of the old list stands in the new one; -1 stays -1.
int newIndexOf(const std::vector<int>& order, int oldRow);

}  // namespace diskpack

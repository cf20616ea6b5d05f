/*
 * Turns measured files into block counts for the chosen format, has arrangeForFewestDisks order
 * them, and carries the result over to measurements, columns and row indexes. All columns of a
 * list must go through the same order, or the cells of a row would come apart.
 */
#include "diskpack/arranged_list.h"

#include <algorithm>
#include <optional>

#include "diskpack/arrange.h"
#include "diskpack/floppy_format.h"
#include "diskset/disk_set.h"

namespace diskpack {

ArrangedList arrangeList(dos::Machine& machine, const ui::TStrings& paths, const diskset::DiskFormat& format) {
  ArrangedList a;
  std::vector<Measurement> measured = measureRows(machine, paths);
  std::vector<std::optional<std::int32_t>> blocks;
  blocks.reserve(measured.size());
  for (const Measurement& m : measured) {
    if (m.blocks) {
      // Here m.blocks only tells whether the file was measured; the count itself comes from the
      // bytes, since it depends on the format.
      blocks.push_back(diskBlocksOf(format, m.bytes));
    } else {
      blocks.push_back(std::nullopt);
    }
  }
  a.order = arrangeForFewestDisks(blocks, diskset::findInstallerRow(paths.items()), capacityOf(format),
                                  format.rootFiles());
  a.measured.reserve(measured.size());
  for (std::size_t k = 0; k < a.order.size(); ++k) {
    // Moving is possible because the order is a permutation: each measurement is taken exactly
    // once.
    a.measured.push_back(std::move(measured[static_cast<std::size_t>(a.order[k])]));
    if (a.order[k] != static_cast<int>(k)) a.changed = true;
  }
  return a;
}

void reorderColumn(ui::TStrings& column, const std::vector<int>& order) {
  // The old cells are collected first, since the column is overwritten at the end.
  std::vector<std::string> rows;
  rows.reserve(order.size());
  for (int old : order) rows.push_back(old < column.Count() ? column[old] : std::string());
  ui::TStrings reordered;
  for (std::string& row : rows) reordered.Add(row);
  column.Assign(reordered);
}

// With order 3, 1, 0, 2, old row 0 is found at index 2. A row the order lacks also gives -1.
int newIndexOf(const std::vector<int>& order, int oldRow) {
  if (oldRow < 0) return -1;
  auto at = std::find(order.begin(), order.end(), oldRow);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

}  // namespace diskpack

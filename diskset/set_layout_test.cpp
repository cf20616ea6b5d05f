#include "diskset/set_layout.h"

#include <gtest/gtest.h>

namespace diskset {
namespace {

TEST(SetLayout, ARowIsOnTheDiskItsCellNamesInPlainDecimalWithinTheSet) {
  struct Case {
    const char* cell;
    std::int32_t disk;
  } cases[] = {{"1", 1}, {"3", 3}, {"4", 0}, {"0", 0}, {"-1", 0}, {"01", 0}, {"+2", 0}, {" 2", 0}, {"", 0}, {"x", 0}};
  std::vector<std::string> cells;
  for (const Case& c : cases) cells.push_back(c.cell);
  const SetLayout layout(cells, {}, "LABEL", 3);
  for (std::size_t row = 0; row < cells.size(); ++row) EXPECT_EQ(layout.diskOf(row), cases[row].disk) << cells[row];
  EXPECT_EQ(layout.diskOf(cells.size()), 0) << "a row past the list";
}

TEST(SetLayout, RowsOfADiskInListOrderAndLabelsByDisk) {
  const SetLayout layout({"2", "1", "2", "", "1"}, {}, "61440003", 3);
  EXPECT_EQ(layout.rowsOf(1), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(layout.rowsOf(2), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(layout.rowsOf(3).empty()) << "a disk without rows is still a disk of the set";
  EXPECT_TRUE(layout.rowsOf(0).empty());
  EXPECT_TRUE(layout.rowsOf(4).empty());
  EXPECT_EQ(layout.label(1), "61440003");
  EXPECT_EQ(layout.label(2), "2");
  EXPECT_EQ(layout.label(3), "3");
}

TEST(SetLayout, OnlyAFlagOfExactlyYMakesTheFileReadOnly) {
  const SetLayout layout({"1", "1", "1", "1", "1"}, {"Y", "N", "y", "Y ", ""}, "L", 1);
  const bool expected[] = {true, false, false, false, false};
  for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(layout.readOnly(row), expected[row]) << row;
  EXPECT_FALSE(layout.readOnly(5)) << "a row without a flag cell";
}

TEST(DiskFormat, TheFloppyHoldsItsClustersAndItsRootBesideTheLabel) {
  const DiskFormat& f = kFloppy144;
  EXPECT_EQ(f.rootFiles(), 223);
  EXPECT_EQ(f.dataBytes(), 2847 * 512);
  struct Case {
    std::int64_t bytes, clusters;
  } cases[] = {{0, 0}, {1, 1}, {512, 1}, {513, 2}, {2847 * 512, 2847}, {2847 * 512 + 1, 2848}};
  for (const auto& c : cases) EXPECT_EQ(f.clustersOf(c.bytes), c.clusters) << c.bytes;
}

}  // namespace
}  // namespace diskset

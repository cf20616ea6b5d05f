/*
 * Tests the arrangement and the two counts it is judged by. packedDiskCount is first checked
 * against the program's own allocationStep and fewestDisksBound against hand-worked lists, because
 * the later tests measure every arrangement with them. Small lists with only one best grouping
 * then pin down exact orders. Made-up projects, shuffled and partly unmeasured, check the general
 * promises: a permutation, the installer on disk 1, no loss against the plain list, the same count
 * for any row order, and no change on a second run.
 */
#include "diskpack/arrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "bench/arrange/project_shapes.h"
#include "diskpack/allocation.h"
#include "diskpack/floppy_format.h"

namespace diskpack {
namespace {

using Blocks = std::vector<std::optional<std::int32_t>>;
// The literals in the cases are worked out for these values: 2847 blocks and 223 files to a disk.
// With another capacity, pairs such as 2000 + 847 would no longer fill a disk exactly.
constexpr std::int32_t kCap = kDefaultCapacity;
constexpr int kRoot = kFloppyRootFiles;
constexpr auto kNone = std::nullopt;

std::vector<int> identity(std::size_t n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  return order;
}

// The rows taken in this order: row k of the result is row order[k].
template <typename T>
std::vector<T> reordered(const std::vector<T>& rows, const std::vector<int>& order) {
  std::vector<T> out;
  for (int r : order) out.push_back(rows[static_cast<std::size_t>(r)]);
  return out;
}

// The disk (1, 2, ...) a measured row goes on in this order: the disks of
// the rows up to it.
int diskOf(const Blocks& blocks, const std::vector<int>& order, int row) {
  const auto end = std::find(order.begin(), order.end(), row) + 1;
  return packedDiskCount(blocks, std::vector<int>(order.begin(), end), kCap, kRoot);
}

// Every row comes out measured, and the rows keep the order of makeProject, so the installer is
// row 0.
Blocks projectBlocks(const vela::bench::ProjectShape& shape, std::uint64_t seed) {
  Blocks b;
  for (const auto& f : vela::bench::makeProject(shape, seed)) b.push_back(vela::bench::projectFileBlocks(f.bytes));
  return b;
}

// --- the disk count of an order, and the bound ---

TEST(PackedDiskCount, CountsTheDisksAllocationStepBooks) {
  // A fixed seed and plain remainders instead of a distribution give the same lists with every
  // standard library, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    Blocks blocks;
    const int rows = static_cast<int>(random() % 600);
    // Small files, so that the root entries run out now and then, some
    // large ones, some over a disk, some unmeasured.
    for (int r = 0; r < rows; ++r) {
      // Out of 20 kinds, one is unmeasured, one fills a disk or exceeds it (kCap to kCap + 2999),
      // three are anything up to a full disk, and fifteen take 1 to 4 blocks.
      const unsigned kind = random() % 20;
      if (kind == 0) {
        blocks.push_back(kNone);
      } else if (kind == 1) {
        blocks.push_back(static_cast<std::int32_t>(kCap + random() % 3000));
      } else if (kind < 5) {
        blocks.push_back(static_cast<std::int32_t>(1 + random() % kCap));
      } else {
        blocks.push_back(static_cast<std::int32_t>(1 + random() % 4));
      }
    }
    // The allocation state lives outside the loop, as each step builds on the disks booked before
    // it. The last step's result is the count; it stays 0 when the round has no measured row,
    // which matches an empty packing.
    std::int32_t total = 0;
    ui::TStrings used, free;
    std::vector<int> files;
    std::int32_t disks = 0;
    for (const auto& b : blocks)
      if (b) disks = allocationStep({total, kCap, used, free, files}, *b);
    EXPECT_EQ(packedDiskCount(blocks, identity(blocks.size()), kCap, kRoot), disks) << "round " << round;
  }
}

TEST(PackedDiskCount, TakesTheRowsInTheOrderGiven) {
  const Blocks blocks{2000, 1000, 1800, 40, kNone, 10};
  // 2000 fills disk 1 too far for 1000, which opens disk 2; 1800 and 40 bring that to 2840. The
  // final 10 would make 2850, so it opens disk 3, although disk 1 still has 847 blocks free.
  EXPECT_EQ(packedDiskCount(blocks, {0, 1, 2, 3, 4, 5}, kCap, kRoot), 3);
  // With 40 moved up to disk 1, disk 2 holds 1000 + 1800 + 10 = 2810 and no third disk is needed.
  EXPECT_EQ(packedDiskCount(blocks, {0, 3, 1, 2, 4, 5}, kCap, kRoot), 2);
  EXPECT_EQ(packedDiskCount(blocks, {4}, kCap, kRoot), 0);
  // Here the root entries decide: two files fill the root, so the third file opens a disk with
  // almost all blocks free.
  EXPECT_EQ(packedDiskCount({1, 1, 1}, {0, 1, 2}, kCap, 2), 2);
}

TEST(FewestDisksBound, IsTheLargerOfTheBlocksAndTheRootEntriesNeeded) {
  struct Case {
    const char* what;
    Blocks blocks;
    int installerRow;
    int maxFiles;
    std::int32_t bound;
  };
  // Both quotients round up: 2848 blocks over 2847 give 2, and 25 files over 10 entries give 3.
  // The last case shows that the bound looks at blocks alone: 5694 blocks count as 2, while the
  // packing books an oversized file on one disk.
  for (const Case& c : std::vector<Case>{
           {"no rows", {}, -1, kRoot, 0},
           {"unmeasured rows only", {kNone, kNone}, -1, kRoot, 0},
           {"one full disk", {2000, 847}, -1, kRoot, 1},
           {"one block over", {2000, 848}, -1, kRoot, 2},
           {"the installer row counts", {2847, 1}, 1, kRoot, 2},
           {"unmeasured rows take nothing", {2847, kNone}, -1, kRoot, 1},
           {"224 files", Blocks(224, 1), -1, kRoot, 2},
           {"a smaller root", Blocks(25, 1), -1, 10, 3},
           {"a file of two disks", {2 * 2847}, -1, kRoot, 2},
       }) {
    EXPECT_EQ(fewestDisksBound(c.blocks, c.installerRow, kCap, c.maxFiles), c.bound) << c.what;
  }
}

// --- the arrangement ---

// Lists whose fewest disks come from one grouping only, so the order is
// known: each group's rows in list order, the installer's group first with
// the installer on top, then the groups by their first rows, then the
// unmeasured rows.
TEST(ArrangeForFewestDisks, LaysEachDisksRowsTogetherInListOrder) {
  struct Case {
    const char* what;
    Blocks blocks;
    int installerRow;
    std::int32_t capacity;
    std::vector<int> order;
  };
  // In the first case 7 + 3 and 5 + 5 are the only way to fill two disks of 10, so rows 0 and 2
  // come first, then 1 and 3. With row 3 as the installer, its group leads and it goes above row
  // 1, giving 3, 1, 0, 2. A new case needs a grouping that is just as unique, or the expected
  // order would depend on how the search breaks ties.
  for (const Case& c : std::vector<Case>{
           {"the two that fill a disk are laid together", {7, 5, 3, 5}, -1, 10, {0, 2, 1, 3}},
           {"the installer tops its disk, which comes first", {7, 5, 3, 5}, 3, 10, {3, 1, 0, 2}},
           {"unmeasured rows go behind in their order", {kNone, 7, 5, kNone, 3, 5}, -1, 10, {1, 4, 2, 5, 0, 3}},
           {"unmeasured rows behind the installer's disk too", {kNone, 7, 5, kNone, 3, 5}, 5, 10,
            {5, 2, 1, 4, 0, 3}},
           {"a file larger than a disk has one of its own", {3, 25, 7, 2, 8}, -1, 10, {0, 2, 1, 3, 4}},
           {"an installer larger than a disk has disk 1 alone", {3, 4, 12, 7, 6}, 2, 10, {2, 0, 3, 1, 4}},
           {"three full disks of 1.44M", {1500, 2000, 1000, 847, 1347, 1847}, -1, kCap, {0, 4, 1, 3, 2, 5}},
       }) {
    SCOPED_TRACE(c.what);
    const std::vector<int> order = arrangeForFewestDisks(c.blocks, c.installerRow, c.capacity, kRoot);
    EXPECT_EQ(order, c.order);
    // Each list must start out worse than its arrangement, otherwise the order returned would be
    // the identity. The first one packs as 7, 5 + 3, 5 on three disks and comes down to two.
    EXPECT_LT(packedDiskCount(c.blocks, order, c.capacity, kRoot),
              packedDiskCount(c.blocks, identity(c.blocks.size()), c.capacity, kRoot));
  }
}

TEST(ArrangeForFewestDisks, LeavesAListThatNeedsNoMoreDisksAsItIs) {
  struct Case {
    const char* what;
    Blocks blocks;
    int installerRow;
  };
  // The oversized rows matter here because the block bound cannot be reached: 3, 7, 25, 2, 8 total
  // 45 blocks, a bound of 5, yet they pack on 3 disks of 10. The list has to be recognised as good
  // by its real disk count.
  for (const Case& c : std::vector<Case>{
           {"no rows", {}, -1},
           {"unmeasured rows only", {kNone, kNone, kNone}, -1},
           {"at the bound, the installer on disk 1 but not on top", {5, 5, 4, 6}, 1},
           {"at the bound, unmeasured rows among the others", {5, kNone, 5, 4, kNone, 6}, 2},
           {"a lone file larger than a disk", {30}, 0},
           {"a file larger than a disk where it is", {3, 7, 25, 2, 8}, -1},
       }) {
    EXPECT_EQ(arrangeForFewestDisks(c.blocks, c.installerRow, 10, kRoot), identity(c.blocks.size())) << c.what;
  }
  // A list at the bound whose installer is on disk 2 is not left as it is.
  const std::vector<int> order = arrangeForFewestDisks({5, 5, 4, 6}, 3, 10, kRoot);
  // Disks 5 + 5 and 4 + 6 are already the fewest, but the installer is the 6 on disk 2. Its group
  // has to move to the front, at no cost in disks.
  EXPECT_EQ(order.front(), 3);
  EXPECT_EQ(packedDiskCount({5, 5, 4, 6}, order, 10, kRoot), 2);
}

TEST(ArrangeForFewestDisks, RootEntriesBoundTheDisks) {
  // 500 one-block files, then the installer: by root entries 3 disks (223
  // files each) are the fewest, and the installer goes onto the first.
  Blocks blocks(500, 1);
  blocks.push_back(510);
  // These two checks establish the starting point: 1010 blocks would fit on one disk, but 501
  // files need three roots, and in list order the installer lands behind 446 files on disk 3.
  ASSERT_EQ(fewestDisksBound(blocks, 500, kCap, kRoot), 3);
  ASSERT_EQ(diskOf(blocks, identity(blocks.size()), 500), 3);
  const std::vector<int> order = arrangeForFewestDisks(blocks, 500, kCap, kRoot);
  EXPECT_EQ(order.front(), 500);
  EXPECT_EQ(packedDiskCount(blocks, order, kCap, kRoot), 3);

  // A root of 10 entries: 25 files take 3 disks, not 1.
  const Blocks small(25, 1);
  EXPECT_EQ(packedDiskCount(small, arrangeForFewestDisks(small, 24, 100, 10), 100, 10), 3);
}

TEST(ArrangeForFewestDisks, ReachesTheBoundWhereTheSmallestFilesWouldCrowdTheLastDisks) {
  // 5,000 files of about 5 KB: largest first, the last disks would get
  // only the smallest files and run out of root entries before blocks.
  const auto& shape = vela::bench::kProjectShapes[3];
  for (std::uint64_t seed = 0; seed < 5; ++seed) {
    const Blocks blocks = projectBlocks(shape, seed);
    const std::vector<int> order = arrangeForFewestDisks(blocks, 0, kCap, kRoot);
    EXPECT_EQ(packedDiskCount(blocks, order, kCap, kRoot), fewestDisksBound(blocks, 0, kCap, kRoot))
        << "seed " << seed;
  }
}

// Made-up projects of every shape, as made (installer first) and with their
// rows shuffled, some unmeasured.
struct Project {
  std::string what;
  Blocks blocks;
  int installerRow;
};

// Each shape and seed adds three projects in a row: as made, shuffled, and shuffled with gaps. The
// test that compares row orders steps through the list by threes and relies on this.
std::vector<Project> madeUpProjects() {
  std::vector<Project> projects;
  std::mt19937_64 random(11);
  for (const auto& shape : vela::bench::kProjectShapes) {
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
      Blocks blocks = projectBlocks(shape, seed);
      const std::string name = std::string(shape.name) + " seed " + std::to_string(seed);
      projects.push_back({name, blocks, 0});
      std::vector<int> order = identity(blocks.size());
      std::shuffle(order.begin(), order.end(), random);
      Blocks shuffled = reordered(blocks, order);
      // Row k of the shuffled list is old row order[k], so the installer, old row 0, now stands
      // where the order holds 0.
      const int installerRow =
          static_cast<int>(std::find(order.begin(), order.end(), 0) - order.begin());
      projects.push_back({name + " shuffled", shuffled, installerRow});
      // Every seventh row loses its measurement, but never the installer, because the tests ask
      // for its disk and expect it on top.
      for (std::size_t r = 0; r < shuffled.size(); r += 7)
        if (static_cast<int>(r) != installerRow) shuffled[r] = kNone;
      projects.push_back({name + " shuffled, some unmeasured", shuffled, installerRow});
    }
  }
  return projects;
}

TEST(ArrangeForFewestDisks, PutsTheInstallerOnDisk1AndTheUnmeasuredRowsBehind) {
  for (const Project& p : madeUpProjects()) {
    SCOPED_TRACE(p.what);
    const std::vector<int> order = arrangeForFewestDisks(p.blocks, p.installerRow, kCap, kRoot);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // This has to stop the test on failure, as the values of the order are used as row indexes
    // below.
    ASSERT_EQ(sorted, identity(p.blocks.size()));
    EXPECT_EQ(diskOf(p.blocks, order, p.installerRow), 1);
    // A list kept as it is may have its installer lower down on disk 1 and unmeasured rows between
    // the others, so the stricter checks apply only to a new order.
    if (order == identity(p.blocks.size())) continue;
    EXPECT_EQ(order.front(), p.installerRow);
    const auto firstUnmeasured = std::find_if(order.begin(), order.end(), [&](int r) {
      return !p.blocks[static_cast<std::size_t>(r)];
    });
    std::vector<int> unmeasured(firstUnmeasured, order.end());
    // Everything from the first unmeasured row on must be unmeasured too; a measured row left
    // behind would show up here.
    EXPECT_TRUE(std::all_of(unmeasured.begin(), unmeasured.end(),
                            [&](int r) { return !p.blocks[static_cast<std::size_t>(r)]; }));
    EXPECT_TRUE(std::is_sorted(unmeasured.begin(), unmeasured.end()));
  }
}

TEST(ArrangeForFewestDisks, NeverNeedsMoreDisksThanTheListWithItsInstallerOnTop) {
  for (const Project& p : madeUpProjects()) {
    std::vector<int> asListed = identity(p.blocks.size());
    // The rotation lifts the installer to the top and moves the rows above it down by one, keeping
    // their order: with installer row 2, 0 1 2 3 becomes 2 0 1 3. It needs an installer row of 0
    // or more, which all made-up projects have.
    std::rotate(asListed.begin(), asListed.begin() + p.installerRow, asListed.begin() + p.installerRow + 1);
    const std::vector<int> order = arrangeForFewestDisks(p.blocks, p.installerRow, kCap, kRoot);
    EXPECT_LE(packedDiskCount(p.blocks, order, kCap, kRoot), packedDiskCount(p.blocks, asListed, kCap, kRoot))
        << p.what;
  }
}

TEST(ArrangeForFewestDisks, FindsTheSameNumberOfDisksInAnyOrderOfTheRows) {
  const auto projects = madeUpProjects();
  // The third project of each group is left out: its unmeasured rows give it a different set of
  // blocks, so its count may differ.
  for (std::size_t i = 0; i + 2 < projects.size(); i += 3) {
    const Project& made = projects[i];
    const Project& shuffled = projects[i + 1];
    EXPECT_EQ(packedDiskCount(made.blocks, arrangeForFewestDisks(made.blocks, 0, kCap, kRoot), kCap, kRoot),
              packedDiskCount(shuffled.blocks,
                              arrangeForFewestDisks(shuffled.blocks, shuffled.installerRow, kCap, kRoot),
                              kCap, kRoot))
        << made.what;
  }
}

TEST(ArrangeForFewestDisks, ArrangingAnArrangedListLeavesItAsItIs) {
  std::vector<Project> projects = madeUpProjects();
  projects.push_back({"rows larger than a disk", {3, 25, 7, 2, 8, 40, 9}, -1});
  projects.push_back({"no installer", {1200, 900, 2000, 800, 1000, 60, 1500}, -1});
  for (const Project& p : projects) {
    SCOPED_TRACE(p.what);
    const std::vector<int> order = arrangeForFewestDisks(p.blocks, p.installerRow, kCap, kRoot);
    const Blocks arranged = reordered(p.blocks, order);
    // The installer moves with its row, so the second run must be given its new place; the old
    // index would name some other file.
    const int installerRow = p.installerRow < 0 ? -1
        : static_cast<int>(std::find(order.begin(), order.end(), p.installerRow) - order.begin());
    EXPECT_EQ(arrangeForFewestDisks(arranged, installerRow, kCap, kRoot), identity(p.blocks.size()));
  }
}

}  // namespace
}  // namespace diskpack

#include "diskpack/allocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"

namespace diskpack {
namespace {

TEST(MeasureFile, CountsSizeDiv512PlusOneBlocks) {
  dos::TempFolder tmp;
  dos::Machine machine;
  machine.mount('C', std::make_shared<dos::HostDrive>(tmp.path(), ""));
  for (auto [bytes, blocks] : std::vector<std::pair<int, int>>{
           {0, 1}, {511, 1}, {512, 2}, {2847 * 512 - 1, 2847}, {2847 * 512, 2848}}) {
    {
      std::ofstream out(tmp / "F.DAT", std::ios::binary | std::ios::trunc);
      out << std::string(static_cast<std::size_t>(bytes), 'x');
    }
    Measurement m = measureFile(machine, "C:\\F.DAT");
    EXPECT_TRUE(m.opened);
    ASSERT_TRUE(m.blocks) << bytes;
    EXPECT_EQ(*m.blocks, blocks) << bytes;
  }
  Measurement missing = measureFile(machine, "C:\\NONE.DAT");
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(missing.blocks);
  try {
    std::rethrow_exception(missing.error);
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
}

// Each case books rows of these blocks one after another and ends with
// these per-disk rows; every row's disk number is given too.
struct StepCase {
  const char* what;
  std::vector<std::int32_t> blocks;
  std::vector<std::int32_t> disks;
  std::vector<std::string> used, free;
  std::vector<int> files;
};

TEST(AllocationStep, BooksARowOnTheLastDiskOnlyWhenThatDiskHoldsIt) {
  std::vector<std::int32_t> many(450, 1);
  std::vector<std::int32_t> manyDisks;
  for (int i = 0; i < 450; ++i) manyDisks.push_back(i / 223 + 1);
  for (const StepCase& c : std::vector<StepCase>{
           {"a row that fills the disk", {2000, 847, 1}, {1, 1, 2}, {"2847", "1"}, {"0", "2846"}, {2, 1}},
           {"a row that would run over begins a disk", {2000, 1000, 1800, 40, 10}, {1, 2, 2, 2, 3},
            {"2000", "2840", "10"}, {"847", "7", "2837"}, {1, 3, 1}},
           {"a file larger than a disk has one of its own", {100, 6000, 10}, {1, 2, 3}, {"100", "6000", "10"},
            {"2747", "-3153", "2837"}, {1, 1, 1}},
           {"a file of a whole floppy and one block", {2848}, {1}, {"2848"}, {"-1"}, {1}},
           {"223 files fill the root", many, manyDisks, {"223", "223", "4"}, {"2624", "2624", "2843"},
            {223, 223, 4}},
       }) {
    SCOPED_TRACE(c.what);
    std::int32_t total = 0;
    ui::TStrings used, free;
    std::vector<int> files;
    std::vector<std::int32_t> disks;
    for (std::int32_t b : c.blocks) disks.push_back(allocationStep({total, 2847, used, free, files}, b));
    EXPECT_EQ(disks, c.disks);
    EXPECT_EQ(used.items(), c.used);
    EXPECT_EQ(free.items(), c.free);
    EXPECT_EQ(files, c.files);
  }
}

TEST(AllocationStep, TotalsWrapInSigned32BitArithmetic) {
  std::int32_t total = 2147483000;
  ui::TStrings used, free;
  std::vector<int> files{1};
  used.Add("5");
  free.Add("2842");
  EXPECT_EQ(allocationStep({total, 2847, used, free, files}, 1000), 1);
  EXPECT_EQ(total, -2147483296);
  EXPECT_EQ(used.items(), std::vector<std::string>{"1005"});
  EXPECT_EQ(free.items(), std::vector<std::string>{"1842"});
}

}  // namespace
}  // namespace diskpack

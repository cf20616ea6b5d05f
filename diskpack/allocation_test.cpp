#include "diskpack/allocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/host_drive.h"
#include "platform/dos/temp_folder.h"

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

TEST(AllocationStep, CountsDisksInSigned32BitArithmetic) {
  EXPECT_EQ(diskCount(1, 2847), 1);
  EXPECT_EQ(diskCount(2847, 2847), 1);
  EXPECT_EQ(diskCount(2848, 2847), 2);
  // A wrapped total truncates toward zero, as the builder's division does.
  EXPECT_EQ(diskCount(-5000, 2847), 0);
  // Past 2^31 - 1 blocks the total wraps, and the step books on the last
  // per-disk row since the disk count no longer grows.
  std::int32_t total = 2147483000;
  ui::TStrings used, free;
  used.Add("5");
  free.Add("2842");
  std::int32_t d = allocationStep({total, 2847, used, free}, 1000);
  EXPECT_EQ(total, -2147483296);
  EXPECT_EQ(d, diskCount(-2147483296, 2847));
  EXPECT_EQ(used.items(), std::vector<std::string>{"1005"});
  EXPECT_EQ(free.items(), std::vector<std::string>{"1842"});
}

}  // namespace
}  // namespace diskpack

#include "install/progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "diskset/disk_set.h"

#include "install/progman_commands.h"
#include "platform/dos/dos_error.h"

namespace install {
namespace {

TEST(ProgressTest, WorkedFiguresOfTheGauge) {
  struct Case {
    std::int16_t completed;
    std::uint32_t size;
    std::int32_t byteTotal;
    std::int32_t during;
    std::int16_t after;
  };
  const Case cases[] = {
      {0, 1000, 614400, 0, 0},       // R = 1,024
      {0, 100000, 614400, 8, 16},    // R = 100,352
      {0, 0, 1536, 16, 33},          // an empty file takes 512
      {33, 511, 1536, 49, 66},
      {66, 512, 1536, 99, 132},      // 512 bytes take two blocks
      {0, 50000000, 60000000, -29, 11},  // products wrap in 32 bits as the run computes them
      {0, 1000, 1, 51200, -28672},      // an unreadable label's byte total of 1: the sum wraps in 16 bits
  };
  for (const auto& c : cases) {
    auto p = fileProgress(c.completed, c.size, c.byteTotal);
    EXPECT_EQ(p.during, c.during) << c.size;
    EXPECT_EQ(p.completed, c.after) << c.size;
  }
  EXPECT_EQ(fileShare(8192), 8704);
  EXPECT_THROW(fileProgress(0, 10, 0), dos::EDivByZero);
}

// Every gauge value of a set of 1 to 99 disks, with the 11-character label
// that the builder writes for it, comes out of the 32-bit arithmetic as
// the exact arithmetic gives it: nothing wraps. The largest product is that
// of the largest file a floppy holds (2847 clusters, R = 2848 blocks); the
// byte total of a set is at least the sum of its files' R, and at most 9
// digits (99 disks of 2847 clusters and 223 files).
TEST(ProgressTest, NoGaugeComputationOfASetOfUpTo99DisksLeaves32Bits) {
  const std::int64_t kLargestFile = 2847 * 512;
  const std::int64_t kLargestShare = (kLargestFile / 512 + 1) * 512;
  EXPECT_LE(kLargestShare * 100, INT32_MAX);
  EXPECT_LE(99LL * (2847 + 223) * 512, 999999999);
  for (int disks = 1; disks <= 99; ++disks) {
    // The set's files: the largest file on every disk, the last disk's
    // file cut short so that sums do not come out round.
    std::vector<std::int64_t> sizes(static_cast<std::size_t>(disks), kLargestFile);
    sizes.back() = kLargestFile - 12345;
    std::int64_t byteTotal = 0;
    for (std::int64_t s : sizes) byteTotal += (s / 512 + 1) * 512;
    // Read back from the label the builder writes, as the installer reads it.
    const std::string label = std::to_string(byteTotal) + (disks < 10 ? "0" : "") + std::to_string(disks);
    ASSERT_LE(label.size(), 11u);
    const std::string reported = label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
    const diskset::FirstDiskInfo info = diskset::readFirstDiskLabel(reported);
    ASSERT_EQ(info.byteTotal, byteTotal) << label;
    ASSERT_EQ(info.diskCount, disks) << label;
    std::int16_t completed = 0;
    std::int64_t exact = 0;
    for (std::int64_t s : sizes) {
      const std::int64_t r = (s / 512 + 1) * 512;
      const FileProgress p = fileProgress(completed, static_cast<std::uint32_t>(s), info.byteTotal);
      EXPECT_EQ(p.during, exact + (r / 2) * 100 / byteTotal) << disks;
      exact += r * 100 / byteTotal;
      EXPECT_EQ(p.completed, exact) << disks;
      EXPECT_LE(exact, 100);
      completed = p.completed;
    }
  }
}

TEST(ProgmanCommandsTest, CommandsCarryTheirExactTextAndNul) {
  EXPECT_EQ(createGroupCommand("Vela"), std::string("[CreateGroup(Vela)]\0", 20));
  EXPECT_EQ(showGroupCommand("Vela"), std::string("[ShowGroup(Vela, 1)]\0", 21));
  EXPECT_EQ(addItemCommand("C:\\VELA", "VIEWER.EXE"), std::string("[AddItem(C:\\VELA\\VIEWER.EXE)]\0", 30));
  EXPECT_EQ(addItemCommand("C:\\", "A.EXE"), std::string("[AddItem(C:\\\\A.EXE)]\0", 21));
}

TEST(ProgmanCommandsTest, NamesThatWouldChangeTheCommandsAreRefused) {
  const std::string fine[] = {"Vela", "My Tools 2", "Vela & Co.", std::string(83, 'g')};
  for (const auto& g : fine) EXPECT_FALSE(commandProblem(g, "C:\\VELA")) << g;
  EXPECT_FALSE(commandProblem("Vela", "C:\\" + std::string(72, 'D')));
  const std::string badGroups[] = {"Vela)][DeleteGroup(Main", "A]", "[B", "C(", "D,E", "\"F\"",
                                   "G\r\nH", std::string(84, 'g')};
  for (const auto& g : badGroups) {
    auto problem = commandProblem(g, "C:\\VELA");
    ASSERT_TRUE(problem) << g;
    EXPECT_NE(problem->find("group name"), std::string::npos);
  }
  const std::string badDestinations[] = {"C:\\A)][DeleteGroup(Main)]", "C:\\A,B", "C:\\" + std::string(73, 'D')};
  for (const auto& d : badDestinations) {
    auto problem = commandProblem("Vela", d);
    ASSERT_TRUE(problem) << d;
    EXPECT_NE(problem->find("destination"), std::string::npos);
  }
}

}  // namespace
}  // namespace install

#include "diskpack/allocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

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

// --- the packing for each floppy format ---

// What DOS's FORMAT gives each format, in the table's order: data blocks,
// cluster bytes, root entries beside the label; and the largest last file
// that still fills a disk whose other file leaves it `capacity - 2` blocks
// booked: a whole cluster where clusters are 1,024 bytes, a block less one
// byte where the block rule counts (it gives an exact 512 one block more).
struct FormatCase {
  int index;
  const char* name;
  std::int32_t capacity;
  std::int32_t clusterBytes;
  int rootFiles;
  std::int64_t lastFitting;
};
const std::vector<FormatCase> kFormatCases{{0, "360K", 708, 1024, 111, 1024},
                                           {1, "1.2M", 2371, 512, 223, 511},
                                           {2, "720K", 1426, 1024, 111, 1024},
                                           {3, "1.44M", 2847, 512, 223, 511},
                                           {4, "2.88M", 5726, 1024, 239, 1024}};

// The columns of one packing of files of these sizes, measured as the
// re-pack measures them.
struct Packed {
  ui::TStrings paths, sizes, disks, used, free;
  std::int32_t total = 0, last = 0;
  std::string diskCount;
  std::vector<int> files;
  Packed(const diskset::DiskFormat& format, const std::vector<std::int64_t>& bytes) {
    std::vector<Measurement> measured;
    for (std::int64_t b : bytes) {
      paths.Add("C:\\F" + std::to_string(paths.Count()) + ".DAT");
      Measurement m;
      m.opened = true;
      m.bytes = b;
      m.blocks = static_cast<std::int32_t>(b / 512 + 1);
      measured.push_back(m);
    }
    packMeasured(format, ProjectColumns{paths, sizes, disks, used, free, total, last, diskCount, files}, measured);
  }
};

TEST(PackingPerFormat, ADiskHoldsItsDataBlocksAndRootEntriesAndNoMore) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    const diskset::DiskFormat& format = floppyFormat(c.index);
    ASSERT_STREQ(format.name, c.name);
    EXPECT_EQ(capacityOf(format), c.capacity);
    const std::int64_t first = std::int64_t{c.capacity - 2} * 512;
    {
      SCOPED_TRACE("a disk exactly full");
      Packed p(format, {first, c.lastFitting});
      EXPECT_EQ(p.disks.items(), (std::vector<std::string>{"1", "1"}));
      EXPECT_EQ(p.used.items(), std::vector<std::string>{std::to_string(c.capacity)});
      EXPECT_EQ(p.free.items(), std::vector<std::string>{"0"});
      // The size column and the total keep the block rule.
      EXPECT_EQ(p.sizes.items(), (std::vector<std::string>{std::to_string(c.capacity - 1),
                                                           std::to_string(c.lastFitting / 512 + 1)}));
      EXPECT_EQ(p.total, c.capacity - 1 + c.lastFitting / 512 + 1);
    }
    {
      SCOPED_TRACE("the last file one byte over");
      Packed p(format, {first, c.lastFitting + 1});
      EXPECT_EQ(p.disks.items(), (std::vector<std::string>{"1", "2"}));
      ASSERT_EQ(p.free.Count(), 2);
      for (int k = 0; k < 2; ++k) {
        EXPECT_GE(std::stoi(p.free[k]), 0);
        EXPECT_EQ(std::stoi(p.used[k]) + std::stoi(p.free[k]), c.capacity);
      }
    }
    {
      SCOPED_TRACE("a root full of empty files, and one more");
      Packed p(format, std::vector<std::int64_t>(static_cast<std::size_t>(c.rootFiles) + 1, 0));
      EXPECT_EQ(p.files, (std::vector<int>{c.rootFiles, 1}));
      EXPECT_EQ(p.disks[c.rootFiles - 1], "1");
      EXPECT_EQ(p.disks[c.rootFiles], "2");
      // An empty file takes a directory entry and no cluster; the block
      // rule books it one block.
      EXPECT_EQ(p.used[0], std::to_string(c.clusterBytes == 512 ? c.rootFiles : 0));
    }
  }
}

// Whatever the files, every disk the packing gives them holds them as they
// will lie on it: its clusters and its root entries, counted as the file
// system counts them. A file larger than a disk alone is the exception.
TEST(PackingPerFormat, EveryDiskAFileFallsOnHoldsItsFiles) {
  std::mt19937 random(24);
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    const diskset::DiskFormat& format = floppyFormat(c.index);
    for (int round = 0; round < 20; ++round) {
      std::vector<std::int64_t> bytes;
      const std::int64_t largest = round % 2 ? 3000 : format.dataBytes() / 3;
      for (int i = 0; i < 300; ++i) bytes.push_back(std::uniform_int_distribution<std::int64_t>(0, largest)(random));
      Packed p(format, bytes);
      std::vector<std::int64_t> clusters(static_cast<std::size_t>(p.used.Count()), 0);
      std::vector<int> entries(clusters.size(), 0);
      int lastDisk = 0;
      for (std::size_t row = 0; row < bytes.size(); ++row) {
        const int disk = std::stoi(p.disks[static_cast<int>(row)]);
        EXPECT_GE(disk, lastDisk);
        lastDisk = disk;
        clusters[static_cast<std::size_t>(disk - 1)] += (bytes[row] + c.clusterBytes - 1) / c.clusterBytes;
        entries[static_cast<std::size_t>(disk - 1)] += 1;
      }
      for (std::size_t k = 0; k < clusters.size(); ++k) {
        EXPECT_LE(clusters[k] * c.clusterBytes, std::int64_t{c.capacity} * 512) << "disk " << k + 1;
        EXPECT_LE(entries[k], c.rootFiles) << "disk " << k + 1;
        EXPECT_GE(std::stoi(p.free[static_cast<int>(k)]), 0) << "disk " << k + 1;
      }
    }
  }
}

TEST(PackingPerFormat, FormatsAreNamedAsTheUserNamesThem) {
  for (const FormatCase& c : kFormatCases) EXPECT_EQ(formatIndexNamed(c.name), c.index) << c.name;
  EXPECT_EQ(formatIndexNamed("720k"), 2);
  for (const char* bad : {"", "1.44", "1440K", "720K "}) EXPECT_EQ(formatIndexNamed(bad), -1) << bad;
  EXPECT_EQ(&floppyFormat(-1), &diskset::kFloppy144);
  EXPECT_EQ(&floppyFormat(5), &diskset::kFloppy144);
}

}  // namespace
}  // namespace diskpack

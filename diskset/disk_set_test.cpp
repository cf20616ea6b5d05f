#include "diskset/disk_set.h"

#include <gtest/gtest.h>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"

namespace diskset {
namespace {

TEST(DiskSet, Blocks) {
  struct Case {
    std::int64_t bytes;
    std::int32_t blocks;
  } cases[] = {{0, 1}, {1, 1}, {511, 1}, {512, 2}, {1023, 2}, {1024, 3}, {2847 * 512 - 1, 2847}, {2847 * 512, 2848}};
  for (const auto& c : cases) EXPECT_EQ(blocksOf(c.bytes), c.blocks) << c.bytes;
}

TEST(DiskSet, InstallerRowIsTheLastExactLowerCaseName) {
  EXPECT_EQ(findInstallerRow({"C:\\SAMPLE\\install.exe", "C:\\X\\install.exe", "C:\\Y\\a.txt"}), 1);
  EXPECT_EQ(findInstallerRow({"C:\\SAMPLE\\INSTALL.EXE", "C:\\SAMPLE\\Install.exe"}), -1);
  EXPECT_EQ(findInstallerRow({"C:install.exe"}), 0);  // the name part follows ":" as well
  EXPECT_EQ(findInstallerRow({"C:\\SAMPLE\\myinstall.exe", "C:\\install.exe.bak"}), -1);
  EXPECT_EQ(findInstallerRow({}), -1);
}

TEST(DiskSet, FirstDiskLabels) {
  struct Case {
    std::int32_t totalBlocks;
    std::optional<std::int32_t> installerBlocks;
    const char* diskCount;
    const char* label;
  } cases[] = {
      {1300, 100, "3", "61440003"},        // three disks, 1,200 blocks besides the installer
      {32100, 100, "12", "1638400012"},    // twelve disks
      {100, 100, "1", "001"},              // only the installer
      {1200, std::nullopt, "3", "61440003"},  // no installer row: every block counts
      {41943 + 1, 1, "15", "2147481615"},  // the largest byte total a 32-bit reading reads back
      {2000000, 0, "99", "10240000009"},   // cut to 11 characters after the count is added
      {4194304 + 1, 1, "9", "-2147483648"},  // 32-bit wrap-around of the byte total, cut to 11
      {100, 100, "10", "010"},
  };
  for (const auto& c : cases) {
    std::int32_t bytes = labelByteTotal(c.totalBlocks, c.installerBlocks);
    EXPECT_EQ(firstDiskLabel(bytes, strToInt(c.diskCount), c.diskCount), c.label) << c.totalBlocks;
  }
  EXPECT_EQ(diskNumberLabel(2), "2");
  EXPECT_EQ(diskNumberLabel(12), "12");
}

TEST(DiskSet, LabelOfAProjectList) {
  std::vector<std::string> names = {"C:\\SAMPLE\\viewer.exe", "C:\\SAMPLE\\install.exe", "C:\\SAMPLE\\data.dat"};
  std::vector<std::string> sizes = {"1000", "100", "200"};
  ProjectLabel p = firstDiskLabelOf(names, sizes, "1300", "1");
  EXPECT_TRUE(p.hasInstallerRow);
  EXPECT_EQ(p.label, "61440001");
  p = firstDiskLabelOf({"C:\\A\\viewer.exe"}, {"1200"}, "1200", "3");
  EXPECT_FALSE(p.hasInstallerRow);
  EXPECT_EQ(p.label, "61440003");
  // An unmeasured installer row has an empty size cell, which is no number.
  try {
    firstDiskLabelOf(names, {"1000", "", "200"}, "1200", "1");
    FAIL() << "no error";
  } catch (const dos::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
  EXPECT_THROW(firstDiskLabelOf(names, sizes, "1300", "x"), dos::EConvertError);
}

TEST(DiskSet, ReadingFirstDiskLabels) {
  struct Case {
    const char* reported;
    std::int32_t byteTotal;
    std::int32_t diskCount;
  } cases[] = {
      {"61440003", 614400, 3},
      {"16384000.12", 16384000, 12},  // the dot of the 8.3 report is undone
      {"001", 0, 1},
      {"21474836.47", 21474836, 47},  // the largest value 32 bits hold
      {"21475328.15", 21475328, 15},  // above them: read in 64 bits
      {"14430873.699", 144308736, 99},  // 99 full disks: all 11 characters
      {"99999999.999", 999999999, 99},
      {"12345678.9012", 1, 1},        // 12 characters are no label
      {"-2147483.648", -21474836, -48},
      {"MY DISK", 1, 1},      // a label written by hand
      {"", 1, 1},
      {"12345678X9", 1234567, 89},  // the ninth character goes whatever it is
      {"-512", -5, -12},      // a sign reads as one; division truncates
      {"6144 003", 1, 1},
  };
  for (const auto& c : cases) {
    FirstDiskInfo info = readFirstDiskLabel(c.reported);
    EXPECT_EQ(info.byteTotal, c.byteTotal) << c.reported;
    EXPECT_EQ(info.diskCount, c.diskCount) << c.reported;
  }
  EXPECT_EQ(undoLabelDot("12345678"), "12345678");  // reported unsplit: nothing is stripped
  EXPECT_EQ(labelValue("2147483647"), 2147483647);
  EXPECT_EQ(labelValue("2147483648"), 2147483648LL);
  EXPECT_EQ(labelValue("99999999999"), 99999999999LL);
  EXPECT_EQ(labelValue("-9999999999"), -9999999999LL);
  EXPECT_EQ(labelValue("999999999999"), 101);
  EXPECT_EQ(labelValue("+7"), 7);
  EXPECT_EQ(labelValue("-"), 101);
  EXPECT_EQ(labelValue("0x10"), 101);
}

TEST(DiskSet, RecognisingDiskK) {
  EXPECT_TRUE(isDisk({"2"}, 2));
  EXPECT_TRUE(isDisk({"X", "12"}, 12));
  EXPECT_FALSE(isDisk({"61440003"}, 2));  // disk 1 offered again
  EXPECT_FALSE(isDisk({"02"}, 2));
  EXPECT_FALSE(isDisk({"2 "}, 2));
  EXPECT_FALSE(isDisk({}, 2));
}

// Over the machine: a disk made the way the copy batch makes it.
TEST(DiskSet, ReadsLabelsThroughTheDirectorySearch) {
  dos::TempFolder folder;
  auto drive = std::make_shared<dos::HostDrive>(folder.path(), "");
  dos::Machine m;
  m.mount('A', drive);
  dos::writeWholeFile(m, "A:\\INSTALL.EXE", "MZ");
  m.chDir("A:\\");
  EXPECT_EQ(readFirstDisk(m), std::nullopt);  // no label: nothing is read
  m.setVolumeLabel('A', firstDiskLabel(labelByteTotal(32100, 100), 12, "12"));
  EXPECT_EQ(labelEntries(m), (std::vector<std::string>{"16384000.12"}));
  auto info = readFirstDisk(m);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->byteTotal, 16384000);
  EXPECT_EQ(info->diskCount, 12);
  EXPECT_FALSE(diskIsInDrive(m, 2));
  m.setVolumeLabel('A', diskNumberLabel(2));
  EXPECT_TRUE(diskIsInDrive(m, 2, "A:\\*.*"));
  EXPECT_FALSE(diskIsInDrive(m, 3));
}

}  // namespace
}  // namespace diskset

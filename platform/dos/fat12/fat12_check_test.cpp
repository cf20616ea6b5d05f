// What the check repairs of what a killed writer leaves: in the image at
// once, on the device only with the volume's next write. (The damage it
// refuses is tabled in fat12_image_test.cpp, through the drive.)

#include "platform/dos/fat12/fat12_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"

namespace dos::fat12 {
namespace {

using dos::testing::hostBytes;
using dos::testing::pattern;
using dos::testing::putHostBytes;
using dos::testing::ScratchDir;
using dos::testing::setFatEntry;
using dos::testing::writeFile;

struct Leftover {
  const char* what;
  std::function<void(std::string&)> apply;
  // The repaired image, checked in the volume and then on the host file.
  std::function<bool(const std::string&)> repaired;
  std::uint32_t badClusters = 0;  // which stay out of the free space
};

std::uint16_t fatEntry(const std::string& b, int copy, unsigned c) {
  const auto* f = reinterpret_cast<const std::uint8_t*>(b.data()) + (kFloppy144.fatStart() + copy * kFloppy144.fatSectors) * kSector;
  const unsigned pair = f[c + c / 2] | (f[c + c / 2 + 1] << 8);
  return static_cast<std::uint16_t>((c & 1) ? pair >> 4 : pair & 0x0FFF);
}

TEST(Fat12CheckTest, RepairsWhatAKillLeavesInTheImageAndStoresItWithTheNextWrite) {
  const std::string rootLabel = "DISK ONE   ";
  const std::vector<Leftover> leftovers = {
      {"a chain in the first FAT alone",
       [](std::string& b) {
         setFatEntry(b, 0, 100, 101);
         setFatEntry(b, 0, 101, 0xFFF);
       },
       [](const std::string& b) { return fatEntry(b, 0, 100) == 0 && fatEntry(b, 0, 101) == 0 && fatEntry(b, 1, 100) == 0; }},
      {"a chain in both FATs that no entry reaches",
       [](std::string& b) {
         for (int copy = 0; copy < 2; ++copy) setFatEntry(b, copy, 200, 0xFFF);
       },
       [](const std::string& b) { return fatEntry(b, 0, 200) == 0 && fatEntry(b, 1, 200) == 0; }},
      {"a bad cluster marked in one FAT stays bad in both",
       [](std::string& b) { setFatEntry(b, 1, 300, 0xFF7); },
       [](const std::string& b) { return fatEntry(b, 0, 300) == 0xFF7 && fatEntry(b, 1, 300) == 0xFF7; }, 1},
      {"a boot sector's label the root does not hold",
       [](std::string& b) { b.replace(43, 11, "OLD LABEL  "); },
       [&rootLabel](const std::string& b) { return b.substr(43, 11) == rootLabel; }},
  };
  ScratchDir dir;
  const auto img = dir / "DISK.IMG";
  formatFloppyImage(img, "DISK ONE");
  {
    Fat12ImageDrive d(img);
    writeFile(d, {"A.TXT"}, pattern(1500));
  }
  const std::string sound = hostBytes(img);
  for (const Leftover& l : leftovers) {
    SCOPED_TRACE(l.what);
    std::string left = sound;
    l.apply(left);
    ASSERT_FALSE(l.repaired(left));
    putHostBytes(img, left);
    Fat12Volume v(HostSectorDevice::open(img));  // checks and repairs
    std::string inImage;  // every sector, each read as it is reached
    for (std::uint32_t s = 0; s < kFloppy144.totalSectors; ++s)
      inImage.append(reinterpret_cast<const char*>(v.sector(s)), kSector);
    EXPECT_TRUE(l.repaired(inImage));
    EXPECT_EQ(hostBytes(img), left) << "opening wrote to the image";
    EXPECT_EQ(v.freeClusters(), kFloppy144.clusterCount() - 3u - l.badClusters);  // A.TXT holds 3
    v.flush();
    EXPECT_TRUE(l.repaired(hostBytes(img)));
    EXPECT_EQ(hostBytes(img), inImage);
  }
}

}  // namespace
}  // namespace dos::fat12

// The file system over its sector cache: what a kill at each sector write
// of an operation leaves is a file system that opens, with each file
// either whole or gone.

#include "platform/dos/fat12/fat12_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"
#include "platform/dos/fat12/testing/faulty_sector_device.h"

namespace dos::fat12 {
namespace {

using dos::testing::FaultySectorDevice;
using dos::testing::hostBytes;
using dos::testing::pattern;
using dos::testing::putHostBytes;
using dos::testing::ScratchDir;
using dos::testing::writeFile;
using Fault = FaultySectorDevice::Fault;

// The clusters the file of a name in the root holds, 0 when it is missing.
std::size_t clustersOf(Fat12Volume& v, const std::string& name) {
  auto off = v.find(0, toRawName(name));
  return off ? v.chain(get16(v.entry(*off) + 26)).size() : 0;
}

struct Operation {
  const char* what;
  std::function<void(Fat12Volume&)> run;
  std::size_t oldClusters, newClusters;  // of OLD.TXT and NEW.TXT, before and after
};

TEST(Fat12VolumeTest, AKillAtAnyWriteLeavesEachFileWholeOrGone) {
  const std::vector<Operation> operations = {
      {"remove a file: its entry goes before its chain",
       [](Fat12Volume& v) {
         auto off = *v.find(0, toRawName("OLD.TXT"));
         v.releaseLater(get16(v.entry(off) + 26));
         v.entry(off)[0] = kDeleted;
         v.markEntryDirty(off);
         v.flush();
       },
       3, 0},
      {"create a file: its clusters and FATs before its entry",
       [](Fat12Volume& v) {
         auto off = *v.freeEntry(0);
         const std::uint32_t token = v.beginPending(off, 0);
         v.writeEntry(off, toRawName("NEW.TXT"), faArchive, 0, 0);
         std::uint16_t prev = 0;
         for (int i = 0; i < 4; ++i) {
           std::uint16_t c = v.allocate();
           std::memset(v.clusterData(c), 'x', kSector);
           v.markClusterDirty(c);
           if (prev) v.setFat(prev, c); else put16(v.entry(off) + 26, c);
           prev = c;
         }
         put32(v.entry(off) + 28, 4 * kSector);
         v.flushData();
         v.commit(off, token);
       },
       3, 4},
  };
  ScratchDir dir;
  const auto base = dir / "BASE.IMG";
  formatFloppyImage(base);
  {
    Fat12ImageDrive d(base);
    writeFile(d, {"OLD.TXT"}, pattern(3 * kSector));
  }
  const std::string blank = hostBytes(base);
  for (const Operation& op : operations) {
    for (std::uint64_t k = 1;; ++k) {
      SCOPED_TRACE(std::string(op.what) + ", killed at write " + std::to_string(k));
      const auto img = dir / "DISK.IMG";
      putHostBytes(img, blank);
      auto device = std::make_unique<FaultySectorDevice>(HostSectorDevice::open(img));
      FaultySectorDevice* faulty = device.get();
      faulty->injectAt(k, Fault::CrashFromThen);
      bool crashed;
      {
        Fat12Volume v(std::move(device));
        op.run(v);
        crashed = faulty->crashed();  // the device goes with the volume
      }
      Fat12Volume after(HostSectorDevice::open(img));  // throws if unsound
      const std::size_t oldNow = clustersOf(after, "OLD.TXT"), newNow = clustersOf(after, "NEW.TXT");
      EXPECT_TRUE(oldNow == op.oldClusters || oldNow == 0);
      EXPECT_TRUE(newNow == op.newClusters || newNow == 0);
      // Clusters no entry reaches are freed when the image is opened.
      EXPECT_EQ(after.freeClusters(), kFloppy144.clusterCount() - oldNow - newNow);
      if (!crashed) {
        EXPECT_EQ(oldNow, op.oldClusters == 3 && op.newClusters == 0 ? 0u : 3u);
        EXPECT_EQ(newNow, op.newClusters);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace dos::fat12

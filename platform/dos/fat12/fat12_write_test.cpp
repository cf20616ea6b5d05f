// What the image drive writes through its sector device, and what a failed
// or interrupted write leaves on the image.

#include <gtest/gtest.h>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/faulty_sector_device.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/fat12_test_support.h"

namespace dos {
namespace {

using testing::FaultySectorDevice;
using testing::pattern;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;
using Fault = FaultySectorDevice::Fault;

// A drive over the image with a faulty device; the device stays reachable.
struct FaultyImage {
  FaultySectorDevice* device;
  std::unique_ptr<Fat12ImageDrive> drive;
};
FaultyImage openFaulty(const std::filesystem::path& img) {
  auto device = std::make_unique<FaultySectorDevice>(HostSectorDevice::open(img));
  FaultySectorDevice* raw = device.get();
  return {raw, std::make_unique<Fat12ImageDrive>(std::move(device))};
}

// Every file of a drive's root with its bytes, and the label.
std::vector<std::pair<std::string, std::string>> contents(Drive& d) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const DirEntry& e : d.list({}))
    out.emplace_back(e.name, (e.attr & faVolumeID) ? "<label>" : readFile(d, {e.name}));
  return out;
}

// The operations the tests run, each a command that changes the disk.
void someCommands(Drive& d) {
  writeFile(d, {"A.TXT"}, pattern(1500, 1));
  writeFile(d, {"B.TXT"}, pattern(40000, 2));
  d.setAttr({"A.TXT"}, faReadOnly);
  writeFile(d, {"B.TXT"}, pattern(700, 3));
  d.setLabel("DISK1");
}

TEST(Fat12WriteTest, SectorsOfAFailedWriteAreStoredByTheNextOne) {
  ScratchDir dir;
  auto img = dir / "DISK.IMG";
  formatFloppyImage(img);
  std::uint64_t total;
  {
    auto clean = openFaulty(img);
    someCommands(*clean.drive);
    total = clean.device->sectorWrites();
  }
  ASSERT_GT(total, 10u);
  for (std::uint64_t k = 1; k <= total; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails once");
    formatFloppyImage(img);
    auto faulty = openFaulty(img);
    faulty.device->injectAt(k, Fault::FailOnce);
    bool failed = false;
    try {
      someCommands(*faulty.drive);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.errorCode, 29);
      failed = true;
    }
    EXPECT_TRUE(failed);
    // The next change stores what the failed one could not.
    faulty.drive->setLabel("AFTER");
    auto inMemory = contents(*faulty.drive);
    Fat12ImageDrive reopened(img);
    EXPECT_EQ(contents(reopened), inMemory);
    EXPECT_EQ(reopened.label(), "AFTER");
  }
}

}  // namespace
}  // namespace dos

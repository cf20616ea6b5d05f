// The write order of the sector cache, with the device failing or the
// writer killed at each of its sector writes.

#include "platform/dos/fat12/sector_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/testing/faulty_sector_device.h"

namespace dos {
namespace {

using testing::FaultySectorDevice;
using Fault = FaultySectorDevice::Fault;
constexpr std::uint32_t kSector = Fat12Layout::kSectorBytes;
constexpr const Fat12Layout& kLayout = kFloppy144;

// A medium in memory, zeros to begin with.
class MemoryDevice : public SectorDevice {
 public:
  explicit MemoryDevice(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  const std::filesystem::path& path() const override { return path_; }
  bool readOnly() const override { return false; }
  Stamp stamp() override {
    Stamp s;
    s.size = static_cast<std::int64_t>(bytes_.size());
    s.regular = true;
    return s;
  }
  void read(std::uint32_t first, std::uint32_t count, void* out) override {
    std::memcpy(out, &bytes_[first * kSector], count * kSector);
  }
  void write(std::uint32_t first, std::uint32_t count, const void* data) override {
    std::memcpy(&bytes_[first * kSector], data, count * kSector);
  }
  void flush() override {}

 private:
  std::vector<std::uint8_t>& bytes_;
  std::filesystem::path path_;
};

// A cache over a blank medium, loaded, with its faulty device reachable.
struct Rig {
  std::vector<std::uint8_t> medium = std::vector<std::uint8_t>(kLayout.imageBytes(), 0);
  FaultySectorDevice* device = nullptr;
  std::unique_ptr<SectorCache> cache;
  Rig() {
    auto faulty = std::make_unique<FaultySectorDevice>(std::make_unique<MemoryDevice>(medium));
    device = faulty.get();
    cache = std::make_unique<SectorCache>(std::move(faulty), kLayout);
    cache->beginLoad();
    cache->readSystemArea();
    cache->endLoad();
  }
  // Gives sector s the byte `mark` throughout, in the image.
  void fill(std::uint32_t s, std::uint8_t mark) { std::memset(cache->sector(s), mark, kSector); }
  bool stored(std::uint32_t s, std::uint8_t mark) const { return medium[s * kSector] == mark && medium[s * kSector + kSector - 1] == mark; }
};

const std::uint32_t kFat1 = kLayout.fatStart(), kFat2 = kLayout.secondFatStart(), kRoot = kLayout.rootStart(),
                    kData = kLayout.dataStart();

// A command's changes: two file clusters, a directory's new cluster, both
// FATs, the boot sector and the root; and chains freed after the
// directories, in another FAT sector of each copy. Each sector is marked in
// an order unlike the disk's.
void command(Rig& r, int* freed = nullptr) {
  for (std::uint32_t s : {kRoot, kFat2, 0u, kFat1, kFat2 + 1, kFat1 + 1}) {
    r.fill(s, static_cast<std::uint8_t>(s + 1));
    r.cache->markStructure(s);
  }
  for (std::uint32_t s : {kData + 7, kData, kData + 1}) {
    r.fill(s, static_cast<std::uint8_t>(s + 1));
    r.cache->markData(s);
  }
  r.cache->flush(false, [&r, freed] {
    for (std::uint32_t s : {kFat2 + 2, kFat1 + 2}) {
      r.fill(s, static_cast<std::uint8_t>(s + 1));
      r.cache->markStructure(s);
    }
    if (freed) ++*freed;
  });
}

// The sectors in the order a flush of command() must store them.
const std::vector<std::uint32_t> kOrder = {kData,     kData + 1, kData + 7, kFat1,     kFat1 + 1, kFat2,
                                           kFat2 + 1, 0,         kRoot,     kFat1 + 2, kFat2 + 2};

TEST(SectorCacheTest, AKillAtEveryWriteLeavesTheSectorsBeforeItInPhaseOrder) {
  for (std::size_t k = 1; k <= kOrder.size() + 1; ++k) {
    SCOPED_TRACE("killed at sector write " + std::to_string(k));
    Rig r;
    r.device->injectAt(k, Fault::CrashFromThen);
    command(r);
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
      const auto s = kOrder[i];
      EXPECT_EQ(r.stored(s, static_cast<std::uint8_t>(s + 1)), i + 1 < k) << "sector " << s;
    }
  }
}

TEST(SectorCacheTest, AFailedWriteKeepsWhatIsNotStoredForTheNextFlush) {
  for (std::size_t k = 1; k <= kOrder.size(); ++k) {
    SCOPED_TRACE("failed at sector write " + std::to_string(k));
    Rig r;
    r.device->injectAt(k, Fault::FailOnce);
    int freed = 0;
    EXPECT_THROW(command(r, &freed), EInOutError);
    for (std::size_t i = k; i < kOrder.size(); ++i) EXPECT_FALSE(r.stored(kOrder[i], static_cast<std::uint8_t>(kOrder[i] + 1)));
    const std::uint64_t before = r.device->sectorWrites();
    r.cache->flush(false);
    // The retry stores the rest (a run cut by the failure is written
    // whole again), nothing that was stored before it.
    EXPECT_LE(r.device->sectorWrites() - before, kOrder.size() - (k - 1) + 1);
    // The chains are freed once the directories are stored (9 writes in).
    EXPECT_EQ(freed, k > 9 ? 1 : 0);
    for (std::uint32_t s : kOrder) {
      if (s == kFat1 + 2 || s == kFat2 + 2) continue;  // freed on the first try alone
      EXPECT_TRUE(r.stored(s, static_cast<std::uint8_t>(s + 1))) << "sector " << s;
    }
    for (std::uint32_t s = 0; s < kLayout.totalSectors; ++s)
      ASSERT_EQ(std::memcmp(&r.medium[s * kSector], r.cache->sector(s), kSector), 0) << "sector " << s;
  }
}

TEST(SectorCacheTest, AFlushOfDataLeavesTheStructureMarked) {
  Rig r;
  r.fill(kData + 3, 7);
  r.cache->markData(kData + 3);
  r.fill(kRoot, 8);
  r.cache->markStructure(kRoot);
  r.cache->flush(true);
  EXPECT_TRUE(r.stored(kData + 3, 7));
  EXPECT_FALSE(r.stored(kRoot, 8));
  EXPECT_EQ(r.device->sectorWrites(), 1u);
  r.cache->flush(false);
  EXPECT_TRUE(r.stored(kRoot, 8));
  EXPECT_EQ(r.device->sectorWrites(), 2u);
  r.cache->flush(false);  // nothing marked: nothing written
  EXPECT_EQ(r.device->sectorWrites(), 2u);
}

TEST(SectorCacheTest, AHeldSlotReachesTheDeviceOnlyOnceItsHoldEnds) {
  struct Case {
    std::uint8_t before;  // the slot's first byte on the device when the hold begins
    std::uint8_t shown;   // what the device shows while held
  };
  for (const Case& c : {Case{0x00, 0xE5}, Case{'O', 'O'}}) {
    Rig r;
    const std::uint32_t slot = kRoot * kSector + 64;
    r.cache->data()[slot] = c.before;
    r.cache->markStructure(kRoot);
    r.cache->flush(false);
    auto& held = r.cache->holdPending(slot, 0);
    EXPECT_EQ(r.cache->findPending(slot), &held);
    std::memcpy(&r.cache->data()[slot], "NEW     TXT", 11);
    r.cache->data()[slot - 32] = 'X';  // a neighbour in the sector goes out at once
    r.cache->markStructure(kRoot);
    // A failed write of the sector leaves the image as it was.
    r.device->injectAt(r.device->sectorWrites() + 1, Fault::FailOnce);
    EXPECT_THROW(r.cache->flush(false), EInOutError);
    EXPECT_EQ(std::memcmp(&r.cache->data()[slot], "NEW     TXT", 11), 0);
    r.cache->flush(false);
    EXPECT_EQ(r.medium[slot], c.shown);
    EXPECT_EQ(r.medium[slot - 32], 'X');
    EXPECT_EQ(std::memcmp(&r.cache->data()[slot], "NEW     TXT", 11), 0);
    r.cache->endPending(&held);
    EXPECT_EQ(r.cache->findPending(slot), nullptr);
    r.cache->markStructure(kRoot);
    r.cache->flush(false);
    EXPECT_EQ(std::memcmp(&r.medium[slot], "NEW     TXT", 11), 0);
  }
}

TEST(SectorCacheTest, HoldsAreLimitedAndTokensFresh) {
  Rig r;
  std::vector<std::uint32_t> tokens;
  for (std::uint32_t i = 0; i < SectorCache::kMaxPending; ++i)
    tokens.push_back(r.cache->holdPending(kRoot * kSector + i * 32, 0).token);
  EXPECT_THROW(r.cache->holdPending(kRoot * kSector + 9 * 32, 0), EInOutError);
  auto* first = r.cache->findPending(kRoot * kSector);
  const std::uint32_t renewed = r.cache->renewToken(*first);
  for (std::uint32_t t : tokens) EXPECT_NE(renewed, t);
  r.cache->endPending(first);
  EXPECT_NO_THROW(r.cache->holdPending(kRoot * kSector + 9 * 32, 0));
}

}  // namespace
}  // namespace dos

#include "platform/dos/fat12/fat12_check.h"

#include <algorithm>
#include <cstring>

namespace dos::fat12 {
namespace {

class Checker {
 public:
  explicit Checker(Fat12Volume& v) : v_(v) {}
  void run();

 private:
  void repairUnreached(const std::vector<std::uint32_t>& owners);
  void checkChain(std::uint16_t start, std::uint32_t owner, std::vector<std::uint32_t>& owners,
                  std::uint32_t size, bool isDir);
  void checkDir(std::uint16_t dirCluster, std::vector<std::uint32_t>& owners, int depth);

  [[noreturn]] void refuse(const std::string& what) { damaged(v_.hostFile(), what); }

  Fat12Volume& v_;
};

// The whole file system is checked once, when the image is opened: every
// later operation then relies on sound chains and names.
void Checker::run() {
  // The boot sector was checked to describe the layout when the image was
  // read (fat12_geometry.h): every number below is the image's own.
  const Fat12Layout& layout = v_.layout();
  const std::uint16_t last = v_.lastCluster();
  const std::uint8_t* fat1 = v_.sector(layout.fatStart());
  const std::uint8_t* fat2 = v_.sector(layout.secondFatStart());
  if (std::memcmp(fat1, fat2, 3) != 0) refuse("its two FAT copies differ");
  if (fat1[0] != layout.media || fat1[1] != 0xFF || (fat1[2] & 0x0F) != 0x0F) {
    static const char kHex[] = "0123456789ABCDEF";
    refuse(std::string("its FAT does not start with the media byte ") + kHex[layout.media >> 4] +
           kHex[layout.media & 15] + "h");
  }
  for (std::uint16_t c = kFirstCluster; c <= last; ++c) {
    std::uint16_t v = v_.fat(c);
    if (v == 1 || (v > last && v < kBadCluster) || (v > kBadCluster && v < 0xFF8))
      refuse("FAT entry " + std::to_string(c) + " points outside the disk");
  }
  // owners[c] = 1 + index of the entry whose chain holds cluster c.
  std::vector<std::uint32_t> owners(last + 1, 0);
  checkDir(0, owners, 0);
  repairUnreached(owners);
  // A writer killed between the two sectors of a label (the boot sector's
  // field goes first, then the root's entry) leaves them apart. DOS reads
  // the root's entry, so the boot sector takes its text again, stored with
  // the next write as the FATs repaired above are.
  v_.syncBootLabel();
}

// A writer killed between its two FAT writes leaves FATs that differ, and
// one killed before its directory write leaves a chain no entry reaches;
// neither touches a cluster of a file. Such clusters are freed in both
// FATs here, and stored with the next write. Any other difference is damage.
void Checker::repairUnreached(const std::vector<std::uint32_t>& owners) {
  for (std::uint16_t c = kFirstCluster, last = v_.lastCluster(); c <= last; ++c) {
    std::uint16_t first = v_.fat(c), second = v_.fat(c, 1);
    if (owners[c] != 0) {
      if (first != second) refuse("its two FAT copies differ");
      continue;
    }
    std::uint16_t want = first == kBadCluster || second == kBadCluster ? kBadCluster : 0;
    if (first != want || second != want) v_.setFat(c, want);
  }
}

void Checker::checkChain(std::uint16_t start, std::uint32_t owner, std::vector<std::uint32_t>& owners,
                         std::uint32_t size, bool isDir) {
  if (start == 0) {
    if (size != 0) refuse("an entry's size lies beyond its cluster chain");
    return;
  }
  if (!v_.isDataCluster(start)) refuse("an entry starts outside the disk");
  std::uint32_t length = 0;
  for (std::uint16_t c = start;; c = v_.fat(c)) {
    if (!v_.isDataCluster(c)) {
      if (c < 0xFF8) refuse("a cluster chain runs into a free or bad cluster");
      break;
    }
    if (owners[c] == owner) refuse("a cluster chain loops");
    if (owners[c] != 0) refuse("two entries share cluster " + std::to_string(c));
    owners[c] = owner;
    ++length;
  }
  if (!isDir && static_cast<std::uint64_t>(length) * v_.clusterBytes() < size)
    refuse("an entry's size lies beyond its cluster chain");
}

void Checker::checkDir(std::uint16_t dirCluster, std::vector<std::uint32_t>& owners, int depth) {
  if (depth > 32) refuse("its directories nest too deep");
  std::vector<std::string> names;
  for (std::uint32_t off : v_.usedEntries(dirCluster)) {
    const std::uint8_t* e = v_.entry(off);
    if (e[11] == kLongNameAttr) continue;  // long-name parts: DOS does not see them
    if (v_.isLabelEntry(e)) {
      for (int i = 0; i < 11; ++i)
        if (!isLabelByte(e[i])) refuse("its volume label holds bytes a label may not hold");
      continue;
    }
    if (v_.isDotEntry(e)) {
      bool dot = std::memcmp(e, ".          ", 11) == 0 || std::memcmp(e, "..         ", 11) == 0;
      if (dirCluster == 0 || !dot) refuse("a name holds bytes a DOS name may not hold");
      continue;
    }
    std::uint8_t first[8];
    std::memcpy(first, e, 8);
    if (first[0] == 0x05) first[0] = kDeleted;
    if (!isValidNamePart(first, 8, false) || !isValidNamePart(e + 8, 3, true))
      refuse("a name holds bytes a DOS name may not hold");
    bool isDir = e[11] & faDirectory;
    if (isDir && get16(&e[26]) == 0)
      refuse("a directory's entry names no cluster");
    checkChain(get16(&e[26]), off + 1, owners, get32(&e[28]), isDir);
    if (isDir) checkDir(get16(&e[26]), owners, depth + 1);
    names.push_back(std::string(reinterpret_cast<const char*>(e), 11));
  }
  // DOS finds only the first of two entries of one name.
  std::sort(names.begin(), names.end());
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i] == names[i - 1]) refuse("a directory holds two entries of one name");
}

}  // namespace

void checkAndRepair(Fat12Volume& volume) { Checker(volume).run(); }

}  // namespace dos::fat12

#include "platform/dos/fat12/fat12_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_time.h"
#include "platform/dos/fat12/fat12_check.h"
#include "platform/dos/fat12/fat12_geometry.h"

namespace dos::fat12 {

void damaged(const std::filesystem::path& file, const std::string& what) {
  throwMachineError({"Floppy image ", file.native(), " cannot be used: ", what});
}

// The cache takes its size from the image's own format at the first load.
Fat12Volume::Fat12Volume(std::unique_ptr<SectorDevice> device) : cache_(std::move(device)), host_(cache_.path()) {
  load();
}

void Fat12Volume::takeLayout(const Fat12Layout& l) {
  format_ = &l;
  lastCluster_ = l.lastCluster();
  sectorsPerCluster_ = l.sectorsPerCluster;
  clusterBytes_ = l.clusterBytes();
  fatStart_ = l.fatStart();
  fatSectors_ = l.fatSectors;
  rootStart_ = l.rootStart();
  dataStart_ = l.dataStart();
  imageBytes_ = l.imageBytes();
}

void Fat12Volume::load() {
  SectorDevice::Stamp st = cache_.beginLoad();
  // The format is the boot sector's; a disk of another format put in the
  // image's place is read as that format.
  const Fat12Layout& layout = layoutOfImage(cache_.device(), st);
  if (!cache_.sizedFor(layout) || layout.totalSectors != cache_.layout().totalSectors) cache_.setLayout(layout);
  takeLayout(layout);
  const std::uint16_t lastCluster = lastCluster_;
  try {
    // The system area now; a cluster the first FAT gives a file or a
    // directory (or marks otherwise than free) is read when reached, and a
    // free one holds nothing anyone reads: it is zeros when reached, with
    // no read. A blank disk is read as its system area alone.
    cache_.readSystemArea();
    for (std::uint16_t c = kFirstCluster; c <= lastCluster;) {
      if (fat(c) != 0) {
        ++c;
        continue;
      }
      std::uint16_t end = c;
      while (end <= lastCluster && fat(end) == 0) ++end;
      cache_.takeBlank(clusterSector(c), (end - c) * sectorsPerCluster_);
      c = end;
    }
  } catch (const EInOutError&) {
    damaged(host_, "it cannot be read");
  }
  cache_.endLoad();
  ++generation_;
  release_.clear();
  try {
    checkAndRepair(*this);  // reads the subdirectories' clusters
  } catch (const EInOutError&) {
    damaged(host_, "it cannot be read");
  }
  hint_ = kFirstCluster;
}

void Fat12Volume::refresh() {
  const bool changed = cache_.changedElsewhere();
  if (changed) {
    // Another program changed the image (as a disk changed in the drive):
    // read it again, so that nothing we write mixes with a stale picture.
    try {
      load();
      broken_.clear();
    } catch (const EMachineError& e) {
      broken_ = e.what();
    }
  }
  if (!broken_.empty()) throw EMachineError(broken_);
}

void Fat12Volume::syncBootLabel() {
  const auto* field = reinterpret_cast<const std::uint8_t*>("NO NAME    ");
  for (std::uint32_t off = rootStart_ * kSector; off < dataStart_ * kSector && img()[off] != 0; off += 32) {
    if (img()[off] != kDeleted && isLabelEntry(&img()[off])) {
      field = &img()[off];
      break;
    }
  }
  std::uint8_t* boot = img();
  if (boot[38] == 0x29 && std::memcmp(&boot[43], field, 11) != 0) {
    std::memcpy(&boot[43], field, 11);
    markDirty(0);
  }
}

void Fat12Volume::flush(bool dataOnly) {
  if (release_.empty()) return cache_.flush(dataOnly);
  // The chains released go out after the directories that reached them.
  cache_.flush(dataOnly, [this] {
    for (std::uint16_t start : release_) freeChain(start);
    release_.clear();
  });
}

std::optional<std::uint32_t> Fat12Volume::freeEntry(std::uint16_t dirCluster) {
  auto sectors = dirSectors(dirCluster);
  for (std::size_t k = 0; k < sectors.size(); ++k)
    for (std::uint32_t i = 0; i < kSector / 32; ++i) {
      std::uint32_t off = sectors[k] * kSector + i * 32;
      if (img()[off] == kDeleted) return off;
      if (img()[off] != 0x00) continue;
      // Past the end mark DOS sees nothing; clear what a foreign writer may
      // have left there, so that using this slot does not bring it to light.
      for (std::size_t m = k; m < sectors.size(); ++m) {
        std::uint32_t from = m == k ? off + 32 : sectors[m] * kSector;
        std::uint32_t to = (sectors[m] + 1) * kSector;
        if (std::any_of(&img()[from], &img()[0] + to, [](std::uint8_t b) { return b != 0; })) {
          std::fill(&img()[from], &img()[0] + to, 0);
          markDirty(sectors[m]);
        }
      }
      return off;
    }
  if (dirCluster == 0) return std::nullopt;
  std::uint16_t c = allocate();
  if (c == 0) return std::nullopt;
  setFat(chain(dirCluster).back(), c);
  std::memset(clusterData(c), 0, clusterBytes_);
  markClusterDirty(c);
  return clusterSector(c) * kSector;
}

std::uint8_t* Fat12Volume::clusterData(std::uint16_t c) {
  if (c < kFirstCluster || c > lastCluster_) failIo(kWriteFault);
  return cache_.reach(clusterSector(c), sectorsPerCluster_);
}

void Fat12Volume::reachClusters(std::uint16_t first, std::uint32_t count) {
  if (count == 0) return;
  if (first < kFirstCluster || count > static_cast<std::uint32_t>(lastCluster_ - first + 1)) failIo(kWriteFault);
  cache_.reach(clusterSector(first), count * sectorsPerCluster_);
}

std::uint32_t Fat12Volume::beginPending(std::uint32_t entryOffset, std::uint16_t oldChain) {
  if (Pending* p = cache_.findPending(entryOffset)) return cache_.renewToken(*p);
  return cache_.holdPending(entryOffset, oldChain).token;
}

void Fat12Volume::commit(std::uint32_t entryOffset, std::uint32_t token) {
  Pending* p = cache_.findPending(entryOffset);
  if (p && p->token == token) {
    markEntryDirty(entryOffset);
    endPending(p);
  }
  flush();  // for a file that was only opened: what it changed
}

bool Fat12Volume::abandon(std::uint32_t entryOffset, std::uint32_t token) {
  Pending* p = cache_.findPending(entryOffset);
  if (!p || p->token != token) {
    commit(entryOffset, token);
    return false;
  }
  std::uint8_t* e = entry(entryOffset);
  std::uint16_t chain = get16(&e[26]);
  std::memcpy(e, p->onDisk.data(), 32);
  cache_.endPending(p);  // the old chain stays its file's
  freeChain(chain);
  flush();
  return true;
}

void Fat12Volume::dropPending(std::uint32_t entryOffset, std::uint16_t chainStart) {
  endPending(cache_.findPending(entryOffset));
  freeChain(chainStart);
}

void Fat12Volume::setFat(std::uint16_t c, std::uint16_t value) {
  ++generation_;
  std::uint32_t at = c + c / 2;
  for (std::uint32_t copy = 0; copy < 2; ++copy) {
    std::uint32_t base = (fatStart_ + copy * fatSectors_) * kSector;
    std::uint8_t* f = &img()[base];
    if (c & 1) {
      f[at] = static_cast<std::uint8_t>((f[at] & 0x0F) | ((value << 4) & 0xF0));
      f[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      f[at] = static_cast<std::uint8_t>(value);
      f[at + 1] = static_cast<std::uint8_t>((f[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
    markDirty((base + at) / kSector);
    markDirty((base + at + 1) / kSector);
  }
}

std::vector<std::uint16_t> Fat12Volume::chain(std::uint16_t start) const {
  std::vector<std::uint16_t> out;
  for (std::uint16_t c = start; isDataCluster(c); c = fat(c)) {
    out.push_back(c);
    if (out.size() > clusterCount()) failIo(kWriteFault);
  }
  return out;
}

std::uint16_t Fat12Volume::allocate() {
  const std::uint32_t count = clusterCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    auto c = static_cast<std::uint16_t>(kFirstCluster + (hint_ - kFirstCluster + i) % count);
    if (fat(c) == 0) {
      setFat(c, kEndOfChain);
      hint_ = c;
      return c;
    }
  }
  return 0;
}

std::uint32_t Fat12Volume::freeClusters() const {
  std::uint32_t n = 0;
  for (std::uint16_t c = kFirstCluster; c <= lastCluster_; ++c) n += fat(c) == 0;
  return n;
}

std::vector<std::uint32_t> Fat12Volume::dirSectors(std::uint16_t dirCluster) const {
  std::vector<std::uint32_t> out;
  if (dirCluster == 0) {
    for (std::uint32_t s = rootStart_; s < dataStart_; ++s) out.push_back(s);
  } else {
    for (std::uint16_t c : chain(dirCluster)) {
      cache_.reach(clusterSector(c), sectorsPerCluster_);  // whoever asks reads the directory
      for (std::uint32_t s = clusterSector(c), end = s + sectorsPerCluster_; s < end; ++s) out.push_back(s);
    }
  }
  return out;
}

template <class Visit>
std::optional<std::uint32_t> Fat12Volume::scanEntries(std::uint16_t dirCluster, Visit visit) const {
  // The offsets of one run of sectors; true at the directory's end mark.
  std::optional<std::uint32_t> found;
  const auto run = [&](std::uint32_t from, std::uint32_t to) {
    const std::uint8_t* bytes = cache_.reach(from, to - from);
    for (std::uint32_t off = from * kSector, end = to * kSector; off < end; off += 32, bytes += 32) {
      if (bytes[0] == 0x00) return true;
      if (bytes[0] != kDeleted && visit(off)) {
        found = off;
        return true;
      }
    }
    return false;
  };
  if (dirCluster == 0) {
    run(rootStart_, dataStart_);
    return found;
  }
  // The chains of a checked image are sound; the count only guards
  // against a fault of our own.
  std::uint32_t clusters = 0;
  for (std::uint16_t c = dirCluster; isDataCluster(c); c = fat(c)) {
    if (++clusters > clusterCount()) failIo(kWriteFault);
    if (run(clusterSector(c), clusterSector(c) + sectorsPerCluster_)) break;
  }
  return found;
}

std::vector<std::uint32_t> Fat12Volume::usedEntries(std::uint16_t dirCluster) const {
  std::vector<std::uint32_t> out;
  scanEntries(dirCluster, [&out](std::uint32_t off) {
    out.push_back(off);
    return false;
  });
  return out;
}

bool Fat12Volume::isFileOrDir(const std::uint8_t* e) {
  return e[11] != kLongNameAttr && !(e[11] & faVolumeID) && !isDotEntry(e);
}

std::optional<std::uint32_t> Fat12Volume::find(std::uint16_t dirCluster, const RawName& raw) {
  RawName stored = raw;
  if (static_cast<std::uint8_t>(stored[0]) == kDeleted) stored[0] = 0x05;
  // Scanned in place, without a list of the entries: every open and stat
  // looks a name up.
  return scanEntries(dirCluster, [&](std::uint32_t off) {
    const std::uint8_t* e = &img()[off];
    return isFileOrDir(e) && std::memcmp(e, stored.data(), 11) == 0;
  });
}

std::uint16_t Fat12Volume::resolveDir(const DrivePath& dir) {
  std::uint16_t cluster = 0;
  for (const std::string& part : dir) {
    auto off = find(cluster, toRawName(part));
    if (!off || !(img()[*off + 11] & faDirectory)) failIo(kPathNotFound);
    cluster = get16(&img()[*off + 26]);
  }
  return cluster;
}

void Fat12Volume::writeEntry(std::uint32_t off, const RawName& raw, std::uint8_t attr, std::uint16_t cluster,
 std::uint32_t size) {
  std::uint8_t* e = entry(off);
  std::memset(e, 0, 32);
  std::memcpy(e, raw.data(), 11);
  if (e[0] == kDeleted) e[0] = 0x05;
  e[11] = attr;
  stampEntry(off);
  put16(&e[26], cluster);
  put32(&e[28], size);
  markEntryDirty(off);
}

void Fat12Volume::stampEntry(std::uint32_t off) {
  std::uint8_t* e = entry(off);
  std::uint32_t now = fixedTime ? clampDosTime(fixedTime) : dosTimeNow();
  put16(&e[22], static_cast<std::uint16_t>(now));
  put16(&e[24], static_cast<std::uint16_t>(now >> 16));
  const std::uint32_t created = creationStamps ? now : 0;
  put16(&e[14], static_cast<std::uint16_t>(created));
  put16(&e[16], static_cast<std::uint16_t>(created >> 16));
  put16(&e[18], static_cast<std::uint16_t>(created >> 16));
  markEntryDirty(off);
}

DirEntry Fat12Volume::describe(std::uint32_t off) const {
  const std::uint8_t* e = cache_.sector(off / kSector) + off % kSector;
  DirEntry d;
  if (isLabelEntry(e)) {
    d.name = trimRight(std::string(reinterpret_cast<const char*>(e), 11));
    d.attr = faVolumeID;
  } else {
    d.name = fromRawName(e);
    d.attr = e[11] & 0x3F;
    d.size = (e[11] & faDirectory) ? 0 : get32(&e[28]);
  }
  d.time = (static_cast<std::uint32_t>(get16(&e[24])) << 16) | get16(&e[22]);
  return d;
}

std::vector<std::uint32_t> Fat12Volume::labelEntries() const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t off : usedEntries(0))
    if (isLabelEntry(&img()[off])) out.push_back(off);
  return out;
}

void Fat12Volume::endPending(Pending* p) {
  releaseLater(p->oldChain);
  cache_.endPending(p);
}

}  // namespace dos::fat12

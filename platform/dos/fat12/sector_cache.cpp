#include "platform/dos/fat12/sector_cache.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/change_time.h"
#include "platform/dos/dos_error.h"

namespace dos {

namespace {
constexpr std::uint32_t kSector = Fat12Layout::kSectorBytes;
constexpr std::uint8_t kDeletedEntry = 0xE5;
}  // namespace

SectorCache::SectorCache(std::unique_ptr<SectorDevice> device) : layout_(kFloppy144), device_(std::move(device)) {
  const std::filesystem::path& host = device_->path();
  if (!host.empty()) {
    const std::filesystem::path folder = host.parent_path();
    exactTimes_ = changesAlwaysShow(folder.empty() ? std::filesystem::path(".") : folder);
  }
}

SectorCache::SectorCache(std::unique_ptr<SectorDevice> device, const Fat12Layout& layout)
    : SectorCache(std::move(device)) {
  setLayout(layout);
}

void SectorCache::setLayout(const Fat12Layout& layout) {
  layout_ = layout;
  if (!sizedFor(layout)) {
    img_.reset();  // the old memory goes before the new is taken
    img_.reset(new std::uint8_t[layout.imageBytes()]);
    imgBytes_ = layout.imageBytes();
  }
  held_.assign(layout.totalSectors, kBlank);
  dirty_.assign(layout.totalSectors, 0);
  onDisk_.assign(layout.dataStart() * kSector, 0);
  now_.clear();
  dirtyList_.clear();
  pendingCount_ = 0;
}

const std::uint8_t* SectorCache::reach(std::uint32_t first, std::uint32_t count) const {
  const std::uint32_t end = first + count;
  if (first >= layout_.totalSectors || count > layout_.totalSectors - first) throw EInOutError(kWriteFault);
  for (std::uint32_t s = first; s < end;) {
    if (held_[s] == kHeld) {
      ++s;
    } else if (held_[s] == kBlank) {
      std::memset(&img_[s * kSector], 0, kSector);
      held_[s++] = kHeld;
    } else {
      // A run of unread sectors in one read.
      std::uint32_t to = s + 1;
      while (to < end && held_[to] == kUnread) ++to;
      device_->read(s, to - s, &img_[s * kSector]);
      std::fill(&held_[s], &held_[0] + to, kHeld);
      s = to;
    }
  }
  return &img_[first * kSector];
}

SectorDevice::Stamp SectorCache::beginLoad() {
  SectorDevice::Stamp st = device_->stamp();
  if (st.regular) seen_ = st;
  return st;
}

void SectorCache::readSystemArea() {
  ::clock_gettime(CLOCK_REALTIME_COARSE, &lookedAt_);
  std::fill(held_.begin(), held_.end(), kUnread);
  reach(0, layout_.dataStart());
}

void SectorCache::takeBlank(std::uint32_t first, std::uint32_t count) {
  for (std::uint32_t s = first, end = std::min(first + count, layout_.totalSectors); s < end; ++s)
    if (held_[s] == kUnread) held_[s] = kBlank;
}

void SectorCache::endLoad() {
  std::memcpy(onDisk_.data(), img_.get(), onDisk_.size());
  std::fill(dirty_.begin(), dirty_.end(), 0);
  dirtyList_.clear();
  ownWriteUnchecked_ = false;
  pendingCount_ = 0;
}

bool SectorCache::changedElsewhere() {
  // A file replaced by another one of its name is the disk now.
  bool changed = !(device_->stamp() == seen_);
  if (changed || !(exactTimes_ ? ownWriteUnchecked_ : !settledBefore(seen_.changedSec, seen_.changedNsec, lookedAt_)))
    return changed;
  // Change times are coarse: a change made just after our own write can
  // keep the time. Any change of a file shows in the boot sector, FATs or
  // root directory, so those are compared as well, until the change time
  // lies before a look that found them as we believe (where change times
  // are exact, once after each of our writes); a sector we have yet to
  // store (after a failed write) may hold anything.
  // Where change times are exact only the moment between our write and
  // our look after it is left, and a program that changes a file there
  // writes the boot sector, the first FAT or the root directory: the
  // second FAT, its copy, is not read again.
  struct timespec at {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &at);
  const std::uint32_t rootStart = layout_.rootStart(), dataStart = layout_.dataStart();
  const std::uint32_t skipFrom = exactTimes_ ? layout_.secondFatStart() : rootStart;
  now_.resize(onDisk_.size());
  try {
    device_->read(0, skipFrom, now_.data());
    device_->read(rootStart, dataStart - rootStart, &now_[rootStart * kSector]);
    for (std::uint32_t s = 0; s < dataStart && !changed; ++s)
      changed = !dirty_[s] && (s < skipFrom || s >= rootStart) &&
                std::memcmp(&now_[s * kSector], &onDisk_[s * kSector], kSector) != 0;
  } catch (const EInOutError&) {
    changed = true;
  }
  if (!changed) {
    lookedAt_ = at;
    ownWriteUnchecked_ = false;
  }
  return changed;
}

// A sector is marked only once reached (its bytes are the image's); the
// check is a byte, and keeps a sector never reached from being stored.
void SectorCache::markStructure(std::uint32_t s) {
  if (dirty_[s]) return;
  reach(s, 1);
  dirty_[s] = kStructure;
  dirtyList_.push_back(s);
}

void SectorCache::markData(std::uint32_t s) {
  if (dirty_[s] == kData) return;
  reach(s, 1);
  if (!dirty_[s]) dirtyList_.push_back(s);
  dirty_[s] = kData;
}

FlushPhase SectorCache::kindOf(std::uint32_t s) const {
  if (dirty_[s] == kData) return FlushPhase::Data;
  if (s >= layout_.fatStart() && s < layout_.rootStart())
    return s < layout_.secondFatStart() ? FlushPhase::FirstFat : FlushPhase::SecondFat;
  return FlushPhase::Directories;
}

void SectorCache::sortDirtyList() {
  std::sort(dirtyList_.begin(), dirtyList_.end());
  dirtyList_.erase(std::unique(dirtyList_.begin(), dirtyList_.end()), dirtyList_.end());
}

void SectorCache::noteOwnWrite() {
  seen_ = device_->stamp();
  ownWriteUnchecked_ = true;
}

void SectorCache::flush(bool dataOnly, const std::function<void()>& freeChains) {
  static constexpr FlushPhase kPhases[] = {FlushPhase::Data,          FlushPhase::FirstFat,
                                           FlushPhase::SecondFat,     FlushPhase::Directories,
                                           FlushPhase::FreedFirstFat, FlushPhase::FreedSecondFat};
  if (dirtyList_.empty() && !freeChains) return;
  sortDirtyList();
  bool wrote = false;
  try {
    for (FlushPhase phase : kPhases) {
      if (dataOnly && phase != FlushPhase::Data) break;
      if (phase == FlushPhase::FreedFirstFat) {
        if (freeChains) freeChains();
        sortDirtyList();
      }
      // The Freed phases store the FAT sectors marked again since.
      const FlushPhase kind = phase == FlushPhase::FreedFirstFat    ? FlushPhase::FirstFat
                              : phase == FlushPhase::FreedSecondFat ? FlushPhase::SecondFat
                                                                    : phase;
      wrote |= storeMarked(kind);
    }
  } catch (...) {
    noteOwnWrite();  // part of the failed write may have been stored
    throw;
  }
  // What was stored leaves the list (a flush of data alone leaves the
  // structure's).
  dirtyList_.erase(std::remove_if(dirtyList_.begin(), dirtyList_.end(), [this](std::uint32_t t) { return !dirty_[t]; }),
                   dirtyList_.end());
  if (wrote) noteOwnWrite();
}

bool SectorCache::storeMarked(FlushPhase kind) {
  const auto wanted = [&](std::uint32_t t) { return dirty_[t] && kindOf(t) == kind; };
  const std::uint32_t dataStart = layout_.dataStart();
  bool wrote = false;
  for (std::size_t i = 0; i < dirtyList_.size();) {
    const std::uint32_t s = dirtyList_[i];
    std::size_t j = i + 1;
    if (!wanted(s)) {
      i = j;
      continue;
    }
    std::uint32_t end = s + 1;
    while (j < dirtyList_.size() && dirtyList_[j] == end && wanted(end)) ++end, ++j;
    // Held slots go out as the device knows them.
    swapPending(s, end);
    wrote = true;
    try {
      device_->write(s, end - s, &img_[s * kSector]);
    } catch (...) {
      swapPending(s, end);
      throw;
    }
    if (s < dataStart) std::memcpy(&onDisk_[s * kSector], &img_[s * kSector], (std::min(end, dataStart) - s) * kSector);
    swapPending(s, end);
    std::fill(&dirty_[s], &dirty_[0] + end, 0);
    i = j;
  }
  return wrote;
}

SectorCache::PendingSlot* SectorCache::findPending(std::uint32_t entryOffset) {
  for (std::size_t i = 0; i < pendingCount_; ++i)
    if (pending_[i].offset == entryOffset) return &pending_[i];
  return nullptr;
}

SectorCache::PendingSlot& SectorCache::holdPending(std::uint32_t entryOffset, std::uint16_t oldChain) {
  if (pendingCount_ == pending_.size()) throw EInOutError(kTooManyOpenFiles);
  PendingSlot& p = pending_[pendingCount_++];
  p.offset = entryOffset;
  std::memcpy(p.onDisk.data(), &img_[entryOffset], p.onDisk.size());
  if (p.onDisk[0] == 0) p.onDisk[0] = kDeletedEntry;
  p.oldChain = oldChain;
  renewToken(p);
  return p;
}

void SectorCache::endPending(PendingSlot* slot) { *slot = pending_[--pendingCount_]; }

void SectorCache::swapPending(std::uint32_t from, std::uint32_t to) {
  for (std::size_t i = 0; i < pendingCount_; ++i)
    if (PendingSlot& p = pending_[i]; p.offset >= from * kSector && p.offset < to * kSector)
      std::swap_ranges(p.onDisk.begin(), p.onDisk.end(), &img_[p.offset]);
}

}  // namespace dos

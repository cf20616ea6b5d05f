#include "platform/dos/fat12/fat12_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/fat12/fat12_geometry.h"
#include "platform/dos/fat12/fat12_volume.h"

namespace dos {
using namespace fat12;
namespace {

std::string labelField(const std::string& label) {
  std::string field = label.empty() ? "NO NAME" : label;
  field.resize(11, ' ');
  return field;
}

// The boot sector of a blank disk: jump over the BPB, OEM name, the BPB of
// the format, the extended BPB, and a stub that prints a message, waits for
// a key and lets the BIOS try the next boot device.
std::array<std::uint8_t, kSector> blankBootSector(const Fat12Layout& layout, const std::string& label,
                                                   std::uint32_t serial) {
  std::array<std::uint8_t, kSector> b{};
  b[0] = 0xEB; b[1] = 0x3C; b[2] = 0x90;
  std::memcpy(&b[3], "MSDOS5.0", 8);
  put16(&b[11], kSector);
  b[13] = layout.sectorsPerCluster;
  put16(&b[14], 1);              // reserved sectors
  b[16] = 2;                     // FATs
  put16(&b[17], static_cast<std::uint16_t>(layout.rootEntries));
  put16(&b[19], static_cast<std::uint16_t>(layout.totalSectors));
  b[21] = layout.media;
  put16(&b[22], static_cast<std::uint16_t>(layout.fatSectors));
  put16(&b[24], layout.sectorsPerTrack);
  put16(&b[26], layout.heads);
  put32(&b[28], 0);              // hidden sectors
  put32(&b[32], 0);              // large sector count
  b[36] = 0x00;                  // drive number
  b[38] = 0x29;                  // extended BPB present
  put32(&b[39], serial);
  std::memcpy(&b[43], labelField(label).data(), 11);
  std::memcpy(&b[54], "FAT12   ", 8);
  static const std::uint8_t code[] = {
      0x31, 0xC0,        // xor ax,ax
      0x8E, 0xD8,        // mov ds,ax
      0xBE, 0x00, 0x00,  // mov si,message (patched below)
      0xFC,              // cld
      0xAC,              // next: lodsb
      0x08, 0xC0,        // or al,al
      0x74, 0x09,        // jz wait
      0xB4, 0x0E,        // mov ah,0Eh
      0xBB, 0x07, 0x00,  // mov bx,7
      0xCD, 0x10,        // int 10h
      0xEB, 0xF2,        // jmp next
      0x30, 0xE4,        // wait: xor ah,ah
      0xCD, 0x16,        // int 16h
      0xCD, 0x19,        // int 19h
  };
  constexpr std::size_t kCode = 0x3E;
  std::memcpy(&b[kCode], code, sizeof code);
  const char message[] = "\r\nNon-system disk or disk error\r\nReplace and press any key when ready\r\n";
  std::size_t msgAt = kCode + sizeof code;
  std::memcpy(&b[msgAt], message, sizeof message);  // with its NUL
  put16(&b[kCode + 5], static_cast<std::uint16_t>(0x7C00 + msgAt));
  b[510] = 0x55;
  b[511] = 0xAA;
  return b;
}

}  // namespace

namespace {


// An open file of an image. Its size and first cluster are read from its
// directory entry at each call, so several opens of one file agree.
class Fat12File : public DriveFile {
 public:
  // The file that created its entry (token from beginPending) commits it
  // when closed.
  Fat12File(std::shared_ptr<Fat12Volume> volume, std::uint32_t entry, bool canRead, bool canWrite,
            std::uint32_t token = 0)
      : v_(std::move(volume)), entry_(entry), canRead_(canRead), canWrite_(canWrite), token_(token) {
    std::memcpy(name_.data(), v_->entry(entry_), 11);
  }
  // As DOS closes what a program leaves open.
  ~Fat12File() override {
    try {
      close();
    } catch (const Exception&) {
    }
  }


  // A read of bytes the image already holds takes them as they stand: the
  // image was looked at when they were read from it or, for bytes a file
  // found there, when it was opened. A read that needs the device looks
  // first (refresh()): another program's change is read anew, never mixed
  // with what was read before it (sector_cache.h). So a file read in small
  // chunks costs one look per run read from the host, not one per chunk.
  std::size_t read(void* buffer, std::size_t count) override {
    requireOpen(false);
    if (!canRead_) failIo(kAccessDenied);
    std::uint32_t size = fileSize();
    if (pos_ >= size || count == 0) return 0;
    std::size_t n = std::min<std::size_t>(count, size - pos_);
    std::uint16_t c = clusterAtPosition();
    if (!held(c, n)) {
      requireOpen(true);
      size = fileSize();
      if (pos_ >= size) return 0;
      n = std::min<std::size_t>(count, size - pos_);
      c = clusterAtPosition();
      reachAhead(c, size, n);
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    const std::uint32_t cluster = v_->clusterBytes();
    while (done < n && v_->isDataCluster(c)) {
      std::size_t within = (pos_ + done) % cluster;
      std::size_t step = std::min<std::size_t>(n - done, cluster - within);
      std::memcpy(out + done, v_->clusterData(c) + within, step);
      done += step;
      c = v_->fat(c);
    }
    pos_ += static_cast<std::uint32_t>(done);
    return done;
  }

  std::size_t write(const void* buffer, std::size_t count) override {
    requireOpen();
    if (!canWrite_) failIo(kAccessDenied);
    v_->requireWritable();
    std::size_t n;
    if (count == 0) {
      // As DOS: a write of no bytes sets the file's end at the position.
      setEnd(pos_);
      n = 0;
    } else {
      n = place(pos_, static_cast<const std::uint8_t*>(buffer), count);
      pos_ += static_cast<std::uint32_t>(n);
    }
    // The data now; the FAT and the entry that reach it when the file is
    // closed, each sector once.
    v_->flushData();
    return n;
  }

  std::uint32_t size() override {
    requireOpen();
    return fileSize();
  }
  std::uint32_t position() override { return pos_; }
  void seek(std::uint32_t position) override { pos_ = position; }
  void close() override {
    if (!v_) return;
    auto v = std::move(v_);
    v->commit(entry_, token_);
  }
  bool abandon() override {
    if (!v_) return false;
    auto v = std::move(v_);
    return v->abandon(entry_, token_);
  }
  std::optional<std::uint32_t> time() override {
    requireOpen();
    return static_cast<std::uint32_t>(get16(&e()[24])) << 16 | get16(&e()[22]);
  }
  // Stored with the entry when the file is closed.
  void setTime(std::uint32_t dosTime) override {
    requireOpen();
    const std::uint32_t t = clampDosTime(dosTime);
    put16(&e()[22], static_cast<std::uint16_t>(t));
    put16(&e()[24], static_cast<std::uint16_t>(t >> 16));
    v_->markEntryDirty(entry_);
    timeKept_ = true;
  }

 private:
  // The file is open and its entry still names it; with look, the image
  // is first looked at for another program's change (refresh()), without
  // it an image found unusable at the last look stays refused.
  void requireOpen(bool look = true) {
    if (!v_) failIo(kAccessDenied);
    if (look)
      v_->refresh();
    else
      v_->requireSound();
    // A file deleted while open (here or by another program) is gone.
    if (!v_->holdsEntry(entry_)) failIo(kFileNotFound);
    const std::uint8_t* e = v_->entry(entry_);
    if (std::memcmp(e, name_.data(), 11) != 0 || e[11] == kLongNameAttr || (e[11] & (faVolumeID | faDirectory)))
      failIo(kFileNotFound);
  }
  std::uint8_t* e() { return v_->entry(entry_); }

  // The cluster of the position. Only the links up to it are followed: a
  // file is read in small chunks, and a whole chain per chunk costs the
  // square. The chains of a checked image are sound, and the walk is
  // bounded by the position.
  // The place of the last read is kept while no chain changed, so that a
  // file read in order follows each link once.
  std::uint16_t clusterAtPosition() {
    const std::uint32_t target = pos_ / v_->clusterBytes();
    std::uint32_t i = 0;
    std::uint16_t c = start();
    if (placeKept_ && placeGeneration_ == v_->generation() && placeStart_ == c && placeIndex_ <= target) {
      i = placeIndex_;
      c = placeCluster_;
    }
    for (; i < target && v_->isDataCluster(c); ++i) c = v_->fat(c);
    placeKept_ = true;
    placeGeneration_ = v_->generation();
    placeStart_ = start();
    placeIndex_ = i;
    placeCluster_ = c;
    return c;
  }
  // Whether the image holds the n bytes from the position, whose cluster
  // is c.
  bool held(std::uint16_t c, std::size_t n) {
    const std::uint32_t cluster = v_->clusterBytes();
    std::uint32_t count = static_cast<std::uint32_t>((pos_ % cluster + n - 1) / cluster + 1);
    for (; count > 0 && v_->isDataCluster(c); c = v_->fat(c), --count)
      if (!v_->clusterHeld(c)) return false;
    return true;
  }

  // Reaches the clusters of a read of n bytes at the position, whose
  // cluster is c, and of the file's next kReadAhead bytes not yet held, in runs of
  // consecutive clusters: the device is asked once per run, not once per
  // cluster of a file read in small chunks, and for the file's own
  // clusters only.
  static constexpr std::size_t kReadAhead = 64 * 1024;
  void reachAhead(std::uint16_t c, std::uint32_t size, std::size_t n) {
    const std::uint32_t cluster = v_->clusterBytes();
    const std::uint64_t end = std::min<std::uint64_t>(size, std::uint64_t{pos_} + std::max(n, kReadAhead));
    std::uint32_t count = static_cast<std::uint32_t>((end - 1) / cluster - pos_ / cluster + 1);
    std::uint16_t run = c;
    std::uint32_t length = 0;
    const std::uint32_t needed = static_cast<std::uint32_t>((pos_ % cluster + n - 1) / cluster + 1);
    for (std::uint16_t k = c, i = 0; count > 0 && v_->isDataCluster(k); k = v_->fat(k), --count, ++i) {
      // Past the read's own clusters a held one ends the look ahead.
      if (i >= needed && v_->clusterHeld(k)) break;
      if (length > 0 && k != run + length) {
        v_->reachClusters(run, length);
        run = k;
        length = 0;
      }
      ++length;
    }
    v_->reachClusters(run, length);
  }
  std::uint32_t fileSize() { return get32(&e()[28]); }
  std::uint16_t start() { return get16(&e()[26]); }

  // Writes count bytes at pos, growing the chain as far as the disk allows;
  // returns the bytes placed. The gap between the old end and pos reads as
  // zeros.
  std::size_t place(std::uint32_t pos, const std::uint8_t* data, std::size_t count) {
    std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(pos) + count, 0xFFFFFFFFu);
    std::uint32_t size = fileSize();
    auto clusters = v_->chain(start());
    const std::uint32_t cluster = v_->clusterBytes();
    std::uint64_t needed = (end + cluster - 1) / cluster;
    while (clusters.size() < needed) {
      std::uint16_t c = v_->allocate();
      if (c == 0) break;
      // A new cluster is stored whole, so that its slack past the file's
      // end is zeros on the image, not what a deleted file left there.
      std::memset(v_->clusterData(c), 0, cluster);
      v_->markClusterDirty(c);
      if (clusters.empty())
        put16(&e()[26], c);
      else
        v_->setFat(clusters.back(), c);
      clusters.push_back(c);
    }
    std::uint64_t capacity = static_cast<std::uint64_t>(clusters.size()) * cluster;
    std::size_t n = pos >= capacity ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(end, capacity) - pos);
    // Bytes are placed and marked by sector: a cluster's other sectors
    // keep what they hold, and only sectors that changed are written.
    auto at = [&](std::uint64_t byte) { return v_->clusterData(clusters[byte / cluster]) + byte % cluster; };
    auto dirtySector = [&](std::uint64_t byte) {
      v_->markDataDirty(v_->clusterSector(clusters[byte / cluster]) + static_cast<std::uint32_t>(byte % cluster) / kSector);
    };
    const std::uint64_t gapEnd = std::min<std::uint64_t>(pos, capacity);
    for (std::uint64_t b = size; b < gapEnd;) {
      std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(gapEnd - b, kSector - b % kSector));
      std::memset(at(b), 0, step);
      dirtySector(b);
      b += step;
    }
    std::size_t done = 0;
    while (done < n) {
      std::uint64_t b = pos + done;
      std::size_t step = std::min<std::size_t>(n - done, kSector - b % kSector);
      std::memcpy(at(b), data + done, step);
      dirtySector(b);
      done += step;
    }
    if (n > 0 && pos + n > size) put32(&e()[28], static_cast<std::uint32_t>(pos + n));
    e()[11] |= faArchive;
    if (!timeKept_) v_->stampEntry(entry_);
    return n;
  }

  void setEnd(std::uint32_t pos) {
    std::uint32_t size = fileSize();
    if (pos > size) {
      std::vector<std::uint8_t> zeros(pos - size, 0);
      place(size, zeros.data(), zeros.size());
      return;
    }
    auto clusters = v_->chain(start());
    const std::uint32_t cluster = v_->clusterBytes();
    std::size_t keep = (pos + cluster - 1) / cluster;
    put32(&e()[28], pos);
    if (keep == 0) put16(&e()[26], 0);
    e()[11] |= faArchive;
    if (!timeKept_) v_->stampEntry(entry_);
    // A shorter entry first, then the shorter chain: never an entry whose
    // size lies beyond its chain.
    if (!v_->isPending(entry_)) v_->flush();
    if (keep == 0) {
      if (!clusters.empty()) v_->freeChain(clusters[0]);
    } else if (keep < clusters.size()) {
      v_->freeChain(clusters[keep]);
      v_->setFat(clusters[keep - 1], kEndOfChain);
    }
  }

  std::shared_ptr<Fat12Volume> v_;
  std::uint32_t entry_;
  RawName name_;
  bool canRead_, canWrite_;
  std::uint32_t token_;
  std::uint32_t pos_ = 0;
  bool timeKept_ = false;  // setTime: writes no longer stamp the entry
  // The last place found in the chain: cluster placeCluster_ is the
  // placeIndex_-th of the chain from placeStart_ as it stood at
  // placeGeneration_.
  bool placeKept_ = false;
  std::uint64_t placeGeneration_ = 0;
  std::uint16_t placeStart_ = 0, placeCluster_ = 0;
  std::uint32_t placeIndex_ = 0;
};

// The parent directory's cluster and the entry of a path, if it exists.
struct Located {
  std::uint16_t parent;
  RawName raw;
  std::optional<std::uint32_t> entry;
};

Located locate(Fat12Volume& v, const DrivePath& path) {
  if (path.empty()) failIo(kAccessDenied);
  DrivePath dir(path.begin(), path.end() - 1);
  Located l{v.resolveDir(dir), toRawName(path.back()), std::nullopt};
  l.entry = v.find(l.parent, l.raw);
  return l;
}

}  // namespace

void writeBlankFloppyImage(int fd, const std::filesystem::path& hostFile, const Fat12Layout& layout,
                           const std::string& label, std::optional<std::uint32_t> serial,
                           std::optional<std::uint32_t> labelTime) {
  std::string cut = label.substr(0, 11);
  for (char& c : cut) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80 || !isLabelByte(b)) failIo(kPathNotFound);
  }
  std::uint32_t now = labelTime.value_or(dosTimeNow());
  // Only the system area is written; the data area is a hole of the
  // host file that reads as zeros, as mkfs.fat leaves it.
  std::vector<std::uint8_t> area(layout.dataStart() * kSector, 0);
  auto boot = blankBootSector(
      layout, cut, serial.value_or(now ^ static_cast<std::uint32_t>(std::hash<std::string>{}(hostFile.string()))));
  std::memcpy(area.data(), boot.data(), boot.size());
  for (std::uint32_t copy = 0; copy < 2; ++copy) {
    std::uint8_t* f = &area[(layout.fatStart() + copy * layout.fatSectors) * kSector];
    f[0] = layout.media;
    f[1] = 0xFF;
    f[2] = 0xFF;
  }
  if (!cut.empty()) {
    std::uint8_t* e = &area[layout.rootStart() * kSector];
    std::string field = cut;
    field.resize(11, ' ');
    std::memcpy(e, field.data(), 11);
    e[11] = faVolumeID;
    put16(&e[22], static_cast<std::uint16_t>(now));
    put16(&e[24], static_cast<std::uint16_t>(now >> 16));
  }
  int err = ::ftruncate(fd, static_cast<off_t>(layout.imageBytes())) == 0 ? 0 : errno;
  for (std::size_t done = 0; err == 0 && done < area.size();) {
    ssize_t n = ::pwrite(fd, area.data() + done, area.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // A host that stores writes late (NFS) tells of their failure at a
  // close: a copy of fd is closed to hear it, fd keeps its locks.
  int copy = err == 0 ? ::dup(fd) : -1;
  if (err == 0 && (copy < 0 || ::close(copy) != 0)) err = errno;
  if (err != 0) throwMachineError({"Cannot write floppy image ", hostFile.native(), ": ", std::strerror(err)});
}

void writeBlankFloppyImage(int fd, const std::filesystem::path& hostFile, const std::string& label,
                           std::optional<std::uint32_t> serial, std::optional<std::uint32_t> labelTime) {
  writeBlankFloppyImage(fd, hostFile, kFloppy144, label, serial, labelTime);
}

void formatFloppyImage(const std::filesystem::path& hostFile, const std::string& label,
                       std::optional<std::uint32_t> serial, std::optional<std::uint32_t> labelTime) {
  formatFloppyImage(hostFile, kFloppy144, label, serial, labelTime);
}

const Fat12Layout& floppyLayoutOf(const std::filesystem::path& hostFile) {
  auto device = HostSectorDevice::open(hostFile);
  return layoutOfImage(*device, device->stamp());
}

void formatFloppyImage(const std::filesystem::path& hostFile, const Fat12Layout& layout, const std::string& label,
                       std::optional<std::uint32_t> serial, std::optional<std::uint32_t> labelTime) {
  // Written under a hidden name beside the final one and renamed into
  // place when complete, so that a writer killed meanwhile leaves no cut
  // image under the final name (an old image there stays as it was). The
  // rename takes the name itself: a link standing there is replaced, not
  // followed. The temporary's flock() is held while it is written, as a
  // floppy drive's blank maker holds its own: a floppy drive over the
  // folder removes the temporary of a writer that was killed (its lock
  // free, unchanged for a while) with its next blank.
  std::filesystem::path temp;
  int fd = -1;
  for (unsigned n = 0; fd < 0 && n < 100; ++n) {
    temp = hostFile;
    temp.replace_filename("." + hostFile.filename().string() + "." + std::to_string(::getpid()) + "." +
                          std::to_string(n) + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throwMachineError({"Cannot create floppy image ", hostFile.native(), ": ", std::strerror(errno)});
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  try {
    writeBlankFloppyImage(fd, hostFile, layout, label, serial, labelTime);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  int err = ::close(fd) == 0 ? 0 : errno;
  if (err == 0 && ::rename(temp.c_str(), hostFile.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    throwMachineError({"Cannot write floppy image ", hostFile.native(), ": ", std::strerror(err)});
  }
}

Fat12ImageDrive::Fat12ImageDrive(const std::filesystem::path& hostFile)
    : Fat12ImageDrive(HostSectorDevice::open(hostFile)) {}

Fat12ImageDrive::Fat12ImageDrive(std::unique_ptr<SectorDevice> device)
    : volume_(std::make_shared<Fat12Volume>(std::move(device))) {}

Fat12ImageDrive::~Fat12ImageDrive() = default;

const std::filesystem::path& Fat12ImageDrive::hostFile() const { return volume_->hostFile(); }

const Fat12Layout& Fat12ImageDrive::layout() const {
  volume_->refresh();
  return volume_->layout();
}

std::uint32_t Fat12ImageDrive::freeBytes() const {
  volume_->refresh();
  return volume_->freeClusters() * volume_->clusterBytes();
}

std::vector<DirEntry> Fat12ImageDrive::list(const DrivePath& dir) {
  Fat12Volume& v = *volume_;
  v.refresh();
  std::uint16_t cluster = v.resolveDir(dir);
  std::vector<DirEntry> out;
  for (std::uint32_t off : v.usedEntries(cluster)) {
    const std::uint8_t* e = v.entry(off);
    if (e[11] == kLongNameAttr || Fat12Volume::isDotEntry(e)) continue;
    if (Fat12Volume::isLabelEntry(e) && cluster != 0) continue;
    out.push_back(v.describe(off));
  }
  return out;
}

std::optional<DirEntry> Fat12ImageDrive::stat(const DrivePath& path) {
  volume_->refresh();
  if (path.empty()) return DirEntry{"", faDirectory, 0, 0};
  try {
    Located l = locate(*volume_, path);
    if (!l.entry) return std::nullopt;
    return volume_->describe(*l.entry);
  } catch (const EInOutError&) {
    return std::nullopt;  // a parent that is missing or not a directory
  }
}

std::filesystem::path Fat12ImageDrive::hostPathOf(const DrivePath& path) {
  return path.empty() ? volume_->hostFile() : std::filesystem::path();
}

void Fat12ImageDrive::makeDir(const DrivePath& path) {
  Fat12Volume& v = *volume_;
  v.refresh();
  v.requireWritable();
  Located l = locate(v, path);
  if (l.entry) failIo(kAccessDenied);
  auto slot = v.freeEntry(l.parent);
  if (!slot) failIo(kAccessDenied);
  std::uint16_t c = v.allocate();
  if (c == 0) {
    v.flush();  // a grown parent stays grown, as on DOS
    failIo(kAccessDenied);
  }
  std::uint8_t* data = v.clusterData(c);
  std::memset(data, 0, v.clusterBytes());
  v.markClusterDirty(c);
  v.writeEntry(*slot, l.raw, faDirectory, c, 0);
  // "." and ".." with the stamps of the new entry.
  std::memcpy(data, v.entry(*slot), 32);
  std::memcpy(data, ".          ", 11);
  std::memcpy(data + 32, v.entry(*slot), 32);
  std::memcpy(data + 32, "..         ", 11);
  put16(data + 32 + 26, l.parent);
  v.flush();
}

void Fat12ImageDrive::removeFile(const DrivePath& path) {
  Fat12Volume& v = *volume_;
  v.refresh();
  Located l = locate(v, path);
  if (!l.entry) failIo(kFileNotFound);
  std::uint8_t* e = v.entry(*l.entry);
  if (e[11] & (faReadOnly | faDirectory)) failIo(kAccessDenied);
  v.requireWritable();
  // The entry goes first, then its chain: never an entry over free clusters.
  if (v.isPending(*l.entry))
    v.dropPending(*l.entry, get16(&e[26]));
  else
    v.releaseLater(get16(&e[26]));
  // The long-name parts that other systems keep just before an entry go
  // with it; left behind they would be orphans to a checker.
  auto used = v.usedEntries(l.parent);
  auto at = std::find(used.begin(), used.end(), *l.entry);
  while (at != used.begin() && v.entry(*(at - 1))[11] == kLongNameAttr) {
    --at;
    v.entry(*at)[0] = kDeleted;
    v.markEntryDirty(*at);
  }
  e[0] = kDeleted;
  v.markEntryDirty(*l.entry);
  v.flush();
}

void Fat12ImageDrive::setAttr(const DrivePath& path, std::uint8_t attr) {
  Fat12Volume& v = *volume_;
  v.refresh();
  Located l = locate(v, path);
  if (!l.entry) failIo(kFileNotFound);
  v.requireWritable();
  std::uint8_t* e = v.entry(*l.entry);
  constexpr std::uint8_t kSettable = faReadOnly | faHidden | faSysFile | faArchive;
  e[11] = static_cast<std::uint8_t>((e[11] & faDirectory) | (attr & kSettable));
  v.markEntryDirty(*l.entry);
  v.flush();
}

std::unique_ptr<DriveFile> Fat12ImageDrive::open(const DrivePath& path, OpenAccess access) {
  Fat12Volume& v = *volume_;
  v.refresh();
  Located l = locate(v, path);
  if (!l.entry) failIo(kFileNotFound);
  std::uint8_t attr = v.entry(*l.entry)[11];
  if (attr & faDirectory) failIo(kAccessDenied);
  bool writes = access != OpenAccess::Read;
  if (writes && (attr & faReadOnly)) failIo(kAccessDenied);
  if (writes) v.requireWritable();
  return std::make_unique<Fat12File>(volume_, *l.entry, access != OpenAccess::Write, writes);
}

std::unique_ptr<DriveFile> Fat12ImageDrive::create(const DrivePath& path) {
  Fat12Volume& v = *volume_;
  v.refresh();
  Located l = locate(v, path);
  v.requireWritable();
  std::uint32_t off, token;
  // The new file is pending until it is closed: an old file of the name
  // stays whole on the image until then, and a new name appears only with
  // all its bytes.
  if (l.entry) {
    off = *l.entry;
    std::uint8_t* e = v.entry(off);
    if (e[11] & (faReadOnly | faDirectory)) failIo(kAccessDenied);
    if (v.isPending(off)) v.freeChain(get16(&e[26]));  // an unfinished file the image never saw
    token = v.beginPending(off, get16(&e[26]));
  } else {
    auto slot = v.freeEntry(l.parent);
    if (!slot) failIo(kAccessDenied);
    off = *slot;
    token = v.beginPending(off, 0);
  }
  v.writeEntry(off, l.raw, faArchive, 0, 0);
  return std::make_unique<Fat12File>(volume_, off, false, true, token);
}

void Fat12ImageDrive::setTime(const DrivePath& path, std::uint32_t dosTime) {
  Fat12Volume& v = *volume_;
  v.refresh();
  Located l = locate(v, path);
  if (!l.entry) failIo(kFileNotFound);
  v.requireWritable();
  std::uint8_t* e = v.entry(*l.entry);
  const std::uint32_t t = clampDosTime(dosTime);
  put16(&e[22], static_cast<std::uint16_t>(t));
  put16(&e[24], static_cast<std::uint16_t>(t >> 16));
  v.markEntryDirty(*l.entry);
  v.flush();
}

void Fat12ImageDrive::setFixedTime(std::uint32_t dosTime) { volume_->fixedTime = dosTime; }

void Fat12ImageDrive::setCreationStamps(bool stamps) { volume_->creationStamps = stamps; }

std::uint32_t Fat12ImageDrive::serialNumber() const {
  Fat12Volume& v = *volume_;
  v.refresh();
  const std::uint8_t* boot = v.sector(0);
  return boot[38] == 0x29 ? get32(&boot[39]) : 0;
}

void Fat12ImageDrive::setSerialNumber(std::uint32_t serial) {
  Fat12Volume& v = *volume_;
  v.refresh();
  v.requireWritable();
  std::uint8_t* boot = v.sector(0);
  if (boot[38] != 0x29) failIo(kAccessDenied);
  put32(&boot[39], serial);
  v.markDirty(0);
  v.flush();
}

std::string Fat12ImageDrive::label() {
  volume_->refresh();
  auto entries = volume_->labelEntries();
  if (entries.empty()) return "";
  return volume_->describe(entries.front()).name;
}

void Fat12ImageDrive::setLabel(const std::string& text) {
  Fat12Volume& v = *volume_;
  v.refresh();
  std::string cut = trimRight(text.substr(0, 11));
  for (char& c : cut) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80 || !isLabelByte(b)) failIo(kPathNotFound);
  }
  v.requireWritable();
  auto entries = v.labelEntries();
  // A disk keeps one label entry: extras are dropped, the first reused.
  for (std::size_t i = cut.empty() ? 0 : 1; i < entries.size(); ++i) {
    v.entry(entries[i])[0] = kDeleted;
    v.markEntryDirty(entries[i]);
  }
  if (!cut.empty()) {
    std::optional<std::uint32_t> slot;
    if (!entries.empty())
      slot = entries.front();
    else
      slot = v.freeEntry(0);
    if (!slot) failIo(kAccessDenied);
    std::string field = cut;
    field.resize(11, ' ');
    RawName raw;
    std::memcpy(raw.data(), field.data(), 11);
    v.writeEntry(*slot, raw, faVolumeID, 0, 0);
  }
  v.syncBootLabel();
  v.flush();
}

}  // namespace dos

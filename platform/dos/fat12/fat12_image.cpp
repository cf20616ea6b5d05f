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
#include "platform/dos/fat12/fat12_layout.h"
#include "platform/dos/fat12/sector_cache.h"

namespace dos {
namespace {

// One place raises the DOS errors of the image, so each check stays a call.
[[noreturn]] void failIo(int code) { throw EInOutError(code); }

// The 1.44M layout (fat12_layout.h). Data cluster c (2..2848) is sector
// kDataStart + c - 2.
constexpr const Fat12Layout& kLayout = kFloppy144;
constexpr std::uint32_t kSector = Fat12Layout::kSectorBytes;
constexpr std::uint32_t kTotalSectors = kLayout.totalSectors;
constexpr std::uint32_t kFatStart = kLayout.fatStart();
constexpr std::uint32_t kFatSectors = kLayout.fatSectors;
constexpr std::uint32_t kRootStart = kLayout.rootStart();  // 19
constexpr std::uint32_t kRootEntries = kLayout.rootEntries;
constexpr std::uint32_t kDataStart = kLayout.dataStart();  // 33
constexpr std::uint16_t kFirstCluster = Fat12Layout::kFirstCluster;
constexpr std::uint16_t kLastCluster = kLayout.lastCluster();    // 2848
constexpr std::uint16_t kClusterCount = kLayout.clusterCount();  // 2847
constexpr std::uint8_t kMedia = kLayout.media;
constexpr std::uint16_t kEndOfChain = 0xFFF;
constexpr std::uint16_t kBadCluster = 0xFF7;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kLongNameAttr = 0x0F;

using RawName = std::array<char, 11>;

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Characters a DOS file name may hold besides letters and digits; bytes of
// the upper code page half are national letters and allowed as well.
bool isNameByte(std::uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// A label may hold spaces and lower-case letters, but no control byte and
// none of the characters DOS's LABEL refuses.
bool isLabelByte(std::uint8_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  return std::strchr("*?/\\|.,;:+=[]<>\"", c) == nullptr;
}

// An 8.3 component ("README.TXT") as the 11 bytes of a directory entry.
// Throws kPathNotFound for anything that is not a plain DOS name.
RawName toRawName(const std::string& component) {
  RawName raw;
  raw.fill(' ');
  auto dot = component.find('.');
  std::string base = component.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    failIo(kPathNotFound);
  auto put = [](const std::string& part, char* out) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      auto c = static_cast<std::uint8_t>(part[i]);
      if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
      if (!isNameByte(c)) failIo(kPathNotFound);
      out[i] = static_cast<char>(c);
    }
  };
  put(base, raw.data());
  put(ext, raw.data() + 8);
  return raw;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The 11 bytes of an entry as "NAME.EXT", undoing the 05h escape of a name
// whose first byte is E5h.
std::string fromRawName(const std::uint8_t* raw) {
  std::string base(reinterpret_cast<const char*>(raw), 8);
  if (static_cast<std::uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(kDeleted);
  std::string ext(reinterpret_cast<const char*>(raw) + 8, 3);
  base = trimRight(base);
  ext = trimRight(ext);
  return ext.empty() ? base : base + "." + ext;
}

// True when an on-disk name part is letters of a DOS name followed only by
// padding spaces, and not empty when it must hold something.
bool isValidNamePart(const std::uint8_t* p, std::size_t n, bool mayBeEmpty) {
  std::size_t len = n;
  while (len > 0 && p[len - 1] == ' ') --len;
  if (len == 0) return mayBeEmpty;
  for (std::size_t i = 0; i < len; ++i)
    if (!isNameByte(p[i])) return false;
  return true;
}


std::string labelField(const std::string& label) {
  std::string field = label.empty() ? "NO NAME" : label;
  field.resize(11, ' ');
  return field;
}

// The boot sector of a blank disk: jump over the BPB, OEM name, the 1.44M
// BPB, the extended BPB, and a stub that prints a message, waits for a key
// and lets the BIOS try the next boot device.
std::array<std::uint8_t, kSector> blankBootSector(const std::string& label, std::uint32_t serial) {
  std::array<std::uint8_t, kSector> b{};
  b[0] = 0xEB; b[1] = 0x3C; b[2] = 0x90;
  std::memcpy(&b[3], "MSDOS5.0", 8);
  put16(&b[11], kSector);
  b[13] = 1;                     // sectors per cluster
  put16(&b[14], 1);              // reserved sectors
  b[16] = 2;                     // FATs
  put16(&b[17], kRootEntries);
  put16(&b[19], kTotalSectors);
  b[21] = kMedia;
  put16(&b[22], kFatSectors);
  put16(&b[24], kLayout.sectorsPerTrack);
  put16(&b[26], kLayout.heads);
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

[[noreturn]] void damaged(const std::filesystem::path& file, const std::string& what) {
  throwMachineError({"Floppy image ", file.native(), " cannot be used: ", what});
}

}  // namespace

// The file system of one open image.
class Fat12Volume {
 public:
  explicit Fat12Volume(std::unique_ptr<SectorDevice> device);
  Fat12Volume(const Fat12Volume&) = delete;
  Fat12Volume& operator=(const Fat12Volume&) = delete;

  const std::filesystem::path& hostFile() const { return host_; }

  // --- sectors ---
  std::uint8_t* sector(std::uint32_t s) { return cache_.sector(s); }
  std::uint8_t* clusterData(std::uint16_t c) {
    if (c < kFirstCluster || c > kLastCluster) failIo(kWriteFault);
    return sector(kDataStart + c - kFirstCluster);
  }
  // A changed sector of the file system's structure (boot sector, FAT,
  // directory), or of data that nothing reaches before the structure is
  // written: a file's clusters, a directory's new cluster. Data goes to the
  // device first, so that whatever reaches it is complete when reached.
  void markDirty(std::uint32_t s) { cache_.markStructure(s); }
  void markDataDirty(std::uint32_t s) { cache_.markData(s); }
  void markEntryDirty(std::uint32_t entryOffset) { markDirty(entryOffset / kSector); }
  // The packed time of entries written now; 0: the host's clock.
  std::uint32_t fixedTime = 0;
  // Whether entries get creation and access stamps (DOS 7 and later keep
  // them; earlier DOS leaves those bytes zero).
  bool creationStamps = true;
  // Writes every changed sector to the device, in the order that keeps the
  // image sound after a kill at any write: data, the first FAT, the second,
  // the boot sector and directories, then the FATs again with the chains
  // released since (which a directory entry no longer reaches).
  void flush(bool dataOnly = false);
  // Writes only changed data sectors: what a file write stores at once.
  void flushData() { flush(true); }
  // A file created (or re-created over an old one) is "pending" until it is
  // closed: the device sees its slot as it was before (free, or the old
  // file) until commit() stores the entry and releases the old chain.
  // Returns the token that commit() needs; a file created again over its
  // own pending entry gets a new token, so the first one's close commits
  // nothing.
  std::uint32_t beginPending(std::uint32_t entryOffset, std::uint16_t oldChain) {
    if (Pending* p = cache_.findPending(entryOffset)) return cache_.renewToken(*p);
    return cache_.holdPending(entryOffset, oldChain).token;
  }
  bool isPending(std::uint32_t entryOffset) { return cache_.findPending(entryOffset) != nullptr; }
  void commit(std::uint32_t entryOffset, std::uint32_t token) {
    Pending* p = cache_.findPending(entryOffset);
    if (p && p->token == token) {
      markEntryDirty(entryOffset);
      endPending(p);
    }
    flush();  // for a file that was only opened: what it changed
  }
  // Drops a pending file as if it had never been created: its slot goes
  // back to what the device holds (the old file of the name, or a free
  // slot) and its own chain is freed. False, and closed as commit() closes,
  // when the file is not pending (it was opened, or created again since).
  bool abandon(std::uint32_t entryOffset, std::uint32_t token) {
    Pending* p = cache_.findPending(entryOffset);
    if (!p || p->token != token) {
      commit(entryOffset, token);
      return false;
    }
    std::uint16_t chain = get16(&img()[entryOffset + 26]);
    std::memcpy(&img()[entryOffset], p->onDisk.data(), 32);
    cache_.endPending(p);  // the old chain stays its file's
    freeChain(chain);
    flush();
    return true;
  }
  // Drops a pending entry whose file was deleted: its chain is freed at
  // once (the device never reached it), the old file's after the entry.
  void dropPending(std::uint32_t entryOffset, std::uint16_t chainStart) {
    endPending(cache_.findPending(entryOffset));
    freeChain(chainStart);
  }
  // Frees a chain at the end of the next flush, once the directory that
  // reached it has been written.
  void releaseLater(std::uint16_t start) {
    if (start != 0) release_.push_back(start);
  }
  // Reads the image again when another program has changed the host file
  // since we last read or wrote it; throws EMachineError while the file as
  // it now stands cannot be used. Every operation starts with it.
  void refresh();
  void requireWritable() const {
    if (cache_.readOnly()) failIo(kAccessDenied);
  }

  // --- FAT ---
  std::uint16_t fat(std::uint16_t c, std::uint32_t copy = 0) const {
    const std::uint8_t* f = &img()[(kFatStart + copy * kFatSectors) * kSector];
    std::uint32_t at = c + c / 2;
    std::uint16_t pair = static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
    return (c & 1) ? pair >> 4 : pair & 0x0FFF;
  }
  // Sets an entry in both FAT copies.
  void setFat(std::uint16_t c, std::uint16_t value) {
    std::uint32_t at = c + c / 2;
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
      std::uint32_t base = (kFatStart + copy * kFatSectors) * kSector;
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
  static bool isDataCluster(std::uint16_t v) { return v >= kFirstCluster && v <= kLastCluster; }
  // The clusters of a chain in order. The chains of a checked image are
  // sound; the limit only guards against a fault of our own.
  std::vector<std::uint16_t> chain(std::uint16_t start) const {
    std::vector<std::uint16_t> out;
    for (std::uint16_t c = start; isDataCluster(c); c = fat(c)) {
      out.push_back(c);
      if (out.size() > kClusterCount) failIo(kWriteFault);
    }
    return out;
  }
  // A free cluster marked as the end of a chain, or 0 when the disk is full.
  std::uint16_t allocate() {
    for (std::uint32_t i = 0; i < kClusterCount; ++i) {
      auto c = static_cast<std::uint16_t>(kFirstCluster + (hint_ - kFirstCluster + i) % kClusterCount);
      if (fat(c) == 0) {
        setFat(c, kEndOfChain);
        hint_ = c;
        return c;
      }
    }
    return 0;
  }
  void freeChain(std::uint16_t start) {
    for (std::uint16_t c : chain(start)) setFat(c, 0);
  }
  std::uint32_t freeClusters() const {
    std::uint32_t n = 0;
    for (std::uint16_t c = kFirstCluster; c <= kLastCluster; ++c) n += fat(c) == 0;
    return n;
  }

  // --- directories ---
  // Directories are named by their first cluster; 0 is the root.
  std::vector<std::uint32_t> dirSectors(std::uint16_t dirCluster) const {
    std::vector<std::uint32_t> out;
    if (dirCluster == 0) {
      for (std::uint32_t s = kRootStart; s < kDataStart; ++s) out.push_back(s);
    } else {
      for (std::uint16_t c : chain(dirCluster)) out.push_back(kDataStart + c - kFirstCluster);
    }
    return out;
  }
  std::uint8_t* entry(std::uint32_t offset) { return &img()[offset]; }
  // Offsets of the used entries of a directory up to its end mark, in order.
  std::vector<std::uint32_t> usedEntries(std::uint16_t dirCluster) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s : dirSectors(dirCluster)) {
      for (std::uint32_t i = 0; i < kSector / 32; ++i) {
        std::uint32_t off = s * kSector + i * 32;
        std::uint8_t first = img()[off];
        if (first == 0x00) return out;
        if (first != kDeleted) out.push_back(off);
      }
    }
    return out;
  }
  static bool isDotEntry(const std::uint8_t* e) { return e[0] == '.'; }
  static bool isLabelEntry(const std::uint8_t* e) {
    return e[11] != kLongNameAttr && (e[11] & faVolumeID);
  }
  static bool isFileOrDir(const std::uint8_t* e) {
    return e[11] != kLongNameAttr && !(e[11] & faVolumeID) && !isDotEntry(e);
  }
  // The entry of a name in a directory (files and directories only).
  std::optional<std::uint32_t> find(std::uint16_t dirCluster, const RawName& raw) {
    RawName stored = raw;
    if (static_cast<std::uint8_t>(stored[0]) == kDeleted) stored[0] = 0x05;
    for (std::uint32_t off : usedEntries(dirCluster)) {
      const std::uint8_t* e = &img()[off];
      if (isFileOrDir(e) && std::memcmp(e, stored.data(), 11) == 0) return off;
    }
    return std::nullopt;
  }
  // The first cluster of a directory path; kPathNotFound when it is missing.
  std::uint16_t resolveDir(const DrivePath& dir) {
    std::uint16_t cluster = 0;
    for (const std::string& part : dir) {
      auto off = find(cluster, toRawName(part));
      if (!off || !(img()[*off + 11] & faDirectory)) failIo(kPathNotFound);
      cluster = get16(&img()[*off + 26]);
    }
    return cluster;
  }
  // A free entry in a directory, growing a subdirectory by a cluster when it
  // is full; nothing when the root is full or the disk is.
  std::optional<std::uint32_t> freeEntry(std::uint16_t dirCluster);
  void writeEntry(std::uint32_t off, const RawName& raw, std::uint8_t attr, std::uint16_t cluster,
                  std::uint32_t size) {
    std::uint8_t* e = &img()[off];
    std::memset(e, 0, 32);
    std::memcpy(e, raw.data(), 11);
    if (e[0] == kDeleted) e[0] = 0x05;
    e[11] = attr;
    stampEntry(off);
    put16(&e[26], cluster);
    put32(&e[28], size);
    markEntryDirty(off);
  }
  void stampEntry(std::uint32_t off) {
    std::uint8_t* e = &img()[off];
    std::uint32_t now = fixedTime ? clampDosTime(fixedTime) : dosTimeNow();
    put16(&e[22], static_cast<std::uint16_t>(now));
    put16(&e[24], static_cast<std::uint16_t>(now >> 16));
    const std::uint32_t created = creationStamps ? now : 0;
    put16(&e[14], static_cast<std::uint16_t>(created));
    put16(&e[16], static_cast<std::uint16_t>(created >> 16));
    put16(&e[18], static_cast<std::uint16_t>(created >> 16));
    markEntryDirty(off);
  }
  DirEntry describe(std::uint32_t off) const {
    const std::uint8_t* e = &img()[off];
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

  // --- label ---
  std::vector<std::uint32_t> labelEntries() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t off : usedEntries(0))
      if (isLabelEntry(&img()[off])) out.push_back(off);
    return out;
  }
  // Gives the boot sector's label field the text of the root's first label
  // entry, "NO NAME" when there is none; a boot sector without an extended
  // BPB has no field to keep it in.
  void syncBootLabel();

 private:
  void load();
  void repairUnreached(const std::vector<std::uint32_t>& owners);
  void check();
  void checkChain(std::uint16_t start, std::uint32_t owner, std::vector<std::uint32_t>& owners,
                  std::uint32_t size, bool isDir);
  void checkDir(std::uint16_t dirCluster, std::vector<std::uint32_t>& owners, int depth);
  std::uint8_t* img() { return cache_.data(); }
  const std::uint8_t* img() const { return cache_.data(); }

  SectorCache cache_;
  std::filesystem::path host_;
  std::string broken_;  // why the image as the host now holds it cannot be used
  using Pending = SectorCache::PendingSlot;
  void endPending(Pending* p) {
    releaseLater(p->oldChain);
    cache_.endPending(p);
  }
  std::vector<std::uint16_t> release_;
  std::uint16_t hint_ = kFirstCluster;
};

Fat12Volume::Fat12Volume(std::unique_ptr<SectorDevice> device)
    : cache_(std::move(device), kLayout), host_(cache_.path()) {
  load();
}

void Fat12Volume::load() {
  SectorDevice::Stamp st = cache_.beginLoad();
  if (!st.regular) damaged(host_, "not a regular file");
  if (static_cast<std::uintmax_t>(st.size) != kFloppyImageBytes)
    damaged(host_, "its size is " + std::to_string(st.size) + " bytes, a 1.44M image has " +
                       std::to_string(kFloppyImageBytes));
  try {
    // The system area, then the clusters the first FAT gives a file or
    // directory (or marks otherwise than free), in runs: a free cluster
    // holds nothing anyone reads, and stays zeros until it is written.
    // A blank disk is read as its 33 sectors.
    cache_.readSystemArea();
    for (std::uint16_t c = kFirstCluster; c <= kLastCluster;) {
      if (fat(c) == 0) {
        std::memset(clusterData(c), 0, kSector);
        ++c;
        continue;
      }
      std::uint16_t end = c;
      while (end <= kLastCluster && fat(end) != 0) ++end;
      cache_.readSectors(kDataStart + c - kFirstCluster, end - c);
      c = end;
    }
  } catch (const EInOutError&) {
    damaged(host_, "it cannot be read");
  }
  cache_.endLoad();
  release_.clear();
  check();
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
  for (std::uint32_t off = kRootStart * kSector; off < kDataStart * kSector && img()[off] != 0; off += 32) {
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
  std::memset(clusterData(c), 0, kSector);
  markDataDirty(kDataStart + c - kFirstCluster);
  return (kDataStart + c - kFirstCluster) * kSector;
}

// The whole file system is checked once, when the image is opened: every
// later operation then relies on sound chains and names.
void Fat12Volume::check() {
  const std::uint8_t* b = img();
  if (b[510] != 0x55 || b[511] != 0xAA) damaged(host_, "its boot sector has no 55AAh signature");
  if (b[0] != 0xEB && b[0] != 0xE9) damaged(host_, "its boot sector does not start with a jump");
  std::uint32_t total = get16(&b[19]) ? get16(&b[19]) : get32(&b[32]);
  if (get16(&b[11]) != kSector || b[13] != 1 || get16(&b[14]) != 1 || b[16] != 2 ||
      get16(&b[17]) != kRootEntries || total != kTotalSectors || b[21] != kMedia ||
      get16(&b[22]) != kFatSectors || get16(&b[24]) != kLayout.sectorsPerTrack || get16(&b[26]) != kLayout.heads)
    damaged(host_, "its boot sector does not describe a 1.44M disk");
  const std::uint8_t* fat1 = &img()[kFatStart * kSector];
  const std::uint8_t* fat2 = &img()[(kFatStart + kFatSectors) * kSector];
  if (std::memcmp(fat1, fat2, 3) != 0) damaged(host_, "its two FAT copies differ");
  if (fat1[0] != kMedia || fat1[1] != 0xFF || (fat1[2] & 0x0F) != 0x0F)
    damaged(host_, "its FAT does not start with the media byte F0h");
  for (std::uint16_t c = kFirstCluster; c <= kLastCluster; ++c) {
    std::uint16_t v = fat(c);
    if (v == 1 || (v > kLastCluster && v < kBadCluster) || (v > kBadCluster && v < 0xFF8))
      damaged(host_, "FAT entry " + std::to_string(c) + " points outside the disk");
  }
  // owners[c] = 1 + index of the entry whose chain holds cluster c.
  std::vector<std::uint32_t> owners(kLastCluster + 1, 0);
  checkDir(0, owners, 0);
  repairUnreached(owners);
  // A writer killed between the two sectors of a label (the boot sector's
  // field goes first, then the root's entry) leaves them apart. DOS reads
  // the root's entry, so the boot sector takes its text again, stored with
  // the next write as the FATs repaired above are.
  syncBootLabel();
  hint_ = kFirstCluster;
}

// A writer killed between its two FAT writes leaves FATs that differ, and
// one killed before its directory write leaves a chain no entry reaches;
// neither touches a cluster of a file. Such clusters are freed in both
// FATs here, and stored with the next write. Any other difference is damage.
void Fat12Volume::repairUnreached(const std::vector<std::uint32_t>& owners) {
  for (std::uint16_t c = kFirstCluster; c <= kLastCluster; ++c) {
    std::uint16_t first = fat(c), second = fat(c, 1);
    if (owners[c] != 0) {
      if (first != second) damaged(host_, "its two FAT copies differ");
      continue;
    }
    std::uint16_t want = first == kBadCluster || second == kBadCluster ? kBadCluster : 0;
    if (first != want || second != want) setFat(c, want);
  }
}

void Fat12Volume::checkChain(std::uint16_t start, std::uint32_t owner, std::vector<std::uint32_t>& owners,
                             std::uint32_t size, bool isDir) {
  if (start == 0) {
    if (size != 0) damaged(host_, "an entry's size lies beyond its cluster chain");
    return;
  }
  if (!isDataCluster(start)) damaged(host_, "an entry starts outside the disk");
  std::uint32_t length = 0;
  for (std::uint16_t c = start;; c = fat(c)) {
    if (!isDataCluster(c)) {
      if (c < 0xFF8) damaged(host_, "a cluster chain runs into a free or bad cluster");
      break;
    }
    if (owners[c] == owner) damaged(host_, "a cluster chain loops");
    if (owners[c] != 0) damaged(host_, "two entries share cluster " + std::to_string(c));
    owners[c] = owner;
    ++length;
  }
  if (!isDir && static_cast<std::uint64_t>(length) * kSector < size)
    damaged(host_, "an entry's size lies beyond its cluster chain");
}

void Fat12Volume::checkDir(std::uint16_t dirCluster, std::vector<std::uint32_t>& owners, int depth) {
  if (depth > 32) damaged(host_, "its directories nest too deep");
  std::vector<std::string> names;
  for (std::uint32_t off : usedEntries(dirCluster)) {
    const std::uint8_t* e = &img()[off];
    if (e[11] == kLongNameAttr) continue;  // long-name parts: DOS does not see them
    if (isLabelEntry(e)) {
      for (int i = 0; i < 11; ++i)
        if (!isLabelByte(e[i])) damaged(host_, "its volume label holds bytes a label may not hold");
      continue;
    }
    if (isDotEntry(e)) {
      bool dot = std::memcmp(e, ".          ", 11) == 0 || std::memcmp(e, "..         ", 11) == 0;
      if (dirCluster == 0 || !dot) damaged(host_, "a name holds bytes a DOS name may not hold");
      continue;
    }
    std::uint8_t first[8];
    std::memcpy(first, e, 8);
    if (first[0] == 0x05) first[0] = kDeleted;
    if (!isValidNamePart(first, 8, false) || !isValidNamePart(e + 8, 3, true))
      damaged(host_, "a name holds bytes a DOS name may not hold");
    bool isDir = e[11] & faDirectory;
    if (isDir && get16(&e[26]) == 0)
      damaged(host_, "a directory's entry names no cluster");
    checkChain(get16(&e[26]), off + 1, owners, get32(&e[28]), isDir);
    if (isDir) checkDir(get16(&e[26]), owners, depth + 1);
    names.push_back(std::string(reinterpret_cast<const char*>(e), 11));
  }
  // DOS finds only the first of two entries of one name.
  std::sort(names.begin(), names.end());
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i] == names[i - 1]) damaged(host_, "a directory holds two entries of one name");
}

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


  std::size_t read(void* buffer, std::size_t count) override {
    requireOpen();
    if (!canRead_) failIo(kAccessDenied);
    std::uint32_t size = fileSize();
    if (pos_ >= size || count == 0) return 0;
    std::size_t n = std::min<std::size_t>(count, size - pos_);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // Only the links up to the last cluster read are followed: a file is
    // read in small chunks, and a whole chain per chunk costs the square.
    // The chains of a checked image are sound, and the walk is bounded by
    // the position and the count.
    std::uint16_t c = start();
    for (std::uint32_t i = pos_ / kSector; i > 0 && Fat12Volume::isDataCluster(c); --i) c = v_->fat(c);
    while (done < n && Fat12Volume::isDataCluster(c)) {
      std::size_t within = (pos_ + done) % kSector;
      std::size_t step = std::min<std::size_t>(n - done, kSector - within);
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
  void requireOpen() {
    if (!v_) failIo(kAccessDenied);
    v_->refresh();
    // A file deleted while open (here or by another program) is gone.
    const std::uint8_t* e = v_->entry(entry_);
    if (std::memcmp(e, name_.data(), 11) != 0 || e[11] == kLongNameAttr || (e[11] & (faVolumeID | faDirectory)))
      failIo(kFileNotFound);
  }
  std::uint8_t* e() { return v_->entry(entry_); }
  std::uint32_t fileSize() { return get32(&e()[28]); }
  std::uint16_t start() { return get16(&e()[26]); }

  // Writes count bytes at pos, growing the chain as far as the disk allows;
  // returns the bytes placed. The gap between the old end and pos reads as
  // zeros.
  std::size_t place(std::uint32_t pos, const std::uint8_t* data, std::size_t count) {
    std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(pos) + count, 0xFFFFFFFFu);
    std::uint32_t size = fileSize();
    auto clusters = v_->chain(start());
    std::uint64_t needed = (end + kSector - 1) / kSector;
    while (clusters.size() < needed) {
      std::uint16_t c = v_->allocate();
      if (c == 0) break;
      std::memset(v_->clusterData(c), 0, kSector);
      if (clusters.empty())
        put16(&e()[26], c);
      else
        v_->setFat(clusters.back(), c);
      clusters.push_back(c);
    }
    std::uint64_t capacity = static_cast<std::uint64_t>(clusters.size()) * kSector;
    std::size_t n = pos >= capacity ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(end, capacity) - pos);
    auto at = [&](std::uint64_t byte) { return v_->clusterData(clusters[byte / kSector]) + byte % kSector; };
    auto dirtyCluster = [&](std::uint64_t byte) {
      v_->markDataDirty(kDataStart + clusters[byte / kSector] - kFirstCluster);
    };
    for (std::uint64_t b = size; b < std::min<std::uint64_t>(pos, capacity); ++b) {
      *at(b) = 0;
      dirtyCluster(b);
    }
    std::size_t done = 0;
    while (done < n) {
      std::uint64_t b = pos + done;
      std::size_t step = std::min<std::size_t>(n - done, kSector - b % kSector);
      std::memcpy(at(b), data + done, step);
      dirtyCluster(b);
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
    std::size_t keep = (pos + kSector - 1) / kSector;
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

void writeBlankFloppyImage(int fd, const std::filesystem::path& hostFile, const std::string& label,
                           std::optional<std::uint32_t> serial, std::optional<std::uint32_t> labelTime) {
  std::string cut = label.substr(0, 11);
  for (char& c : cut) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80 || !isLabelByte(b)) failIo(kPathNotFound);
  }
  std::uint32_t now = labelTime.value_or(dosTimeNow());
  // Only the system area is written; the data area is a hole of the
  // host file that reads as zeros, as mkfs.fat leaves it.
  std::vector<std::uint8_t> area(kDataStart * kSector, 0);
  auto boot = blankBootSector(
      cut, serial.value_or(now ^ static_cast<std::uint32_t>(std::hash<std::string>{}(hostFile.string()))));
  std::memcpy(area.data(), boot.data(), boot.size());
  for (std::uint32_t copy = 0; copy < 2; ++copy) {
    std::uint8_t* f = &area[(kFatStart + copy * kFatSectors) * kSector];
    f[0] = kMedia;
    f[1] = 0xFF;
    f[2] = 0xFF;
  }
  if (!cut.empty()) {
    std::uint8_t* e = &area[kRootStart * kSector];
    std::string field = cut;
    field.resize(11, ' ');
    std::memcpy(e, field.data(), 11);
    e[11] = faVolumeID;
    put16(&e[22], static_cast<std::uint16_t>(now));
    put16(&e[24], static_cast<std::uint16_t>(now >> 16));
  }
  int err = ::ftruncate(fd, static_cast<off_t>(kFloppyImageBytes)) == 0 ? 0 : errno;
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

void formatFloppyImage(const std::filesystem::path& hostFile, const std::string& label,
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
    writeBlankFloppyImage(fd, hostFile, label, serial, labelTime);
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

std::uint32_t Fat12ImageDrive::freeBytes() const {
  volume_->refresh();
  return volume_->freeClusters() * kSector;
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
  std::memset(data, 0, kSector);
  v.markDataDirty(kDataStart + c - kFirstCluster);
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

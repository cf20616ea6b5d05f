#pragma once
// The medium under a floppy image's file system: numbered 512-byte sectors
// that can be read, written and flushed, as embedded FAT libraries reach
// their disk. The file system above it never touches the host file, so the
// order of its writes is visible in one place, and a test can put a device
// underneath that fails or "crashes" after a given write.
//
// A device also tells who it is (the host file's identity and last change),
// so that the volume notices when another program changed or replaced the
// image between two of its operations.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace dos {

class SectorDevice {
 public:
  static constexpr std::uint32_t kSectorBytes = 512;

  // What a device is and how it last changed: equal stamps mean nobody
  // wrote it in between (to the host's timestamp resolution).
  struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;
    // The change time (a host file's ctime, which no program can set back
    // as it can set the modification time).
    std::int64_t changedSec = 0, changedNsec = 0;
    bool regular = false;
    bool operator==(const Stamp&) const = default;
  };

  virtual ~SectorDevice() = default;

  // The host file's name, for messages.
  virtual const std::filesystem::path& path() const = 0;
  // True when the medium may not be written (a read-only host file).
  virtual bool readOnly() const = 0;
  // The medium as it stands now under the device's name: when another file
  // stands there (the image was replaced, as a disk changed in the drive),
  // the device turns to that file first. A default Stamp (not regular)
  // when the host cannot tell.
  virtual Stamp stamp() = 0;
  // Reads count sectors from sector first; throws EInOutError(kReadFault)
  // when they cannot all be read.
  virtual void read(std::uint32_t first, std::uint32_t count, void* out) = 0;
  // Writes count sectors at sector first; throws EInOutError(kWriteFault)
  // when they cannot all be written (some may have been), kDiskFull when
  // the host has no room for them.
  virtual void write(std::uint32_t first, std::uint32_t count, const void* data) = 0;
  // Makes what was written so far durable as far as the device promises.
  virtual void flush() = 0;
};

// Why an image whose name is a symbolic link is not opened.
inline constexpr const char* kImageLinkRefusal = "it is a symbolic link, which a floppy drive does not follow";

// A host file as a sector device. It owns the file descriptor. open() takes
// the file read-write, or read-only when the host forbids writing, and
// follows no link unless told to: a link at the name is refused, and one
// put in the file's place later is not followed either (see the
// constructor). It throws EMachineError naming the file when it cannot be
// opened at all.
class HostSectorDevice : public SectorDevice {
 public:
  static std::unique_ptr<HostSectorDevice> open(const std::filesystem::path& file, bool follow = false);
  // Takes an already open descriptor; it is closed with the device. A
  // device opened without following links (follow false) follows none
  // later either: once a link has taken the file's name, every read and
  // write fails (kGeneralFailure), so the image reads as damaged until it is
  // opened anew.
  HostSectorDevice(std::filesystem::path file, int fd, bool readOnly, bool follow = true);
  ~HostSectorDevice() override;
  HostSectorDevice(const HostSectorDevice&) = delete;
  HostSectorDevice& operator=(const HostSectorDevice&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const override { return path_; }
  bool readOnly() const override { return readOnly_; }
  Stamp stamp() override;
  void read(std::uint32_t first, std::uint32_t count, void* out) override { transfer(first, count, out, false); }
  void write(std::uint32_t first, std::uint32_t count, const void* data) override {
    transfer(first, count, const_cast<void*>(data), true);
  }
  // Writes go straight to the host's page cache, which a killed process
  // cannot lose; nothing more is promised against a host crash, as mtools
  // promises nothing more.
  void flush() override {}

 private:
  void transfer(std::uint32_t first, std::uint32_t count, void* buffer, bool write);
  // Takes the identity of the open file (fd_).
  void noteOpenFile();

  std::filesystem::path path_;
  int fd_;
  bool readOnly_;
  bool follow_;
  bool replacedByLink_ = false;
  // The open file's device and inode (known false when they could not be
  // taken): a name that still leads to that file gives its status in one
  // look, without a second one at the descriptor.
  bool openKnown_ = false;
  std::uint64_t openDevice_ = 0, openInode_ = 0;
};

}  // namespace dos

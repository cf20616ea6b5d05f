#pragma once
// Test support for the installer: drives that stand in for what a test
// needs to happen to the machine (a disk changed in the drive, a disk that
// fills up, a source that cannot be read to its end), and a disk set laid
// out in host folders. Test code only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/host_drive.h"

namespace install::testing {

// Forwards to another drive; the base of the drives below.
class ForwardingDrive : public dos::Drive {
 public:
  explicit ForwardingDrive(std::shared_ptr<dos::Drive> inner) : inner_(std::move(inner)) {}
  bool ready() override { return inner_ && inner_->ready(); }
  std::vector<dos::DirEntry> list(const dos::DrivePath& d) override { return get().list(d); }
  std::optional<dos::DirEntry> stat(const dos::DrivePath& p) override { return get().stat(p); }
  void makeDir(const dos::DrivePath& p) override { get().makeDir(p); }
  void removeFile(const dos::DrivePath& p) override { get().removeFile(p); }
  void setAttr(const dos::DrivePath& p, std::uint8_t a) override { get().setAttr(p, a); }
  std::unique_ptr<dos::DriveFile> open(const dos::DrivePath& p, dos::OpenAccess a) override {
    return get().open(p, a);
  }
  std::unique_ptr<dos::DriveFile> create(const dos::DrivePath& p) override { return get().create(p); }
  std::string label() override { return get().label(); }
  void setLabel(const std::string& l) override { get().setLabel(l); }

 protected:
  dos::Drive& get() {
    if (!inner_) throw dos::EInOutError(dos::kNotReady);
    return *inner_;
  }
  std::shared_ptr<dos::Drive> inner_;
};

// A floppy drive over host folders: the test puts one "disk" (a host
// folder with its label) in at a time, or none.
class ChangeableDrive : public ForwardingDrive {
 public:
  ChangeableDrive() : ForwardingDrive(nullptr) {}
  void insert(const std::filesystem::path& folder, const std::string& label) {
    inner_ = std::make_shared<dos::HostDrive>(folder, label);
  }
  void eject() { inner_.reset(); }
};

// A host folder drive that takes at most `quota` bytes of writes in all, and
// whose files, when `shortReads` is set, stop delivering bytes halfway
// while reporting their whole size.
class FaultyDrive : public ForwardingDrive {
 public:
  FaultyDrive(const std::filesystem::path& folder, std::uint64_t quota, bool shortReads = false)
      : ForwardingDrive(std::make_shared<dos::HostDrive>(folder, "")), quota_(quota), shortReads_(shortReads) {}

  std::unique_ptr<dos::DriveFile> open(const dos::DrivePath& p, dos::OpenAccess a) override {
    return std::make_unique<File>(*this, get().open(p, a));
  }
  std::unique_ptr<dos::DriveFile> create(const dos::DrivePath& p) override {
    return std::make_unique<File>(*this, get().create(p));
  }

 private:
  class File : public dos::DriveFile {
   public:
    File(FaultyDrive& drive, std::unique_ptr<dos::DriveFile> inner) : drive_(drive), inner_(std::move(inner)) {}
    std::size_t read(void* b, std::size_t n) override {
      if (drive_.shortReads_) {
        std::uint32_t half = inner_->size() / 2;
        std::uint32_t pos = inner_->position();
        n = pos >= half ? 0 : std::min<std::size_t>(n, half - pos);
      }
      return inner_->read(b, n);
    }
    std::size_t write(const void* b, std::size_t n) override {
      std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(n, drive_.quota_));
      std::size_t moved = inner_->write(b, allowed);
      drive_.quota_ -= moved;
      return moved;
    }
    std::uint32_t size() override { return inner_->size(); }
    std::uint32_t position() override { return inner_->position(); }
    void seek(std::uint32_t p) override { inner_->seek(p); }
    void close() override { inner_->close(); }

   private:
    FaultyDrive& drive_;
    std::unique_ptr<dos::DriveFile> inner_;
  };
  std::uint64_t quota_;
  bool shortReads_;
};

// Bytes of a given size with a pattern that shows misplaced chunks.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void makeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

}  // namespace install::testing

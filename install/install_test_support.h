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
#include "platform/dos/testing/faulty_drive.h"
#include "platform/dos/testing/forwarding_drive.h"
#include "platform/dos/host_drive.h"

namespace install::testing {

using dos::ForwardingDrive;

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
class FaultyDrive : public dos::testing::FaultyDrive {
 public:
  FaultyDrive(const std::filesystem::path& folder, std::uint64_t quota, bool shortReads = false)
      : dos::testing::FaultyDrive(std::make_shared<dos::HostDrive>(folder, ""), Faults{quota, shortReads, 0}) {}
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

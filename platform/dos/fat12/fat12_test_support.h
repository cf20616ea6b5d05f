/*
 * Gives tests a private host folder and repeatable bytes, and moves whole files either through a
 * Drive or straight on the host. Comparing the two routes shows whether an image holds what was
 * put in.
 */
#pragma once
// Helpers shared by the floppy image tests: a scratch folder per test and
// whole-file reads and writes through a drive.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::testing {

class ScratchDir {
 public:
  ScratchDir() {
    // The process id separates test programs running at once, the counter the folders within one;
    // a folder left under a reused id is cleared first.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vela_fat12_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string pattern(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after short periods.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

inline std::size_t writeFile(Drive& d, const DrivePath& p, const std::string& data) {
  auto f = d.create(p);
  std::size_t n = f->write(data.data(), data.size());
  f->close();
  return n;
}

inline std::string readFile(Drive& d, const DrivePath& p) {
  auto f = d.open(p, OpenAccess::Read);
  std::string out(f->size(), '\0');
  std::size_t n = f->read(out.data(), out.size());
  // A short read gives a shorter string, not one padded with zeros.
  out.resize(n);
  return out;
}

inline std::string hostBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void putHostBytes(const std::filesystem::path& p, const std::string& bytes) {
  // Old content is dropped, and the stream closes on return, so a tool run next sees all the
  // bytes.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dos::testing

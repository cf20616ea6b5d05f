#pragma once
// Made-up projects for the arrangement's bench and tests: an installer row
// of 510 blocks first, then files whose sizes are log-normal (sigma 1.3)
// around a median, clipped to 1..1,400,000 bytes, named F0000001.DAT,
// F0000002.DAT, ... (8.3 names, unique). A shape and a seed give the same
// project on every machine: the engine is std::mt19937_64, whose output the
// standard fixes, and the normal deviates are drawn by Box-Muller here, as
// the standard library's distributions may differ from one library to the next.
// Standard library only, so that any test or bench can take it.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vela::bench {

struct ProjectShape {
  const char* name;
  int files;                  // files behind the installer row
  std::int64_t medianBytes;
};

inline constexpr std::array<ProjectShape, 4> kProjectShapes{{
    {"10 files of 100 KB", 10, 100 * 1024},
    {"100 files of 40 KB", 100, 40 * 1024},
    {"1000 files of 20 KB", 1000, 20 * 1024},
    {"5000 files of 5 KB", 5000, 5 * 1024},
}};

inline constexpr double kSizeSigma = 1.3;
inline constexpr std::int64_t kMinFileBytes = 1;
inline constexpr std::int64_t kMaxFileBytes = 1400000;
// 510 blocks (size div 512 + 1): the installer as the builder measures it.
inline constexpr std::int64_t kInstallerBytes = 510 * 512 - 1;
inline constexpr const char* kInstallerName = "INSTALL.EXE";

struct ProjectFile {
  std::string name;
  std::int64_t bytes;
};

// A uniform deviate in (0, 1]: the top 53 bits of one draw.
inline double unitInterval(std::mt19937_64& engine) {
  return (static_cast<double>(engine() >> 11) + 1.0) * (1.0 / 9007199254740992.0);
}

// The installer row, then `files` files (the shape's own number when
// negative) of the shape's sizes for this seed.
inline std::vector<ProjectFile> makeProject(const ProjectShape& shape, std::uint64_t seed, int files = -1) {
  if (files < 0) files = shape.files;
  // The shape's median goes into the seeding so that shapes draw apart.
  std::mt19937_64 engine(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(shape.medianBytes) +
                         static_cast<std::uint64_t>(shape.files));
  std::vector<ProjectFile> project;
  project.reserve(static_cast<std::size_t>(files) + 1);
  project.push_back({kInstallerName, kInstallerBytes});
  const double twoPi = 6.283185307179586;
  for (int i = 1; i <= files; ++i) {
    const double u1 = unitInterval(engine);
    const double u2 = unitInterval(engine);
    const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(twoPi * u2);
    double bytes = std::round(static_cast<double>(shape.medianBytes) * std::exp(kSizeSigma * z));
    if (bytes < kMinFileBytes) bytes = kMinFileBytes;
    if (bytes > kMaxFileBytes) bytes = kMaxFileBytes;
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.DAT", i);
    project.push_back({name, static_cast<std::int64_t>(bytes)});
  }
  return project;
}

// A file's blocks as the builder counts them: size div 512 + 1.
inline std::int32_t projectFileBlocks(std::int64_t bytes) { return static_cast<std::int32_t>(bytes / 512 + 1); }

}  // namespace vela::bench

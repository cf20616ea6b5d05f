#pragma once
// The floppy formats the builder knows, in the order of the (hidden) format
// selector, and the number of 512-byte blocks each gives one disk.

#include <array>
#include <cstdint>
#include <string>

namespace diskpack {

struct FloppyFormat {
  const char* text;       // entry text, 13 characters, \" is the inch sign
  std::int32_t capacity;  // blocks per disk
};

inline constexpr std::array<FloppyFormat, 5> kFloppyFormats{{
    {"5.25\" -  360K", 711},
    {"5.25\" -  1.2M", 2344},
    {"3.5\"  -  720K", 1423},
    {"3.5\"  - 1.44M", 2847},
    {"3.5\"  - 2.88M", 5694},
}};

// The 1.44M format: what the builder packs for from its start.
inline constexpr int kDefaultFormat = 3;
inline constexpr std::int32_t kDefaultCapacity = 2847;

// What a 1.44M floppy really holds: 2847 data clusters of 512 bytes, and
// 224 root-directory entries, one of which the volume label takes.
inline constexpr std::int32_t kFloppyDataClusters = 2847;
inline constexpr int kFloppyRootFiles = 223;

}  // namespace diskpack

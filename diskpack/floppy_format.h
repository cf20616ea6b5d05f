#pragma once
// The floppy formats the builder knows, in the order of the (hidden) format
// selector, and the number of 512-byte blocks each gives one disk.

#include <array>
#include <cstdint>
#include <string>

#include "diskset/set_layout.h"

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

// Files a disk's root directory takes beside its label, as the set's disk
// format gives them.
inline constexpr int kFloppyRootFiles = diskset::kFloppy144.rootFiles();

}  // namespace diskpack

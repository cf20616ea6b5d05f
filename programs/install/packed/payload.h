#pragma once
// The installer program inside the outer one (loader.cpp): its bytes as
// one zstd frame, made at build time by vela_pack.

#include <cstddef>

namespace install::packed {

extern const unsigned char kPayload[];
extern const std::size_t kPayloadBytes;   // the compressed bytes
extern const std::size_t kProgramBytes;   // the installer's own bytes

}  // namespace install::packed

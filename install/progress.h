#pragma once
// The install run's progress arithmetic: each file's share of the byte
// total, in whole per cent, in the platform's signed 32-bit arithmetic
// with truncating division; the running sum is held in 16 bits.

#include <cstdint>

namespace install {

// R = (size div 512 + 1) * 512: the file's blocks in bytes.
std::int32_t fileShare(std::uint32_t size);

struct FileProgress {
  std::int32_t during;     // the gauge while the file is copied
  std::int16_t completed;  // the running sum after it
};
// completed + ((R div 2) * 100) div byteTotal while copying, and
// completed + (R * 100) div byteTotal after. dos::EDivByZero when the byte
// total is 0.
FileProgress fileProgress(std::int16_t completed, std::uint32_t size, std::int32_t byteTotal);

}  // namespace install

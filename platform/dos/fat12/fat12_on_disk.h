#pragma once
// What the bytes of a floppy's FAT12 disk mean, for the file system, its check
// and the blank-image writer: the layout's numbers (fat12_layout.h), the
// FAT's markers, the little-endian fields of the boot sector and of
// directory entries, and DOS's 8.3 names as a directory entry holds them.

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_layout.h"

namespace dos::fat12 {

// One place raises the DOS errors of the image, so each check stays a call.
[[noreturn]] inline void failIo(int code) { throw EInOutError(code); }


// The numbers every floppy format shares; the rest is the image's layout
// (fat12_layout.h), read from its boot sector (fat12_geometry.h).
inline constexpr std::uint32_t kSector = Fat12Layout::kSectorBytes;
inline constexpr std::uint16_t kFirstCluster = Fat12Layout::kFirstCluster;
inline constexpr std::uint16_t kEndOfChain = 0xFFF;
inline constexpr std::uint16_t kBadCluster = 0xFF7;
inline constexpr std::uint8_t kDeleted = 0xE5;
inline constexpr std::uint8_t kLongNameAttr = 0x0F;

// The 11 bytes of a name in a directory entry: 8 of name, 3 of extension,
// padded with spaces.
using RawName = std::array<char, 11>;

inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Characters a DOS file name may hold besides letters and digits; bytes of
// the upper code page half are national letters and allowed as well.
bool isNameByte(std::uint8_t c);
// A label may hold spaces and lower-case letters, but no control byte and
// none of the characters DOS's LABEL refuses.
bool isLabelByte(std::uint8_t c);
// An 8.3 component ("README.TXT") as the 11 bytes of a directory entry.
// Throws kPathNotFound for anything that is not a plain DOS name.
RawName toRawName(const std::string& component);
std::string trimRight(std::string s);
// The 11 bytes of an entry as "NAME.EXT", undoing the 05h escape of a name
// whose first byte is E5h.
std::string fromRawName(const std::uint8_t* raw);
// True when an on-disk name part is letters of a DOS name followed only by
// padding spaces, and not empty when it must hold something.
bool isValidNamePart(const std::uint8_t* p, std::size_t n, bool mayBeEmpty);

}  // namespace dos::fat12

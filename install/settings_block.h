#pragma once
// The adjustable settings block: 219 bytes of labelled, length-prefixed,
// fixed-width text fields stored once in the installer's executable image.
// A distributor adjusts a copy of the installer for a product by overwriting
// the value bytes in place; the program reads the values from those stored
// bytes at every start and never writes them.
//
// Layout: 20 strings laid end to end, each a length byte and that many bytes;
// labels and values alternate, opening with the heading label by which the
// block is found. Values are read from their fixed offsets only; labels have
// no effect.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace install {

constexpr std::size_t kSettingsBlockSize = 219;
using SettingsBlock = std::span<const std::uint8_t, kSettingsBlockSize>;

// Offsets of the value fields' length bytes, and their widths as shipped.
struct SettingsField {
  std::size_t offset;
  std::size_t width;
};
constexpr SettingsField kSourceDriveField{30, 3};
constexpr SettingsField kDestDriveField{52, 3};
constexpr SettingsField kDestDirField{78, 15};
constexpr SettingsField kGroupField{112, 12};
constexpr SettingsField kTileField{144, 6};
constexpr SettingsField kDelayField{171, 5};
constexpr SettingsField kRedField{195, 3};
constexpr SettingsField kGreenField{205, 3};
constexpr SettingsField kBlueField{214, 4};

// The block stored in this program's image, read at run time from the
// stored bytes (a patched executable shows its patched values), copied out.
std::vector<std::uint8_t> storedSettingsBlock();

// The bytes of a field as the block stores them: `width` bytes after its
// length byte (the length byte itself is not trusted beyond the block).
std::string fieldBytes(SettingsBlock block, SettingsField field);

// Second byte of the drive field: the letter between ">" and "<", as stored.
char sourceDriveLetter(SettingsBlock block);
char destinationDriveLetter(SettingsBlock block);
// The whole 15-byte destination directory field, NULs included.
std::string destinationDirectoryField(SettingsBlock block);
// The whole 12-byte group field, NULs included.
std::string groupNameField(SettingsBlock block);

// The delay field's five characters through the run-time library's
// text-to-integer conversion (valInteger), low 16 bits kept. A field that is
// not a whole integer raises dos::EConvertError with the five characters,
// NULs included, for %s.
std::uint16_t screenSaverDelay(SettingsBlock block);

// A colour component: the second byte of its field clamped into "0".."2",
// then digit * 127 + 1 (1, 128 or 255).
std::uint8_t colourComponent(SettingsBlock block, SettingsField field);
// red + 256 * green + 65536 * blue.
std::uint32_t windowColour(SettingsBlock block);

// The run-time library's text-to-integer conversion: leading blanks skipped,
// an optional "+" or "-", then decimal digits, or "$" and hexadecimal digits,
// up to the end of the text. Any other character, no digit at all, or a value
// outside the signed 32-bit range raises dos::EConvertError with the text.
std::int32_t valInteger(const std::string& text);

// Where the settings block starts inside a file's bytes (an executable
// image): the first place holding the heading label that is followed by the
// block's chain of length-prefixed strings filling exactly 219 bytes.
// Nothing when the image holds no such block. A patch tool overwrites value
// bytes at the returned offset plus a field's offset + 1.
std::optional<std::size_t> findSettingsBlock(std::span<const std::uint8_t> image);
std::optional<std::size_t> findSettingsBlock(const std::string& image);

// The heading label's 17 bytes (length byte and text) as this program stores
// them, read from the stored block so the text exists once in the image.
std::string settingsHeading();

}  // namespace install

/*
 * Reads the installer's adjustable values out of a 219-byte block and finds such a block inside an
 * executable image. The accessors take any block of that size, whether copied out by
 * storedSettingsBlock or lying in a file's bytes. They pick fields by fixed offset and convert
 * them on each call, keeping no state. The search instead follows the length bytes, so a patch
 * that changes them can hide the block from it.
 */
#include "install/settings_block.h"

#include <algorithm>

#include "platform/dos/dos_error.h"

namespace install {

namespace detail {
extern const volatile unsigned char kStoredBlock[220];
}

std::vector<std::uint8_t> storedSettingsBlock() {
  std::vector<std::uint8_t> bytes(kSettingsBlockSize);
  for (std::size_t i = 0; i < kSettingsBlockSize; ++i) bytes[i] = detail::kStoredBlock[i];
  return bytes;
}

std::string settingsHeading() {
  std::string heading;
  std::size_t length = detail::kStoredBlock[0];
  // The bound is inclusive because the length byte is copied too: a length of 16 gives 17 bytes.
  for (std::size_t i = 0; i <= length; ++i) heading += static_cast<char>(detail::kStoredBlock[i]);
  return heading;
}

std::string fieldBytes(SettingsBlock block, SettingsField field) {
  // The + 1 steps over the length byte. The width comes from the field table, and the counted
  // constructor keeps NULs.
  return std::string(reinterpret_cast<const char*>(block.data()) + field.offset + 1, field.width);
}

namespace {
char secondByte(SettingsBlock block, SettingsField field) {
  return static_cast<char>(block[field.offset + 2]);
}
bool isBlank(char c) { return c == ' '; }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void notANumber(const std::string& text) { throw dos::EConvertError(text); }
}  // namespace

char sourceDriveLetter(SettingsBlock block) { return secondByte(block, kSourceDriveField); }
char destinationDriveLetter(SettingsBlock block) { return secondByte(block, kDestDriveField); }
std::string destinationDirectoryField(SettingsBlock block) { return fieldBytes(block, kDestDirField); }
std::string groupNameField(SettingsBlock block) { return fieldBytes(block, kGroupField); }

std::int32_t valInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Reached with nothing left for an empty or blank text, a lone sign or a lone "$".
  if (i == text.size()) notANumber(text);
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) notANumber(text);
    value = value * base + d;
    // Checked after each digit, so value stays far below the 64-bit limit however long the text
    // is.
    if (value > 0x100000000LL) notANumber(text);
  }
  // The sign goes in before the hexadecimal step, so "-$FFFFFFFF" is not folded to a small number
  // but fails the range check.
  if (negative) value = -value;
  // Hexadecimal text reads as the 32-bit pattern it spells ($FFFFFFFF is -1).
  if (base == 16 && value > 0x7FFFFFFFLL && value <= 0xFFFFFFFFLL) value -= 0x100000000LL;
  if (value > 0x7FFFFFFFLL || value < -0x80000000LL) notANumber(text);
  return static_cast<std::int32_t>(value);
}

std::uint16_t screenSaverDelay(SettingsBlock block) {
  // The cast keeps the low 16 bits: "99999" gives 99999 - 65536 = 34463.
  return static_cast<std::uint16_t>(valInteger(fieldBytes(block, kDelayField)));
}

std::uint8_t colourComponent(SettingsBlock block, SettingsField field) {
  // Compared as byte values, so a byte above 127 counts as above "2".
  std::uint8_t digit = std::clamp<std::uint8_t>(block[field.offset + 2], '0', '2');
  return static_cast<std::uint8_t>((digit - '0') * 127 + 1);
}

std::uint32_t windowColour(SettingsBlock block) {
  return colourComponent(block, kRedField) + 256u * colourComponent(block, kGreenField) +
         65536u * colourComponent(block, kBlueField);
}

std::optional<std::size_t> findSettingsBlock(std::span<const std::uint8_t> image) {
  const std::string heading = settingsHeading();
  constexpr int kStrings = 20;
  auto at = image.begin();
  while (true) {
    at = std::search(at, image.end(), heading.begin(), heading.end(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (at == image.end()) return std::nullopt;
    std::size_t start = static_cast<std::size_t>(at - image.begin());
    // This check also keeps the walk below inside the image, since pos stays under 219 at each
    // read.
    if (image.size() - start >= kSettingsBlockSize) {
      std::size_t pos = 0;
      for (int s = 0; s < kStrings && pos < kSettingsBlockSize; ++s) pos += 1 + image[start + pos];
      if (pos == kSettingsBlockSize) return start;
    }
    // Moves on by one byte only, so a block that begins inside a rejected match is still found.
    ++at;
  }
}

std::optional<std::size_t> findSettingsBlock(const std::string& image) {
  return findSettingsBlock(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
}

}  // namespace install

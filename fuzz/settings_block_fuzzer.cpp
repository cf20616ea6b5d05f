// The settings block as a patched installer holds it: any 219 bytes read
// through every accessor, and any file searched for the block. The
// integer conversion is checked against a plain reading of its contract,
// and the search against a naive one.

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "install/settings_block.h"
#include "platform/dos/dos_error.h"

namespace {

// valInteger as its contract reads: blanks, a sign, decimal digits or "$"
// and hexadecimal digits to the end; hexadecimal text is a 32-bit pattern.
std::optional<std::int32_t> referenceVal(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return std::nullopt;
  __int128 v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : -1;
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * (hex ? 16 : 10) + d;
    if (v > (static_cast<__int128>(1) << 40)) v = static_cast<__int128>(1) << 40;  // beyond any answer
  }
  if (negative) v = -v;
  if (hex && v > 0x7FFFFFFF && v <= 0xFFFFFFFFLL) v -= static_cast<__int128>(0x100000000LL);
  if (v > 0x7FFFFFFF || v < -static_cast<__int128>(0x80000000LL)) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> val(const std::string& text) {
  try {
    return install::valInteger(text);
  } catch (const dos::EConvertError& e) {
    FUZZ_CHECK(std::string(e.what()).find(text.substr(0, text.find('\0'))) != std::string::npos,
               "a conversion error that does not name its text");
    return std::nullopt;
  }
}

bool chainFills(const std::uint8_t* at, std::size_t room) {
  if (room < install::kSettingsBlockSize) return false;
  std::size_t pos = 0;
  for (int s = 0; s < 20 && pos < install::kSettingsBlockSize; ++s) pos += 1 + at[pos];
  return pos == install::kSettingsBlockSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace install;
  std::vector<std::uint8_t> bytes(data, data + std::min(size, kSettingsBlockSize));
  bytes.resize(kSettingsBlockSize, 0);
  SettingsBlock block(bytes.data(), kSettingsBlockSize);

  for (SettingsField f : {kSourceDriveField, kDestDriveField, kDestDirField, kGroupField, kTileField, kDelayField,
                          kRedField, kGreenField, kBlueField}) {
    FUZZ_CHECK(fieldBytes(block, f) == std::string(reinterpret_cast<const char*>(&bytes[f.offset + 1]), f.width),
               "a field's bytes are not the ones stored after its length byte");
  }
  FUZZ_CHECK(sourceDriveLetter(block) == static_cast<char>(bytes[kSourceDriveField.offset + 2]), "source drive");
  FUZZ_CHECK(destinationDriveLetter(block) == static_cast<char>(bytes[kDestDriveField.offset + 2]), "destination drive");
  FUZZ_CHECK(destinationDirectoryField(block).size() == 15 && groupNameField(block).size() == 12, "field widths");
  std::uint32_t colour = windowColour(block);
  for (int shift : {0, 8, 16}) {
    std::uint32_t c = (colour >> shift) & 0xFF;
    FUZZ_CHECK(c == 1 || c == 128 || c == 255, "a colour component outside 1, 128, 255");
  }
  FUZZ_CHECK(colour >> 24 == 0, "a colour beyond 24 bits");
  auto delay = referenceVal(fieldBytes(block, kDelayField));
  try {
    std::uint16_t d = screenSaverDelay(block);
    FUZZ_CHECK(delay && d == static_cast<std::uint16_t>(*delay), "the delay differs from its field's number");
  } catch (const dos::EConvertError&) {
    FUZZ_CHECK(!delay, "a delay field that is a number is refused");
  }

  // The conversion on the input's first bytes as text.
  std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 24));
  FUZZ_CHECK(val(text) == referenceVal(text), "valInteger(" + text + ") differs from its contract");

  // The search: the first place with the heading and a chain of exactly
  // 219 bytes.
  std::string heading = settingsHeading();
  std::optional<std::size_t> expected;
  for (std::size_t at = 0; at + heading.size() <= size && !expected; ++at) {
    if (std::memcmp(data + at, heading.data(), heading.size()) == 0 && chainFills(data + at, size - at)) expected = at;
  }
  FUZZ_CHECK(findSettingsBlock(std::span<const std::uint8_t>(data, size)) == expected, "the block search differs");
  return 0;
}

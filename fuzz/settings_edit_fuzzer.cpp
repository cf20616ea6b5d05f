// The settings adjuster on hostile files and hostile values: any file
// searched for its one block, and the shipped block with any value bytes
// adjusted with any values. A refusal leaves the block as it was; an
// adjustment that is carried out changes value bytes only, reads back as
// given, and leaves a block without a problem.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "install/settings_block.h"
#include "tools/vela_settings/settings_edit.h"

namespace {

using install::kSettingsBlockSize;
using install::SettingsField;

constexpr SettingsField kValueFields[] = {install::kSourceDriveField, install::kDestDriveField,
                                          install::kDestDirField,     install::kGroupField,
                                          install::kTileField,        install::kDelayField,
                                          install::kRedField,         install::kGreenField,
                                          install::kBlueField};

bool isValueByte(std::size_t i) {
  return std::any_of(std::begin(kValueFields), std::end(kValueFields),
                     [i](SettingsField f) { return i > f.offset && i <= f.offset + f.width; });
}

std::size_t occurrences(const std::uint8_t* data, std::size_t size, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = 0; at + text.size() <= size; ++at) n += std::memcmp(data + at, text.data(), text.size()) == 0;
  return n;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole input as a file.
  const std::string heading = install::settingsHeading();
  const std::vector<std::uint8_t> shipped = install::storedSettingsBlock();
  try {
    const std::size_t at = vela_settings::locateBlock(std::span<const std::uint8_t>(data, size));
    FUZZ_CHECK(occurrences(data, size, heading) == 1, "a block found where the heading does not occur once");
    FUZZ_CHECK(at + kSettingsBlockSize <= size && std::memcmp(data + at, heading.data(), heading.size()) == 0,
               "a block found that does not start with the heading inside the file");
    for (std::size_t pos = 0; pos < kSettingsBlockSize; pos += 1 + shipped[pos])
      FUZZ_CHECK(data[at + pos] == shipped[pos], "a block found whose length bytes are not the installer's");
  } catch (const vela_settings::Refusal&) {
  }

  // The shipped block with the input's first bytes as its value bytes, then
  // the rest as the values of one adjustment, split at 0x01; a piece that
  // starts with 0x02 leaves its field out.
  std::array<std::uint8_t, kSettingsBlockSize> block;
  std::copy(shipped.begin(), shipped.end(), block.begin());
  std::size_t used = 0;
  for (std::size_t i = 0; i < kSettingsBlockSize && used < size; ++i) {
    if (isValueByte(i)) block[i] = data[used++];
  }
  const std::array<std::uint8_t, kSettingsBlockSize> before = block;
  (void)vela_settings::blockProblems(block);
  const vela_settings::SettingsValues read = vela_settings::readValues(block);
  for (unsigned c : {read.red, read.green, read.blue})
    FUZZ_CHECK(c == 1 || c == 128 || c == 255, "a colour component outside 1, 128, 255");

  std::vector<std::string> pieces(1);
  for (std::size_t i = used; i < size; ++i) {
    if (data[i] == 0x01) {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  vela_settings::SettingsChange change;
  std::optional<std::string>* slots[] = {&change.sourceDrive, &change.destinationDrive, &change.directory,
                                         &change.group,       &change.tiling,           &change.delay,
                                         &change.colour};
  for (std::size_t i = 0; i < std::size(slots) && i < pieces.size(); ++i) {
    if (pieces[i].empty() || pieces[i][0] != 0x02) *slots[i] = pieces[i];
  }
  try {
    vela_settings::applyChange(block, change);
  } catch (const vela_settings::Refusal& e) {
    FUZZ_CHECK(block == before, "a refused adjustment changed the block");
    FUZZ_CHECK(std::strlen(e.what()) > 0, "a refusal without a reason");
    return 0;
  }
  for (std::size_t i = 0; i < kSettingsBlockSize; ++i)
    FUZZ_CHECK(isValueByte(i) || block[i] == before[i], "an adjustment changed a byte that holds no value");
  FUZZ_CHECK(vela_settings::blockProblems(block).empty(), "an adjustment carried out leaves a problem");
  const vela_settings::SettingsValues v = vela_settings::readValues(block);
  if (change.sourceDrive) FUZZ_CHECK(v.sourceDrive == upper((*change.sourceDrive)[0]), "source drive read back");
  if (change.destinationDrive)
    FUZZ_CHECK(v.destinationDrive == upper((*change.destinationDrive)[0]), "destination drive read back");
  if (change.directory) FUZZ_CHECK(v.directory == *change.directory, "directory read back");
  if (change.group) FUZZ_CHECK(v.group == *change.group, "group read back");
  if (change.delay) FUZZ_CHECK(v.delay && *v.delay == std::stoul(*change.delay), "delay read back");
  return 0;
}

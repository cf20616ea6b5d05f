#pragma once
// Reading and adjusting the installer's settings block inside a copy of its
// executable, for the settings adjuster. The values are read through the
// installer's own readers (install/settings_block.h) and checked with the
// installer's own checks (install/destination_check.h,
// install/progman_commands.h), so that a block the adjuster writes is one
// the installer takes and shows as written. Only value bytes of the block
// are ever changed: never a length byte, a label, or a byte outside it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/settings_block.h"

namespace vela_settings {

// A request the adjuster does not carry out; the text says which field and
// which limit, and nothing has been written.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the settings block starts in an executable's bytes. Refuses an
// image in which the heading label does not occur exactly once, or whose
// block after the heading is not laid out as the installer's (every length
// byte as shipped), since the installer would then read other bytes than
// those the adjuster writes.
std::size_t locateBlock(std::span<const std::uint8_t> image);

// The block's values as the installer takes them at start.
struct SettingsValues {
  char sourceDrive = 0;       // as stored; the installer takes either case
  char destinationDrive = 0;
  std::string directory;      // the field up to its first NUL, as the edit box keeps it
  std::string group;          // the same for the group combo
  std::string tiling;         // the stored text up to its first NUL; the installer does not read it
  std::optional<std::uint16_t> delay;  // nothing when the installer's conversion fails
  std::string delayError;     // then the installer's message, without the final "."
  std::string delayField;     // the five stored characters, NULs included
  std::uint8_t red = 0, green = 0, blue = 0;  // 1, 128 or 255
};
SettingsValues readValues(install::SettingsBlock block);

// What the installer would refuse or take otherwise than it is written, one
// text per fault naming the field; empty for a block the installer takes
// as it stands (the block as shipped is one).
std::vector<std::string> blockProblems(install::SettingsBlock block);

// What the installer takes as written but may not manage on every machine,
// one text per doubt naming the field: a destination drive other than C:,
// which a receiving machine may lack (the installer then stops at start and
// installs nothing). Empty for the block as shipped.
std::vector<std::string> blockWarnings(install::SettingsBlock block);

// The changes of one adjustment, each as the user gave it; a field left
// out keeps its stored value.
struct SettingsChange {
  std::optional<std::string> sourceDrive, destinationDrive;
  std::optional<std::string> directory, group;
  std::optional<std::string> tiling;   // "true" or "false", any case
  std::optional<std::string> delay;    // decimal seconds
  std::optional<std::string> colour;   // "R,G,B"
  bool empty() const {
    return !sourceDrive && !destinationDrive && !directory && !group && !tiling && !delay && !colour;
  }
};

// Writes the changes into the value bytes of `block` (kSettingsBlockSize
// bytes): text NUL-padded to its field's width, the delay as five digits,
// a drive or colour as the one character between the delimiters. Refuses a
// value that does not fit its field or that the installer would refuse or
// misread, and a resulting block with any of blockProblems (a change can
// make a kept value wrong: a source drive that the destination is on); on
// a refusal `block` is unchanged.
void applyChange(std::span<std::uint8_t, install::kSettingsBlockSize> block, const SettingsChange& change);

// A byte text made safe for a terminal: printable ASCII as it is, any
// other byte (a NUL, a control character, the upper half) as \xNN.
std::string printable(const std::string& bytes);

}  // namespace vela_settings

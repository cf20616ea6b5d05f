/*
 * Finds the settings block inside an installer's bytes, reads it, judges it and changes it.
 * locateBlock comes first: it establishes that a whole block with the expected length bytes lies
 * at the offset it returns, and the other functions then use fixed offsets without checking again.
 * readValues goes through the install code's own readers, and blockProblems judges what they give.
 * applyChange edits a copy, has blockProblems judge the result and only then writes it back.
 * Unacceptable input is thrown as a Refusal, whereas problems and warnings about a block are
 * returned as text.
 */
#include "tools/vela_settings/settings_edit.h"

#include <algorithm>
#include <cstdio>

#include "install/destination_check.h"
#include "install/progman_commands.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace vela_settings {

namespace {

using install::SettingsBlock;
using install::SettingsField;

// The fields by the labels a distributor sees beside them in the block.
constexpr const char* kSourceDrive = "Source Drive";
constexpr const char* kDestinationDrive = "Destination Drive";
constexpr const char* kDirectory = "Destination Directory";
constexpr const char* kGroup = "Destination Group";
constexpr const char* kTiling = "Tile Wallpaper";
constexpr const char* kDelay = "Screen Saver Delay";

struct ColourField {
  const char* name;
  SettingsField field;
};
// The order is that of R,G,B on the command line: colourDigits and applyChange pair the components
// with this table by index.
constexpr ColourField kColours[] = {
    {"Red", install::kRedField}, {"Green", install::kGreenField}, {"Blue", install::kBlueField}};

// The largest delay the installer keeps whole: it keeps 16 bits.
constexpr long kMostDelay = 65535;

// Short values are padded with zero bytes, so a value ends at the first one. A value that fills
// its field has none; find then gives npos and substr keeps the whole field.
std::string upToNul(const std::string& field) { return field.substr(0, field.find('\0')); }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isAscii(const std::string& text) {
  // Bytes from 0x80 up fail whichever way char is signed: as negative numbers they fail the first
  // comparison, as large ones the second.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}
// Refuses empty text, signs and blanks. Callers can therefore hand the text to std::stol, which
// would accept a sign or leading blanks and throws when there is no digit.
bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string quoted(const std::string& text) { return "\"" + printable(text) + "\""; }

std::string optionLabel(const char* field, const char* option) {
  return std::string(field) + " (" + option + ")";
}

std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A directory text the installer creates, copies into and gives to Program
// Manager as it stands: a full path on one drive, each level a DOS name.
// A path without a drive would lie on whatever drive is current when the
// installer starts, which the block cannot know.
std::optional<std::string> directoryProblem(const std::string& directory) {
  if (directory.empty()) return "is empty; the installer needs a directory to create";
  if (!isAscii(directory))
    return quoted(directory) +
           " holds a character outside printable ASCII; the installer would show and create other letters";
  // The length is tested first, so that the three characters looked at exist. blockProblems also
  // relies on this check when it later reads the drive letter from the first character.
  if (directory.size() < 3 || !isLetter(directory[0]) || directory[1] != ':' || directory[2] != '\\')
    return quoted(directory) + " is not a full path such as C:\\QUILL (drive letter, \":\\\", directory)";
  const std::string rest = directory.substr(3);
  if (rest.empty()) return std::nullopt;  // the root of the drive
  for (const std::string& part : splitComponents(rest)) {
    if (!dos::isValid83Name(part))
      return quoted(directory) + ": \"" + part +
             "\" is not a DOS name (at most 8 letters, digits or !#$%&'()-@^_`{}~, an optional \".\" and 3 more)";
    // DOS takes these names, with any extension and in any directory, for
    // its devices: the installer cannot make a directory of one.
    if (const char* device = dos::dosDevice(dos::upperCase(part)))
      return quoted(directory) + ": \"" + part + "\" is the DOS device " + device +
             ", not a name a directory can have";
  }
  return std::nullopt;
}

// Covers only what can be told from the name itself; blockProblems asks install::commandProblem
// about the rest once this has passed. The text for an empty name starts with a verb because
// callers put the field's label in front.
std::optional<std::string> groupProblem(const std::string& group) {
  if (group.empty()) return "is empty; Program Manager makes no group without a name";
  if (!isAscii(group))
    return quoted(group) + " holds a character outside printable ASCII; the installer would show other letters";
  if (group.front() == ' ' || group.back() == ' ')
    return quoted(group) + " begins or ends with a blank, which Program Manager drops from the name";
  return std::nullopt;
}

// The byte at field.offset is the length byte and is left alone, so the text starts one further
// on. The rest of the width is filled with zeros, or the tail of a longer old value would remain.
// Text beyond the width would be dropped silently, which is why directory and group pass through
// `fitting` first.
void writeText(std::span<std::uint8_t, install::kSettingsBlockSize> block, SettingsField field,
               const std::string& text) {
  for (std::size_t i = 0; i < field.width; ++i)
    block[field.offset + 1 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

// The one character that counts in a drive or colour field: its second byte.
void writeMark(std::span<std::uint8_t, install::kSettingsBlockSize> block, SettingsField field, char c) {
  // Offset 0 is the length byte and offset 1 the first character, which puts the second character
  // at offset 2.
  block[field.offset + 2] = static_cast<std::uint8_t>(c);
}

std::string fitting(const char* field, const char* option, const std::string& value, std::size_t width) {
  if (value.size() > width)
    throw Refusal(optionLabel(field, option) + ": " + quoted(value) + " is " + std::to_string(value.size()) +
                  " characters long; the field holds at most " + std::to_string(width));
  return value;
}

// Takes "c", "C" or "C:" and gives 'C'. Longer text such as "C:\" is refused, and so is an empty
// value, whose size fails before its first character is read.
char driveLetter(const char* field, const char* option, const std::string& value) {
  if ((value.size() == 1 || (value.size() == 2 && value[1] == ':')) && isLetter(value[0])) return upper(value[0]);
  throw Refusal(optionLabel(field, option) + ": " + quoted(value) + " is not a drive letter A to Z");
}

std::string delayDigits(const std::string& value) {
  const std::string label = optionLabel(kDelay, "--delay");
  if (!allDigits(value)) throw Refusal(label + ": " + quoted(value) + " is not a whole number of seconds");
  // Leading zeros are dropped so that they do not count as length: "007" gives 7. For "000"
  // nothing but zeros is found, and the minimum falls back to the last character, which leaves
  // "0".
  const std::size_t first = std::min(value.find_first_not_of('0'), value.size() - 1);
  const std::string digits = value.substr(first);
  // The size is tested before the conversion, so std::stol sees at most five digits and cannot
  // overflow. 65535 passes and 65536 is refused.
  if (digits.size() > 5 || std::stol(digits) > kMostDelay)
    throw Refusal(label + ": " + digits + " seconds is more than " + std::to_string(kMostDelay) +
                  ", the most the installer keeps (16 bits)");
  char five[8];
  // Pads to five digits, so 90 is stored as 00090.
  std::snprintf(five, sizeof five, "%05ld", std::stol(digits));
  return five;
}

// "R,G,B" as the three colour digits the installer turns into 1, 128, 255.
std::array<char, 3> colourDigits(const std::string& value) {
  const std::string label = optionLabel("Screen Colour", "--colour");
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(value.substr(start, comma - start));
  // The piece after the last comma, or the whole value when there is no comma. "1,128," thus has
  // three parts, the last of them empty, and is refused below as a component.
  parts.push_back(value.substr(start));
  if (parts.size() != 3) throw Refusal(label + ": " + quoted(value) + " is not three components R,G,B");
  std::array<char, 3> digits{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& part = parts[i];
    // The value -1 stands for text that is no number of one to three digits, and it fails the next
    // test along with the other wrong components.
    const long component = allDigits(part) && part.size() <= 3 ? std::stol(part) : -1;
    if (component != 1 && component != 128 && component != 255)
      throw Refusal(label + ": " + kColours[i].name + " " + quoted(part) +
                    " is not 1, 128 or 255, the only components the installer can show");
    // Maps the three components to their digits: (1 - 1) / 127 is 0, (128 - 1) / 127 is 1 and (255
    // - 1) / 127 is 2.
    digits[i] = static_cast<char>('0' + (component - 1) / 127);
  }
  return digits;
}

}  // namespace

std::string printable(const std::string& bytes) {
  std::string out;
  // Read as unsigned char so that a byte such as 0xE9 gives \xE9; a negative char would be widened
  // to eight hex digits and overrun the four characters the buffer has room for.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::size_t locateBlock(std::span<const std::uint8_t> image) {
  const std::string heading = install::settingsHeading();
  // The heading begins with its length byte, which has no place in a message.
  const std::string name = heading.substr(1);
  std::vector<std::size_t> found;
  for (auto at = image.begin();;) {
    at = std::search(at, image.end(), heading.begin(), heading.end(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (at == image.end()) break;
    found.push_back(static_cast<std::size_t>(at - image.begin()));
    // Moves on by a single byte, so that overlapping occurrences are counted as well.
    ++at;
  }
  if (found.empty()) throw Refusal("no settings block: the heading \"" + name + "\" does not occur in the file");
  if (found.size() > 1)
    throw Refusal("the heading \"" + name + "\" occurs " + std::to_string(found.size()) +
                  " times in the file; it must occur once, so that the block the installer reads is known");
  const std::size_t start = found.front();
  // Every string of the block keeps the length the installer was built
  // with; the installer reads its values from those fixed places.
  const std::vector<std::uint8_t> shipped = install::storedSettingsBlock();
  bool sameLayout = image.size() - start >= install::kSettingsBlockSize;
  // Walks from one length byte to the next: a length of 10 at position 0 leads to position 11. The
  // step comes from the shipped block and not from the image, so a wrong byte in the file cannot
  // lead the walk astray. The values between the length bytes are not compared, since they may
  // have been adjusted.
  for (std::size_t pos = 0; sameLayout && pos < install::kSettingsBlockSize; pos += 1 + shipped[pos])
    sameLayout = image[start + pos] == shipped[pos];
  if (!sameLayout)
    throw Refusal("the settings block at byte " + std::to_string(start) +
                  " is not laid out as the installer's (a length byte differs, or the file ends inside it)");
  return start;
}

// Reports what the block holds without judging it, so that show can print a faulty block too. The
// delay is kept both as converted and as raw field bytes, because blockProblems compares the two.
SettingsValues readValues(SettingsBlock block) {
  SettingsValues v;
  v.sourceDrive = install::sourceDriveLetter(block);
  v.destinationDrive = install::destinationDriveLetter(block);
  v.directory = upToNul(install::destinationDirectoryField(block));
  v.group = upToNul(install::groupNameField(block));
  v.tiling = upToNul(install::fieldBytes(block, install::kTileField));
  v.delayField = install::fieldBytes(block, install::kDelayField);
  try {
    v.delay = install::screenSaverDelay(block);
  } catch (const dos::EConvertError& e) {
    v.delayError = e.Message();
  }
  v.red = install::colourComponent(block, install::kRedField);
  v.green = install::colourComponent(block, install::kGreenField);
  v.blue = install::colourComponent(block, install::kBlueField);
  return v;
}

// Collects all it finds instead of stopping at the first, and skips a check only where an earlier
// one has failed that it depends on. Both show and applyChange use it, so a block already in a
// file and a newly adjusted one are held to the same rules.
std::vector<std::string> blockProblems(SettingsBlock block) {
  const SettingsValues v = readValues(block);
  std::vector<std::string> problems;
  auto problem = [&](const char* field, const std::string& text) { problems.push_back(std::string(field) + ": " + text); };

  if (!isLetter(v.sourceDrive)) problem(kSourceDrive, quoted(std::string(1, v.sourceDrive)) + " is not a drive letter");
  if (!isLetter(v.destinationDrive))
    problem(kDestinationDrive, quoted(std::string(1, v.destinationDrive)) + " is not a drive letter");

  if (auto p = directoryProblem(v.directory)) {
    problem(kDirectory, *p);
  } else {
    // The installer's own refusals: the commands for Program Manager (the
    // group checked apart below, with a group known to pass) and a
    // destination on the drive the set is read from.
    if (auto p = install::commandProblem("G", v.directory)) problem(kDirectory, *p);
    if (isLetter(v.sourceDrive)) {
      if (auto p = install::destinationProblem(v.directory, v.sourceDrive, v.sourceDrive)) problem(kDirectory, *p);
    }
    // Compared without regard to case. Changing only the destination drive to D while the
    // directory stays C:\QUILL is therefore a problem; naming both in one command passes this
    // test, because applyChange checks after all its edits.
    if (isLetter(v.destinationDrive) && upper(v.directory[0]) != upper(v.destinationDrive))
      problem(kDirectory, quoted(v.directory) + " is not on the destination drive " +
                              std::string(1, upper(v.destinationDrive)) +
                              ":, which the installer's drive browser opens on; set both to one drive");
  }

  // The counterpart of the directory check: here the directory is the fixed C:\, so a problem
  // found by commandProblem belongs to the group.
  if (auto p = groupProblem(v.group)) {
    problem(kGroup, *p);
  } else if (auto p = install::commandProblem(v.group, "C:\\")) {
    problem(kGroup, *p);
  }

  if (!v.delay) {
    problem(kDelay, "the installer stops at start with \"" + printable(v.delayError) + ".\"");
  } else {
    // The full number is worked out again from the raw field, because the converted delay has
    // already lost its upper bits: 70000 would come back as 70000 - 65536 = 4464.
    const std::int32_t whole = install::valInteger(v.delayField);
    if (whole < 0 || whole > kMostDelay)
      problem(kDelay, quoted(v.delayField) + " is " + std::to_string(whole) + ", which the installer reads as " +
                          std::to_string(*v.delay) + " (it keeps 16 bits)");
  }

  for (const ColourField& c : kColours) {
    // The stored byte itself is tested, since colourComponent gives a component for other
    // characters too and its result would not reveal them.
    const char digit = static_cast<char>(block[c.field.offset + 2]);
    if (digit < '0' || digit > '2')
      problem(c.name, quoted(std::string(1, digit)) + " is not a colour digit 0, 1 or 2; the installer reads it as " +
                          std::to_string(install::colourComponent(block, c.field)));
  }
  return problems;
}

std::vector<std::string> blockWarnings(SettingsBlock block) {
  std::vector<std::string> warnings;
  const char drive = upper(install::destinationDriveLetter(block));
  // A byte that is no letter is left to blockProblems, so it is not reported here a second time.
  if (isLetter(drive) && drive != 'C')
    warnings.push_back(std::string(kDestinationDrive) + ": " + std::string(1, drive) +
                       ": is not C:; on a machine without a drive " + std::string(1, drive) +
                       ": the installer cannot take its settings at start and installs nothing");
  return warnings;
}

// Makes all the changes or none: the edits go into a local copy, and a Refusal thrown at any step
// leaves the target as it was.
void applyChange(std::span<std::uint8_t, install::kSettingsBlockSize> target, const SettingsChange& change) {
  std::array<std::uint8_t, install::kSettingsBlockSize> bytes;
  std::copy(target.begin(), target.end(), bytes.begin());
  std::span<std::uint8_t, install::kSettingsBlockSize> block(bytes);

  if (change.sourceDrive)
    writeMark(block, install::kSourceDriveField, driveLetter(kSourceDrive, "--source-drive", *change.sourceDrive));
  if (change.destinationDrive)
    writeMark(block, install::kDestDriveField,
              driveLetter(kDestinationDrive, "--destination-drive", *change.destinationDrive));
  if (change.directory) {
    // The length is settled before the content is judged and before writeText, which would cut a
    // longer text without notice.
    const std::string value = fitting(kDirectory, "--directory", *change.directory, install::kDestDirField.width);
    if (auto p = directoryProblem(value)) throw Refusal(optionLabel(kDirectory, "--directory") + ": " + *p);
    writeText(block, install::kDestDirField, value);
  }
  if (change.group) {
    const std::string value = fitting(kGroup, "--group", *change.group, install::kGroupField.width);
    if (auto p = groupProblem(value)) throw Refusal(optionLabel(kGroup, "--group") + ": " + *p);
    writeText(block, install::kGroupField, value);
  }
  if (change.tiling) {
    // Any mix of case is accepted, but one spelling is stored: "TRUE" becomes "True".
    const std::string value = dos::lowerCase(*change.tiling);
    if (value != "true" && value != "false")
      throw Refusal(optionLabel(kTiling, "--tiling") + ": " + quoted(*change.tiling) + " is not true or false");
    writeText(block, install::kTileField, value == "true" ? "True" : "False");
  }
  if (change.delay) writeText(block, install::kDelayField, delayDigits(*change.delay));
  if (change.colour) {
    const std::array<char, 3> digits = colourDigits(*change.colour);
    for (std::size_t i = 0; i < 3; ++i) writeMark(block, kColours[i].field, digits[i]);
  }

  // Judges the whole block and not just the fields named, since some rules tie two fields
  // together. A problem already present in a field that was not named therefore refuses the change
  // as well.
  const std::vector<std::string> problems = blockProblems(block);
  if (!problems.empty()) {
    std::string text = "the adjusted block would not be taken as written:";
    for (const std::string& p : problems) text += "\n  " + p;
    throw Refusal(text);
  }
  std::copy(bytes.begin(), bytes.end(), target.begin());
}

}  // namespace vela_settings

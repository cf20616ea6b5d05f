// The adjuster's reading and writing of a settings block, on the block as
// the installer ships it: what it writes byte for byte, what it refuses and
// why, and how it finds the block in an image.

#include "tools/vela_settings/settings_edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace {

using install::kSettingsBlockSize;
using vela_settings::Refusal;
using vela_settings::SettingsChange;

using Block = std::array<std::uint8_t, kSettingsBlockSize>;

// Checks the functions of settings_edit.h in memory, without running a tool or touching a file.
// Apart from the one on printable, the tests start from a fresh copy of the shipped block, may
// apply a change or overwrite bytes, and then compare whole fields, values read back, or the text
// of problems and refusals. The copy is an array returned by value, so nothing one test writes
// reaches another. A field's offset is that of its length byte; its value bytes run from offset +
// 1 to offset + width.
Block shipped() {
  Block b{};
  const std::vector<std::uint8_t> stored = install::storedSettingsBlock();
  std::copy(stored.begin(), stored.end(), b.begin());
  return b;
}

// The field at its full width, without the length byte but with delimiters and NUL padding, so an
// expected value has to spell these out: the source drive is ">B<", not "B".
std::string field(const Block& b, install::SettingsField f) { return install::fieldBytes(b, f); }

// The message of the refusal `change` meets on the shipped block, which it
// must leave as it was; empty when it is carried out.
std::string refusalOf(const SettingsChange& change) {
  // Only a Refusal is caught; any other exception passes through and fails the calling test. The
  // comparison in the handler holds applyChange to all or nothing: when one of several changes is
  // at fault, the others must not be left in the block either.
  Block b = shipped();
  try {
    vela_settings::applyChange(b, change);
  } catch (const Refusal& e) {
    EXPECT_EQ(b, shipped()) << "a refused change wrote into the block";
    return e.what();
  }
  return "";
}

TEST(SettingsEditTest, TheShippedBlockReadsAsItsDefaultsWithoutAProblem) {
  const Block b = shipped();
  const auto v = vela_settings::readValues(b);
  EXPECT_EQ(v.sourceDrive, 'A');
  EXPECT_EQ(v.destinationDrive, 'C');
  EXPECT_EQ(v.directory, "C:\\VELA");
  EXPECT_EQ(v.group, "Vela");
  EXPECT_EQ(v.tiling, "True");
  // The delay is an optional; the ASSERT ends the test when it is empty, before the next line
  // dereferences it.
  ASSERT_TRUE(v.delay.has_value());
  EXPECT_EQ(*v.delay, 10);
  EXPECT_EQ(v.red, 1);
  EXPECT_EQ(v.green, 255);
  EXPECT_EQ(v.blue, 255);
  EXPECT_THAT(vela_settings::blockProblems(b), ::testing::IsEmpty());
}

// Sets every field of a change at once, in spellings other than the stored ones: "b" becomes B,
// "D:" loses its colon, "FALSE" becomes False and "600" becomes 00600. Directory and destination
// drive move to D: together, since a directory off the destination drive is refused.
TEST(SettingsEditTest, EachValueIsWrittenIntoItsFieldOnlyAndReadBackAsGiven) {
  Block b = shipped();
  SettingsChange c;
  c.sourceDrive = "b";
  c.destinationDrive = "D:";
  c.directory = "D:\\QUILL\\APP.1";
  c.group = "Quill Tools";
  c.tiling = "FALSE";
  c.delay = "600";
  c.colour = "255,1,128";
  vela_settings::applyChange(b, c);
  EXPECT_EQ(field(b, install::kSourceDriveField), ">B<");
  EXPECT_EQ(field(b, install::kDestDriveField), ">D<");
  // The explicit length keeps the trailing NUL, which a plain literal would lose: 14 characters
  // and one NUL make the field's 15 bytes. Likewise 11 + 1 = 12 for the group and 5 + 1 = 6 for
  // the tiling.
  EXPECT_EQ(field(b, install::kDestDirField), std::string("D:\\QUILL\\APP.1\0", 15));
  EXPECT_EQ(field(b, install::kGroupField), std::string("Quill Tools\0", 12));
  EXPECT_EQ(field(b, install::kTileField), std::string("False\0", 6));
  EXPECT_EQ(field(b, install::kDelayField), "00600");
  // A colour component is stored as one digit, 0 for 1, 1 for 128 and 2 for 255, so 255,1,128
  // gives 2, 0 and 1. The blue field is one byte wider than the others and keeps a blank after its
  // closing delimiter.
  EXPECT_EQ(field(b, install::kRedField), ">2<");
  EXPECT_EQ(field(b, install::kGreenField), ">0<");
  EXPECT_EQ(field(b, install::kBlueField), ">1< ");
  const auto v = vela_settings::readValues(b);
  EXPECT_EQ(*v.delay, 600);
  // Red is the lowest byte, green the next and blue the third: 255 + 256 + 8388608 = 8389119, or
  // 8001FF in hexadecimal.
  EXPECT_EQ(install::windowColour(b), 255u + 256u * 1 + 65536u * 128);
  // No byte but the value bytes changed: every length byte and label as shipped.
  const Block before = shipped();
  const install::SettingsField values[] = {install::kSourceDriveField, install::kDestDriveField,
                                           install::kDestDirField,     install::kGroupField,
                                           install::kTileField,        install::kDelayField,
                                           install::kRedField,         install::kGreenField,
                                           install::kBlueField};
  for (std::size_t i = 0; i < kSettingsBlockSize; ++i) {
    bool valueByte = false;
    // The strict lower bound leaves out the length byte, the inclusive upper one takes in the last
    // value byte. With width 3 at offset 40, bytes 41 to 43 would count as value bytes, 40 and 44
    // not.
    for (const auto& f : values) valueByte |= i > f.offset && i <= f.offset + f.width;
    if (!valueByte) {
      EXPECT_EQ(b[i], before[i]) << "byte " << i;
    }
  }
}

// A destination drive other than C: is taken, with a doubt: a receiving
// machine without that drive cannot start the installer whole.
TEST(SettingsEditTest, ADestinationDriveOtherThanCIsTakenWithAWarning) {
  EXPECT_THAT(vela_settings::blockWarnings(shipped()), ::testing::IsEmpty());
  Block b = shipped();
  SettingsChange c;
  // Drive and directory go into one change: with the drive alone, the kept C:\VELA would lie off
  // the destination and the change would be refused.
  c.destinationDrive = "e";
  c.directory = "E:\\QUILL";
  vela_settings::applyChange(b, c);
  EXPECT_THAT(vela_settings::blockProblems(b), ::testing::IsEmpty());
  EXPECT_THAT(vela_settings::blockWarnings(b),
              ::testing::ElementsAre(::testing::AllOf(::testing::HasSubstr("Destination Drive: E: is not C:"),
                                                      ::testing::HasSubstr("installs nothing"))));
}

TEST(SettingsEditTest, ValuesAtTheirLimitsAreTaken) {
  struct Case {
    const char* what;
    SettingsChange change;
    install::SettingsField field;
    std::string bytes;
  };
  auto with = [](auto member, const char* value) {
    SettingsChange c;
    c.*member = value;
    return c;
  };
  // These sit on the edge of what fits. C:\ABCDEFGH.IJK is 3 + 8 + 1 + 3 = 15 characters and
  // leaves no room for a NUL; 65535 is the largest 16-bit delay; 0000000042 is twice as long as
  // the field but is judged by its value and stored as 00042.
  const Case cases[] = {
      {"15 characters, no NUL", with(&SettingsChange::directory, "C:\\ABCDEFGH.IJK"), install::kDestDirField,
       "C:\\ABCDEFGH.IJK"},
      {"the root", with(&SettingsChange::directory, "c:\\"), install::kDestDirField, std::string("c:\\", 3) + std::string(12, '\0')},
      {"12 characters", with(&SettingsChange::group, "Twelve Chars"), install::kGroupField, "Twelve Chars"},
      {"delay 0", with(&SettingsChange::delay, "0"), install::kDelayField, "00000"},
      {"delay 65535", with(&SettingsChange::delay, "65535"), install::kDelayField, "65535"},
      {"leading zeros", with(&SettingsChange::delay, "0000000042"), install::kDelayField, "00042"},
      {"tiling", with(&SettingsChange::tiling, "true"), install::kTileField, std::string("True\0\0", 6)},
  };
  for (const Case& c : cases) {
    Block b = shipped();
    EXPECT_NO_THROW(vela_settings::applyChange(b, c.change)) << c.what;
    EXPECT_EQ(field(b, c.field), c.bytes) << c.what;
  }
}

TEST(SettingsEditTest, ValuesTheInstallerWouldRefuseOrMisreadAreRefusedNamingFieldAndLimit) {
  struct Case {
    const char* what;
    SettingsChange change;
    std::vector<std::string> said;  // parts of the message
  };
  auto with = [](auto member, const char* value) {
    SettingsChange c;
    c.*member = value;
    return c;
  };
  // These three are refused for how the fields relate. With source C, the kept C:\VELA lies on the
  // source drive; with destination D, it lies off the destination; A:\QUILL agrees with
  // destination A but meets the kept source drive A.
  SettingsChange sourceOnDestination;
  sourceOnDestination.sourceDrive = "C";
  SettingsChange otherDrive;
  otherDrive.destinationDrive = "D";
  SettingsChange directoryOnSource;
  directoryOnSource.directory = "A:\\QUILL";
  directoryOnSource.destinationDrive = "A";
  // Several values go just past a limit: C:\QUILLMERE\APP has 16 characters for a field of 15,
  // QUILLMERE has nine letters where a DOS name takes eight, and 65536 is one more than 16 bits
  // hold. PRN.TXT is refused like PRN, because DOS takes a device name for the device whatever its
  // extension.
  const Case cases[] = {
      {"directory too wide", with(&SettingsChange::directory, "C:\\QUILLMERE\\APP"),
       {"Destination Directory (--directory)", "16 characters", "at most 15"}},
      {"group too wide", with(&SettingsChange::group, "Quillmere Apps"),
       {"Destination Group (--group)", "14 characters", "at most 12"}},
      {"relative directory", with(&SettingsChange::directory, "QUILL"), {"--directory", "not a full path"}},
      {"no root", with(&SettingsChange::directory, "C:QUILL"), {"--directory", "not a full path"}},
      {"empty directory", with(&SettingsChange::directory, ""), {"--directory", "is empty"}},
      {"long name", with(&SettingsChange::directory, "C:\\QUILLMERE"), {"--directory", "\"QUILLMERE\" is not a DOS name"}},
      {"two dots", with(&SettingsChange::directory, "C:\\A.B.C"), {"\"A.B.C\" is not a DOS name"}},
      {"dot dot", with(&SettingsChange::directory, "C:\\..\\X"), {"\"..\" is not a DOS name"}},
      {"blank in name", with(&SettingsChange::directory, "C:\\MY APP"), {"\"MY APP\" is not a DOS name"}},
      {"empty level", with(&SettingsChange::directory, "C:\\A\\\\B"), {"\"\" is not a DOS name"}},
      {"device", with(&SettingsChange::directory, "C:\\CON"), {"--directory", "\"CON\" is the DOS device CON"}},
      {"device above a level", with(&SettingsChange::directory, "C:\\NUL\\X"), {"\"NUL\" is the DOS device NUL"}},
      {"device with an extension", with(&SettingsChange::directory, "C:\\PRN.TXT"),
       {"\"PRN.TXT\" is the DOS device PRN"}},
      {"device in lower case", with(&SettingsChange::directory, "C:\\APP\\com1"), {"is the DOS device COM1"}},
      {"non-ASCII", with(&SettingsChange::directory, "C:\\CAF\xC3\x89"), {"--directory", "printable ASCII"}},
      {"parenthesis for Program Manager", with(&SettingsChange::directory, "C:\\A(B)"),
       {"Destination Directory", "cannot be given to Program Manager"}},
      {"on the source drive", directoryOnSource, {"Destination Directory", "on the source drive A:"}},
      {"source moved onto the destination", sourceOnDestination, {"Destination Directory", "on the source drive C:"}},
      {"browser on another drive", otherDrive, {"Destination Directory", "not on the destination drive D:"}},
      {"group with a comma", with(&SettingsChange::group, "Quill, Inc"),
       {"Destination Group", "cannot be given to Program Manager", "[ ] ( ) ,"}},
      {"group with a bracket", with(&SettingsChange::group, "Quill[1]"), {"Destination Group", "Program Manager"}},
      {"group with a quote", with(&SettingsChange::group, "\"Quill\""), {"Destination Group", "Program Manager"}},
      {"empty group", with(&SettingsChange::group, ""), {"--group", "is empty"}},
      {"group with blanks around", with(&SettingsChange::group, " Quill"), {"--group", "blank"}},
      {"group with a tab", with(&SettingsChange::group, "Qu\till"), {"--group", "\\x09", "printable ASCII"}},
      {"delay above 16 bits", with(&SettingsChange::delay, "65536"),
       {"Screen Saver Delay (--delay)", "65536", "more than 65535"}},
      {"delay of six digits", with(&SettingsChange::delay, "100000"), {"--delay", "more than 65535"}},
      {"negative delay", with(&SettingsChange::delay, "-1"), {"--delay", "not a whole number"}},
      {"hexadecimal delay", with(&SettingsChange::delay, "$10"), {"--delay", "not a whole number"}},
      {"empty delay", with(&SettingsChange::delay, ""), {"--delay", "not a whole number"}},
      {"colour 0", with(&SettingsChange::colour, "0,128,255"), {"--colour", "Red \"0\"", "1, 128 or 255"}},
      {"colour 127", with(&SettingsChange::colour, "1,127,255"), {"Green \"127\"", "1, 128 or 255"}},
      {"colour 256", with(&SettingsChange::colour, "1,128,256"), {"Blue \"256\"", "1, 128 or 255"}},
      {"two components", with(&SettingsChange::colour, "1,128"), {"--colour", "not three components"}},
      {"four components", with(&SettingsChange::colour, "1,1,1,1"), {"--colour", "not three components"}},
      {"drive digit", with(&SettingsChange::sourceDrive, "1"), {"Source Drive (--source-drive)", "not a drive letter"}},
      {"two letters", with(&SettingsChange::destinationDrive, "CD"), {"Destination Drive (--destination-drive)"}},
      {"tiling yes", with(&SettingsChange::tiling, "yes"), {"Tile Wallpaper (--tiling)", "not true or false"}},
  };
  for (const Case& c : cases) {
    const std::string message = refusalOf(c.change);
    EXPECT_FALSE(message.empty()) << c.what << ": carried out";
    for (const std::string& part : c.said) EXPECT_THAT(message, ::testing::HasSubstr(part)) << c.what;
  }
}

// A block adjusted by hand (a hex editor) can hold what the adjuster never
// writes; each is named with how the installer reads it.
TEST(SettingsEditTest, AHandEditedBlockIsReportedAsTheInstallerReadsIt) {
  struct Case {
    const char* what;
    install::SettingsField field;
    std::string bytes;
    std::string said;
  };
  // A delay outside 16 bits is taken modulo 65536: 99999 - 65536 = 34463, and -1 becomes 65535.
  // NUL padding fails earlier, in the conversion, which gets all five characters.
  const Case cases[] = {
      {"delay with NUL padding", install::kDelayField, std::string("600\0\0", 5),
       "the installer stops at start with \"'600\\x00\\x00' is not a valid integer value.\""},
      {"delay beyond 16 bits", install::kDelayField, "99999", "99999, which the installer reads as 34463"},
      {"negative delay", install::kDelayField, "-0001", "-1, which the installer reads as 65535"},
      {"colour 9", install::kRedField, ">9<", "Red: \"9\" is not a colour digit 0, 1 or 2; the installer reads it as 255"},
      {"colour NUL", install::kBlueField, std::string(">\0< ", 4), "Blue: \"\\x00\" is not a colour digit"},
      {"drive blank", install::kSourceDriveField, "> <", "Source Drive: \" \" is not a drive letter"},
      {"lower-case directory on the source drive", install::kDestDirField, std::string("a:\\x\0\0\0\0\0\0\0\0\0\0\0", 15),
       "on the source drive A:"},
  };
  for (const Case& c : cases) {
    Block b = shipped();
    // Each case's bytes must be exactly as many as the field is wide, since nothing here limits
    // the copy: a longer text would run on past the field, a shorter one leave old characters
    // behind. Starting at offset + 1 spares the length byte.
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<long>(c.field.offset) + 1);
    const auto problems = vela_settings::blockProblems(b);
    EXPECT_THAT(problems, ::testing::Contains(::testing::HasSubstr(c.said))) << c.what;
    // An adjustment of another field does not hide it.
    SettingsChange other;
    other.tiling = "false";
    // The tiling value is a good one; the refusal comes from the check of the resulting block,
    // where the old fault still stands.
    EXPECT_THROW(vela_settings::applyChange(b, other), Refusal) << c.what;
  }
  // A lower-case drive letter is read as the upper-case one: no fault.
  Block b = shipped();
  b[install::kDestDriveField.offset + 2] = 'c';
  EXPECT_THAT(vela_settings::blockProblems(b), ::testing::IsEmpty());
}

TEST(SettingsEditTest, TheBlockIsFoundByItsHeadingOnlyWhenItOccursOnceAndIsLaidOutAsShipped) {
  const Block b = shipped();
  auto image = [&](const std::string& before, const std::string& after) {
    std::vector<std::uint8_t> bytes(before.begin(), before.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
  };
  auto refusal = [](const std::vector<std::uint8_t>& bytes) -> std::string {
    try {
      vela_settings::locateBlock(bytes);
    } catch (const Refusal& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(vela_settings::locateBlock(image("MZ header", "code")), 9u);
  EXPECT_EQ(vela_settings::locateBlock(image("", "")), 0u);
  const std::string heading = install::settingsHeading();
  EXPECT_THAT(refusal(std::vector<std::uint8_t>(100, 'x')), ::testing::HasSubstr("does not occur"));
  // The block brings its own heading, so another one before or after it makes two.
  EXPECT_THAT(refusal(image(heading, "")), ::testing::HasSubstr("occurs 2 times"));
  EXPECT_THAT(refusal(image("", "xx" + heading)), ::testing::HasSubstr("occurs 2 times"));
  // The heading without its length byte is not the heading.
  EXPECT_EQ(vela_settings::locateBlock(image(heading.substr(1), "")), heading.size() - 1);
  // Cut short inside the block.
  std::vector<std::uint8_t> cut = image("ab", "");
  // One byte less than the two leading bytes and a whole block: the heading is still complete, so
  // the refusal is about the layout and not about a missing heading.
  cut.resize(2 + kSettingsBlockSize - 1);
  EXPECT_THAT(refusal(cut), ::testing::HasSubstr("not laid out"));
  // A length byte changed: the group field made one wider.
  std::vector<std::uint8_t> wider = image("ab", "");
  wider[2 + install::kGroupField.offset] = 13;
  EXPECT_THAT(refusal(wider), ::testing::HasSubstr("not laid out"));
  // A changed label text is no fault: the installer never reads labels.
  std::vector<std::uint8_t> relabelled = image("ab", "");
  // Counts on byte 20 of the block being label text beyond the heading; a changed heading would
  // not be found, and a changed length byte would be refused.
  relabelled[2 + 20] = 'x';
  EXPECT_EQ(vela_settings::locateBlock(relabelled), 2u);
}

TEST(SettingsEditTest, PrintableEscapesEveryByteATerminalWouldAct) {
  EXPECT_EQ(vela_settings::printable("C:\\VELA"), "C:\\VELA");
  // The length 8 is given because the text holds a NUL: a, NUL, escape, [, 2, J, delete and 0xFF.
  // The [2J stays as it is, being printable once the escape before it is spelled out.
  EXPECT_EQ(vela_settings::printable(std::string("a\0\x1b[2J\x7f\xff", 8)), "a\\x00\\x1B[2J\\x7F\\xFF");
}

}  // namespace

/*
 * Checks the shipped settings, their conversion and the search for the block. Most cases copy the
 * stored block, overwrite one field as a distributor would and read it back through the public
 * accessors. The last test reads the built library and the running test program from disk and
 * counts the heading text in each.
 */
#include "install/settings_block.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/dos/dos_error.h"

namespace install {
namespace {

using Block = std::vector<std::uint8_t>;

// The shipped block with one field's bytes overwritten in place.
Block patched(SettingsField field, const std::string& bytes) {
  Block block = storedSettingsBlock();
  // A shorter text would leave old bytes at the field's end, and a longer one would run into the
  // next string's length byte.
  EXPECT_EQ(bytes.size(), field.width);
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<long>(field.offset + 1));
  return block;
}
// The span owns nothing. Passing a temporary from patched() works because the block lives to the
// end of the full expression and the accessors return values.
SettingsBlock view(const Block& block) { return SettingsBlock(block.data(), kSettingsBlockSize); }

TEST(SettingsBlockTest, ShippedBlockGivesTheDefaults) {
  Block block = storedSettingsBlock();
  ASSERT_EQ(block.size(), 219u);
  EXPECT_EQ(sourceDriveLetter(view(block)), 'A');
  EXPECT_EQ(destinationDriveLetter(view(block)), 'C');
  // The explicit length keeps the padding, as a plain literal would end at its first NUL.
  EXPECT_EQ(destinationDirectoryField(view(block)), std::string("C:\\VELA\0\0\0\0\0\0\0\0", 15));
  EXPECT_EQ(groupNameField(view(block)), std::string("Vela\0\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(screenSaverDelay(view(block)), 10);
  EXPECT_EQ(windowColour(view(block)), 1u + 256u * 255 + 65536u * 255);
}

TEST(SettingsBlockTest, EveryStringSitsAtItsOffsetWithItsLengthByte) {
  Block block = storedSettingsBlock();
  // Each offset is the one before plus its length plus 1, as in 0 + 16 + 1 = 17, and the last
  // string ends at 214 + 4 + 1 = 219.
  const std::pair<std::size_t, std::uint8_t> lengths[] = {
      {0, 16},  {17, 12},  {30, 3},   {34, 17},  {52, 3},   {56, 21},  {78, 15},
      {94, 17}, {112, 12}, {125, 18}, {144, 6},  {151, 19}, {171, 5},  {177, 13},
      {191, 3}, {195, 3},  {199, 5},  {205, 3},  {209, 4},  {214, 4}};
  for (auto [offset, length] : lengths) EXPECT_EQ(block[offset], length) << "offset " << offset;
  EXPECT_EQ(fieldBytes(view(block), kBlueField), ">2< ");
  EXPECT_EQ(fieldBytes(view(block), kTileField), std::string("True\0\0", 6));
}

TEST(SettingsBlockTest, DelayFieldReadsAsTheRunTimeLibraryConvertsText) {
  // "-0001" becomes 65535 because the delay keeps only the low 16 bits of -1.
  const std::pair<std::string, std::uint16_t> cases[] = {
      {"  600", 600}, {"99999", 34463}, {"$0FFF", 4095}, {"+0042", 42}, {"-0001", 65535}, {"00000", 0}};
  for (const auto& [field, seconds] : cases)
    EXPECT_EQ(screenSaverDelay(view(patched(kDelayField, field))), seconds) << field;
}

TEST(SettingsBlockTest, DelayFieldThatIsNoWholeIntegerFailsWithAllFiveCharacters) {
  // A NUL is neither blank nor digit, so "600" padded with NULs fails. Blanks are skipped only in
  // front, and "a" is a digit only after "$".
  const std::string bad[] = {std::string("600\0\0", 5), "     ", "10 00", "$    ", "12a45"};
  for (const auto& field : bad) {
    try {
      screenSaverDelay(view(patched(kDelayField, field)));
      ADD_FAILURE() << "no error for " << field;
    } catch (const dos::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + field + "' is not a valid integer value");
    }
  }
}

TEST(SettingsBlockTest, DriveAndColourFieldsUseTheirSecondByteOnly) {
  EXPECT_EQ(sourceDriveLetter(view(patched(kSourceDriveField, "xbx"))), 'b');
  EXPECT_EQ(destinationDriveLetter(view(patched(kDestDriveField, "(D)"))), 'D');
  // The middle byte is clamped: a space or NUL lies below "0" and gives 1, while "9" and 0xC8 lie
  // above "2" and give 255.
  const std::pair<std::string, std::uint8_t> colours[] = {
      {">0<", 1}, {">1<", 128}, {">2<", 255}, {">9<", 255}, {"> <", 1},
      {std::string(">\0<", 3), 1}, {">\xC8<", 255}};
  for (const auto& [field, component] : colours)
    EXPECT_EQ(colourComponent(view(patched(kRedField, field)), kRedField), component);
  EXPECT_EQ(windowColour(view(patched(kBlueField, std::string(">1<\0", 4)))), 1u + 256u * 255 + 65536u * 128);
}

TEST(SettingsBlockTest, FullFieldsWithoutPaddingAreUsedWhole) {
  // Both texts fill their fields, 15 and 12 characters, so no NUL marks the end and the width
  // alone bounds the read.
  EXPECT_EQ(destinationDirectoryField(view(patched(kDestDirField, "D:\\PRODUCTS\\ABC"))), "D:\\PRODUCTS\\ABC");
  EXPECT_EQ(groupNameField(view(patched(kGroupField, "Twelve Chars"))), "Twelve Chars");
}

TEST(SettingsBlockTest, BlockIsFoundInAnImageAndPatchedInPlace) {
  Block block = storedSettingsBlock();
  std::string heading = settingsHeading();
  // A stray heading that is not followed by a block comes first.
  std::string image = "MZ\x90junk" + heading + "not a block" + std::string(300, '\x01');
  std::size_t at = image.size();
  image += std::string(block.begin(), block.end()) + "tail";
  // The stray heading has enough bytes after it but fails the walk: "n" reads as length 110,
  // taking pos from 17 to 128, and the remaining 18 strings of one byte each bring it to 164, not
  // 219.
  auto found = findSettingsBlock(image);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, at);
  // Five characters replace five, so the rest of the image stays where it was.
  image.replace(at + kDelayField.offset + 1, 5, "00300");
  // Taken after the replace, which may invalidate earlier pointers into the string.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data()) + at;
  EXPECT_EQ(screenSaverDelay(SettingsBlock(bytes, kSettingsBlockSize)), 300);
  // Only 200 of the block's 219 bytes are left, so its heading still matches but the size check
  // turns it down.
  EXPECT_FALSE(findSettingsBlock(image.substr(0, at + 200)));
}

// The library holds the heading text exactly once: in the stored block, so
// a patch tool finds one place and the program reads what was patched.
TEST(SettingsBlockTest, HeadingOccursOnceInTheLibrary) {
  std::ifstream in(INSTALL_CORE_ARCHIVE, std::ios::binary);
  ASSERT_TRUE(in) << INSTALL_CORE_ARCHIVE;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Taken from the stored block because a literal here would put a second copy into the test
  // program counted below.
  std::string text = settingsHeading().substr(1);
  ASSERT_EQ(text.size(), 16u);
  std::size_t count = 0;
  for (auto at = archive.find(text); at != std::string::npos; at = archive.find(text, at + 1)) ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(findSettingsBlock(archive));
  // Linked into a program (this test), it is still there once.
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  count = 0;
  for (auto at = image.find(text); at != std::string::npos; at = image.find(text, at + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace install

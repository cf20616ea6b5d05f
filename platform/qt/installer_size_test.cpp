// The installer travels on disk 1 of every set, beside the product: the
// built program, stripped, takes at most a sixth of the 1.44M disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(InstallerSizeTest, StrippedInstallerTakesAtMostASixthOfTheFirstDisk) {
  std::ifstream in(INSTALL_EXE, std::ios::binary);
  ASSERT_TRUE(in) << INSTALL_EXE;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Stripped: no symbol table left to count against the disk.
  EXPECT_EQ(bytes.find(".symtab"), std::string::npos);
  EXPECT_LE(bytes.size(), 256u * 1024u) << "the installer has grown to " << bytes.size() << " bytes";
}

}  // namespace

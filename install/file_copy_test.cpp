/*
 * Runs copyFile on real files in a temporary host folder, whose subfolders a and c are mounted as
 * drives A: and C:. Each test writes its source straight into the host folder, copies it by DOS
 * path, then checks the result from the host side or through the machine. The failure tests expect
 * an exception of one type with an exact text, and then check what is left at the destination.
 */
#include "install/file_copy.h"

#include <gtest/gtest.h>

#include "install/install_test_support.h"
#include "platform/dos/testing/temp_folder.h"

namespace install {
namespace {

using namespace install::testing;

class FileCopyTest : public ::testing::Test {
 protected:
  FileCopyTest() {
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "c" / "DEST");
    machine.mount('A', std::make_shared<dos::HostDrive>(folder / "a", "61440003"));
    machine.mount('C', std::make_shared<dos::HostDrive>(folder / "c", "VELA"));
    machine.chDir("A:\\");
  }
  // Declared before the machine and so destroyed after it: the mounted drives go before their
  // folder does.
  dos::TempFolder folder;
  dos::Machine machine;
};

TEST_F(FileCopyTest, CopiesEveryByteWhateverTheChunksCome) {
  // Sizes around the 8192-byte buffer: 8193 needs a second chunk of one byte, and 100000 takes
  // twelve full chunks and 1696 bytes. From the second size on, each copy also replaces the one
  // before it.
  for (std::size_t size : {0u, 1u, 8191u, 8192u, 8193u, 16384u, 100000u}) {
    std::string bytes = patternBytes(size, static_cast<unsigned>(size));
    writeHostFile(folder / "a" / "DATA.BIN", bytes);
    EXPECT_EQ(copyFile(machine, "DATA.BIN", "C:\\DEST"), "C:\\DEST\\DATA.BIN");
    EXPECT_EQ(readHostFile(folder / "c" / "DEST" / "DATA.BIN"), bytes) << size;
  }
  // Onto a file path, and into a root, where no second "\" is added.
  writeHostFile(folder / "a" / "ONE.TXT", "one");
  EXPECT_EQ(copyFile(machine, "ONE.TXT", "c:\\dest\\two.txt"), "C:\\DEST\\TWO.TXT");
  EXPECT_EQ(copyFile(machine, "ONE.TXT", "C:\\"), "C:\\ONE.TXT");
  EXPECT_EQ(readHostFile(folder / "c" / "ONE.TXT"), "one");
}

TEST_F(FileCopyTest, OpenAndCreateFailuresNameTheirFile) {
  try {
    copyFile(machine, "MISSING.TXT", "C:\\DEST");
    // Reached only when copyFile returns; an exception of another type passes the catch and fails
    // the test too.
    ADD_FAILURE();
  } catch (const dos::EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file MISSING.TXT");
  }
  writeHostFile(folder / "a" / "README.TXT", "new");
  writeHostFile(folder / "c" / "DEST" / "README.TXT", "old");
  makeReadOnly(folder / "c" / "DEST" / "README.TXT");
  try {
    copyFile(machine, "README.TXT", "c:\\dest");
    ADD_FAILURE();
  } catch (const dos::EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file C:\\DEST\\README.TXT");
  }
  EXPECT_EQ(readHostFile(folder / "c" / "DEST" / "README.TXT"), "old");
}

TEST_F(FileCopyTest, DestinationThatFillsUpFailsAndLeavesNoTruncatedCopy) {
  std::filesystem::create_directories(folder / "small");
  // The first 8192-byte chunk fits within 10000, the second would reach 16384, so the failure
  // comes with part of the copy already written.
  machine.mount('D', std::make_shared<FaultyDrive>(folder / "small", 10000));
  writeHostFile(folder / "a" / "BIG.DAT", patternBytes(20000));
  try {
    copyFile(machine, "BIG.DAT", "D:\\");
    ADD_FAILURE();
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
  }
  EXPECT_FALSE(machine.fileExists("D:\\BIG.DAT"));
  // The files are closed: the source can be opened exclusively again.
  EXPECT_NO_THROW(machine.fileOpen("A:\\BIG.DAT", dos::fmOpenReadWrite | dos::fmShareExclusive));
}

TEST_F(FileCopyTest, SourceThatCannotBeReadToItsEndFailsAndLeavesNoTruncatedCopy) {
  std::filesystem::create_directories(folder / "bad");
  // The size limit is set out of reach, leaving the short reads as the one fault.
  machine.mount('B', std::make_shared<FaultyDrive>(folder / "bad", UINT64_MAX, /*shortReads=*/true));
  writeHostFile(folder / "bad" / "HALF.DAT", patternBytes(30000));
  try {
    copyFile(machine, "B:\\HALF.DAT", "C:\\DEST");
    ADD_FAILURE();
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
  }
  EXPECT_FALSE(machine.fileExists("C:\\DEST\\HALF.DAT"));
}

}  // namespace
}  // namespace install

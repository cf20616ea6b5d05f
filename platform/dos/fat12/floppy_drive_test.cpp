#include "platform/dos/fat12/floppy_drive.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/drive_kinds.h"
#include "platform/dos/fat12/fat12_test_support.h"

namespace dos {
namespace {

using testing::putHostBytes;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

TEST(FloppyDriveTest, EmptyDriveIsNotReady) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  EXPECT_FALSE(a.ready());
  EXPECT_EQ(a.inserted(), "");
  try {
    a.list({});
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode, kNotReady);
  }
}

TEST(FloppyDriveTest, BlankDisksAreNumberedInOrderWithoutOverwriting) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  EXPECT_EQ(a.insertNextBlank(), "DISK01.IMG");
  a.setLabel("100002");
  writeFile(a, {"ONE.TXT"}, "1");
  EXPECT_EQ(a.insertNextBlank(), "DISK02.IMG");
  EXPECT_TRUE(a.ready());
  EXPECT_TRUE(a.list({}).empty());
  a.setLabel("2");
  // A second set made into the same folder continues the numbering.
  FloppyDrive again(dir.path());
  EXPECT_EQ(again.insertNextBlank(), "DISK03.IMG");
  EXPECT_EQ(a.images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG", "DISK03.IMG"}));
  a.insert("DISK01.IMG");
  EXPECT_EQ(a.label(), "100002");
  EXPECT_EQ(readFile(a, {"ONE.TXT"}), "1");
}

TEST(FloppyDriveTest, InsertRefusesNamesOutsideTheFolderAndDamagedImages) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "set");
  formatFloppyImage(dir / "OUTSIDE.IMG");
  putHostBytes(dir / "set" / "BROKEN.IMG", "not an image");
  FloppyDrive a(dir / "set");
  a.insertBlank("GOOD.IMG");
  for (std::string name : {"../OUTSIDE.IMG", "..", "/etc/passwd", ""}) {
    EXPECT_THROW(a.insert(name), EMachineError) << name;
    EXPECT_EQ(a.inserted(), "GOOD.IMG") << name;  // a name refused changes nothing
  }
  for (std::string name : {"MISSING.IMG", "BROKEN.IMG"}) {
    a.insert("GOOD.IMG");
    EXPECT_THROW(a.insert(name), EMachineError) << name;
    EXPECT_FALSE(a.ready()) << name;
  }
  EXPECT_THROW(FloppyDrive(dir / "nowhere"), EMachineError);
}

TEST(FloppyDriveTest, OpenFileStaysWithItsDiskAfterEject) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  a.insertNextBlank();
  auto f = a.create({"LATE.TXT"});
  a.insertNextBlank();
  f->write("late", 4);
  f->close();
  EXPECT_FALSE(a.stat({"LATE.TXT"}));
  a.insert("DISK01.IMG");
  EXPECT_EQ(readFile(a, {"LATE.TXT"}), "late");
}

TEST(FloppyDriveTest, ProfileKindsMakeFloppyAndImageDrives) {
  ScratchDir dir;
  auto kinds = floppyDriveKinds();
  ASSERT_TRUE(kinds.count("floppy") && kinds.count("image"));
  auto empty = kinds["floppy"](dir.path().string(), "IGNORED");
  EXPECT_FALSE(empty->ready());
  formatFloppyImage(dir / "DISK02.IMG", "2");
  formatFloppyImage(dir / "DISK01.IMG", "100002");
  auto floppy = kinds["floppy"](dir.path().string(), "");
  EXPECT_EQ(floppy->label(), "100002");  // the first image by name is in the drive
  auto image = kinds["image"]((dir / "DISK02.IMG").string(), "");
  EXPECT_EQ(image->label(), "2");
  EXPECT_THROW(kinds["image"]((dir / "NONE.IMG").string(), ""), EMachineError);
  EXPECT_THROW(kinds["floppy"]((dir / "none").string(), ""), EMachineError);
}

}  // namespace
}  // namespace dos

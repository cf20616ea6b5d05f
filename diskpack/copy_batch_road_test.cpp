// The copy batch the builder writes, run by the command interpreter onto
// blank floppy images: every disk carries the label, the files and the
// read-only marks the installer reads back.

#include <gtest/gtest.h>

#include "diskpack/form1_test_support.h"
#include "diskset/disk_set.h"
#include "platform/batch/command_interpreter.h"
#include "platform/batch/script_console.h"
#include "platform/dos/fat12/floppy_drive.h"

namespace diskpack::testing {
namespace {

TEST_F(Form1Test, TheViewerBatchWritesTheSetTheInstallerReads) {
  TForm1& f = start();
  addViewerProject();
  save("C:\\DIST\\VIEWER");
  clock.advance(1000);
  f.MakeBtn.userClick();

  std::filesystem::create_directories(temp / "a");
  auto floppy = std::make_shared<dos::FloppyDrive>(temp / "a");
  machine.mount('A', floppy);
  batch::testing::ManualClock batchClock;
  batch::testing::ScriptConsole console(batchClock);
  console.keys("  N");  // two pauses, then no more sets
  batch::CommandInterpreter interpreter(machine, console, batchClock);
  interpreter.setBeforePauseReturns([&] { floppy->insertNextBlank(); });
  interpreter.runBatch("C:\\DIST\\VIEWER.BAT");
  EXPECT_EQ(console.transcript.find("Insufficient"), std::string::npos) << console.transcript;

  floppy->insert("DISK01.IMG");
  auto first = diskset::readFirstDisk(machine, "A:\\*.*");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->byteTotal, 1408000);
  EXPECT_EQ(first->diskCount, 2);
  for (auto [name, attr] : {std::pair{"A:\\INSTALL.EXE", 0}, std::pair{"A:\\VIEWER.EXE", 1},
                            std::pair{"A:\\VIEWER.HLP", 0}}) {
    EXPECT_EQ(machine.fileGetAttr(name) & dos::faReadOnly, attr) << name;
  }
  floppy->insert("DISK02.IMG");
  EXPECT_TRUE(diskset::diskIsInDrive(machine, 2, "A:\\*.*"));
  EXPECT_EQ(machine.fileGetAttr("A:\\MANUAL.WRI") & dos::faReadOnly, dos::faReadOnly);
  EXPECT_FALSE(machine.fileExists("A:\\VIEWER.EXE"));
}

}  // namespace
}  // namespace diskpack::testing

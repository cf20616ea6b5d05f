#include "platform/setup/standard_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/batch/script_console.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/testing/temp_folder.h"

namespace setup {
namespace {

TEST(StandardMachineTest, DefaultMachineGetsARealFloppyDriveA) {
  dos::TempFolder tmp;
  ::setenv("VELA_MACHINE", (tmp / "machine.ini").c_str(), 1);
  win::MachineSetup s = openStandardMachine();
  ::unsetenv("VELA_MACHINE");
  auto* floppy = dynamic_cast<dos::FloppyDrive*>(&s.machine->drive('A'));
  ASSERT_NE(floppy, nullptr);
  EXPECT_FALSE(floppy->ready());
  EXPECT_TRUE(s.machine->directoryExists("C:\\SAMPLE"));

  // The copy batch's pauses put blank disks into that drive.
  batch::testing::ManualClock clock;
  batch::testing::ScriptConsole console(clock);
  console.keys("  ");
  batch::CommandInterpreter interpreter(*s.machine, console, clock);
  std::vector<std::string> told;
  feedBlankDisks(interpreter, *s.machine, 'A', [&](const std::string& image) { told.push_back(image); });
  interpreter.runText("@Echo Off\r\nPause > Nul\r\nLabel A: 100002 > Nul\r\nPause > Nul\r\nLabel A: 2 > Nul\r\n");
  EXPECT_EQ(console.transcript, "");
  EXPECT_EQ(floppy->images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));
  EXPECT_EQ(told, floppy->images());
  EXPECT_EQ(dos::Fat12ImageDrive(floppy->folder() / "DISK01.IMG").label(), "100002");
}

// A writer of one set: the pause that asks for disk 1 again gets no blank
// disk, and the batch stops there.
TEST(StandardMachineTest, OneSetStopsAtThePauseAfterItsLastDisk) {
  dos::TempFolder tmp;
  ::setenv("VELA_MACHINE", (tmp / "machine.ini").c_str(), 1);
  win::MachineSetup s = openStandardMachine();
  ::unsetenv("VELA_MACHINE");
  auto* floppy = s.machine->drive('A').asFloppy();
  ASSERT_NE(floppy, nullptr);
  batch::testing::ManualClock clock;
  batch::testing::ScriptConsole console(clock);
  console.keys("    ");
  batch::CommandInterpreter interpreter(*s.machine, console, clock);
  int ended = 0;
  feedBlankDisks(interpreter, *s.machine, 'A', nullptr, OneSet{2, [&] { ++ended; }});
  interpreter.runText(
      "@Echo Off\r\n:Start\r\nPause > Nul\r\nLabel A: 100002 > Nul\r\nPause > Nul\r\nLabel A: 2 > Nul\r\n"
      "Goto Start\r\n");
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(interpreter.outcome().ranToEnd);
  EXPECT_EQ(floppy->images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));
  EXPECT_EQ(dos::Fat12ImageDrive(floppy->folder() / "DISK02.IMG").label(), "2");
}

TEST(StandardMachineTest, ProfileCanNameOneImageFile) {
  dos::TempFolder tmp;
  std::filesystem::create_directories(tmp / "c" / "WINDOWS");
  dos::formatFloppyImage(tmp / "disk.img", "VELA");
  std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                     << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                     << "[Drive B]\r\nKind=image\r\nPath=disk.img\r\n";
  win::MachineSetup s = openMachineProfile(tmp / "machine.ini");
  EXPECT_NE(dynamic_cast<dos::FloppyDrive*>(&s.machine->drive('B')), nullptr);
  EXPECT_EQ(s.machine->drive('B').asFloppy(), nullptr);  // its disk stays
  EXPECT_EQ(s.machine->volumeLabel('B'), "VELA");

  std::ofstream(tmp / "broken.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                    << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                    << "[Drive B]\r\nKind=image\r\nPath=none.img\r\n";
  EXPECT_THROW(openMachineProfile(tmp / "broken.ini"), dos::EMachineError);
}


// The floppy drives of a profile write directory entries as its DOS does:
// creation and access stamps from DOS 7 on, none before. Both kinds of
// floppy drive, a folder of images and one image.
TEST(StandardMachineTest, FloppiesStampEntriesAsTheProfilesDosDoes) {
  for (const auto& [version, stamps] : {std::pair{"6.22", false}, std::pair{"5.0", false}, std::pair{"7.10", true}}) {
    dos::TempFolder tmp;
    std::filesystem::create_directories(tmp / "c" / "WINDOWS");
    std::filesystem::create_directories(tmp / "floppies");
    dos::formatFloppyImage(tmp / "floppies" / "DISK01.IMG", "ONE");
    dos::formatFloppyImage(tmp / "disk.img", "TWO");
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\nDosVersion=" << version << "\r\n"
                                       << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                       << "[Drive A]\r\nKind=floppy\r\nPath=floppies\r\n"
                                       << "[Drive B]\r\nKind=image\r\nPath=disk.img\r\n";
    win::MachineSetup s = openMachineProfile(tmp / "machine.ini");
    for (const auto& [file, image] :
         {std::pair{"A:\\F.TXT", tmp / "floppies" / "DISK01.IMG"}, std::pair{"B:\\F.TXT", tmp / "disk.img"}}) {
      s.machine->fileCreate(file)->close();
      std::ifstream in(image, std::ios::binary);
      std::string root(512, '\0');
      in.seekg(19 * 512);
      in.read(root.data(), 512);
      // The label's entry first, then the file's.
      ASSERT_EQ(root.substr(32, 11), "F       TXT") << version;
      EXPECT_EQ(root.substr(32 + 14, 6) != std::string(6, '\0'), stamps) << version << " " << file;
    }
  }
}

}  // namespace
}  // namespace setup

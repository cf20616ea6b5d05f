/*
 * Runs the opening calls and the pause hook on machines built in temporary folders, either the
 * default machine or one from a profile the test writes itself. Batches run with scripted keys and
 * a manual clock, and the results are then read back from the image files. The cases cover the
 * order of the blanks, the stop after one set, single-image drives, the Format= values and the
 * stamps in directory entries.
 */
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

// The environment variable names a file that does not exist yet in the temporary folder, so the
// default machine is set up there and not at the user's own place. It must be set before the
// machine is opened.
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
  // One key for each of the two pauses.
  console.keys("  ");
  batch::CommandInterpreter interpreter(*s.machine, console, clock);
  std::vector<std::string> told;
  feedBlankDisks(interpreter, *s.machine, 'A', [&](const std::string& image) { told.push_back(image); });
  // The first pause puts DISK01.IMG in, which then gets the label 100002; the second swaps in
  // DISK02.IMG, which gets the label 2. What the commands print goes to Nul, hence the empty
  // transcript.
  interpreter.runText("@Echo Off\r\nPause > Nul\r\nLabel A: 100002 > Nul\r\nPause > Nul\r\nLabel A: 2 > Nul\r\n");
  EXPECT_EQ(console.transcript, "");
  EXPECT_EQ(floppy->images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));
  EXPECT_EQ(told, floppy->images());
  // Opened anew from the host file, because the drive itself now holds DISK02.IMG.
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
  // Four keys for the three pauses the batch reaches, so that it ends by the stop and not for want
  // of a key.
  console.keys("    ");
  batch::CommandInterpreter interpreter(*s.machine, console, clock);
  int ended = 0;
  feedBlankDisks(interpreter, *s.machine, 'A', nullptr, OneSet{2, [&] { ++ended; }});
  // The loop has no exit of its own. Two pauses bring disks 1 and 2, Goto leads back to the first
  // pause, and there the count equals the set's 2 disks and the hook requests the stop.
  interpreter.runText(
      "@Echo Off\r\n:Start\r\nPause > Nul\r\nLabel A: 100002 > Nul\r\nPause > Nul\r\nLabel A: 2 > Nul\r\n"
      "Goto Start\r\n");
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(interpreter.outcome().ranToEnd);
  EXPECT_EQ(floppy->images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));
  EXPECT_EQ(dos::Fat12ImageDrive(floppy->folder() / "DISK02.IMG").label(), "2");
}

// The relative paths in the profile are found beside it: the folder and the image are both made in
// the temporary folder, and the label read through drive B proves that this image was opened.
TEST(StandardMachineTest, ProfileCanNameOneImageFile) {
  dos::TempFolder tmp;
  std::filesystem::create_directories(tmp / "c" / "WINDOWS");
  dos::formatFloppyImage(tmp / "disk.img", "VELA");
  std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                     << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                     << "[Drive B]\r\nKind=image\r\nPath=disk.img\r\n";
  win::MachineSetup s = openMachineProfile(tmp / "machine.ini");
  // The drive is of the same class as a folder's drive but answers asFloppy with null, so
  // feedBlankDisks would return without setting its hook.
  EXPECT_NE(dynamic_cast<dos::FloppyDrive*>(&s.machine->drive('B')), nullptr);
  EXPECT_EQ(s.machine->drive('B').asFloppy(), nullptr);  // its disk stays
  EXPECT_EQ(s.machine->volumeLabel('B'), "VELA");

  // The same profile except that the image it names does not exist, which must be an error on
  // opening and not an empty drive.
  std::ofstream(tmp / "broken.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                    << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                    << "[Drive B]\r\nKind=image\r\nPath=none.img\r\n";
  EXPECT_THROW(openMachineProfile(tmp / "broken.ini"), dos::EMachineError);
}

// A floppy folder formats the blanks its profile's Format= names, and the
// copy batch's pauses get blanks of that format; other values are refused
// naming the profile, the key and the value.
TEST(StandardMachineTest, FloppyFolderBlanksAreOfTheProfilesFormat) {
  // No Format= line and an empty one both mean 1.44M. The other rows vary the case of key and
  // value, the blanks around the equals sign and a trailing comment after a semicolon.
  const std::pair<const char*, const dos::Fat12Layout*> formats[] = {
      {"", &dos::kFloppy144},          {"Format=360k\r\n", &dos::kFloppy360}, {"Format=1.2M\r\n", &dos::kFloppy12},
      {"Format=720K\r\n", &dos::kFloppy720}, {"format = 1.44m\r\n", &dos::kFloppy144},
      {"Format=2.88M  ; ED\r\n", &dos::kFloppy288}, {"Format=\r\n", &dos::kFloppy144}};
  for (const auto& [line, layout] : formats) {
    SCOPED_TRACE(line);
    dos::TempFolder tmp;
    std::filesystem::create_directories(tmp / "c" / "WINDOWS");
    std::filesystem::create_directories(tmp / "floppies");
    // The row's text comes last so that it falls in the section of drive A.
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                       << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                       << "[Drive A]\r\nKind=floppy\r\nPath=floppies\r\n" << line;
    win::MachineSetup s = openMachineProfile(tmp / "machine.ini");
    auto* floppy = s.machine->drive('A').asFloppy();
    ASSERT_NE(floppy, nullptr);
    // Addresses are compared, so the drive must refer to the shared layout object itself and not
    // to a copy.
    EXPECT_EQ(&floppy->blankFormat(), layout);
    batch::testing::ManualClock clock;
    batch::testing::ScriptConsole console(clock);
    console.keys(" ");
    batch::CommandInterpreter interpreter(*s.machine, console, clock);
    feedBlankDisks(interpreter, *s.machine);
    interpreter.runText("@Echo Off\r\nPause > Nul\r\n");
    ASSERT_EQ(floppy->images(), std::vector<std::string>{"DISK01.IMG"});
    const auto image = floppy->folder() / "DISK01.IMG";
    EXPECT_EQ(&dos::floppyLayoutOf(image), layout);
    EXPECT_EQ(std::filesystem::file_size(image), layout->imageBytes());
    // A new blank has no cluster in use, so its free space is the whole data area. The cast makes
    // the product 64 bits wide.
    EXPECT_EQ(floppy->asImage()->freeBytes(), std::uint64_t{layout->clusterCount()} * layout->clusterBytes());
  }
  // An unknown size, a missing M, one letter too many and a bare number: near misses must be
  // refused, not rounded to a known format.
  for (const char* bad : {"3M", "1.44", "720KB", "1440"}) {
    dos::TempFolder tmp;
    std::filesystem::create_directories(tmp / "c" / "WINDOWS");
    std::filesystem::create_directories(tmp / "floppies");
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                       << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                       << "[Drive A]\r\nKind=floppy\r\nPath=floppies\r\nFormat=" << bad << "\r\n";
    try {
      openMachineProfile(tmp / "machine.ini");
      // Reached only when the profile was accepted.
      ADD_FAILURE() << bad;
    } catch (const dos::EMachineError& e) {
      EXPECT_EQ(std::string(e.what()), "Drive A: Format=" + std::string(bad) + " in " + (tmp / "machine.ini").string() +
                                           " is not a floppy format: 360K, 1.2M, 720K, 1.44M or 2.88M");
    }
  }
}

// The floppy drives of a profile write directory entries as its DOS does:
// creation and access stamps from DOS 7 on, none before. Both kinds of
// floppy drive, a folder of images and one image.
TEST(StandardMachineTest, FloppiesStampEntriesAsTheProfilesDosDoes) {
  // The versions lie on both sides of the limit at 7.0.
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
      // Closed before the image is read, since the check below looks at the host file and not
      // through the drive.
      s.machine->fileCreate(file)->close();
      std::ifstream in(image, std::ios::binary);
      std::string root(512, '\0');
      // On a 1.44M disk the boot sector and two FATs of nine sectors come first, 1 + 2 * 9 = 19,
      // so the root directory begins at byte 9728.
      in.seekg(19 * 512);
      in.read(root.data(), 512);
      // The label's entry first, then the file's.
      ASSERT_EQ(root.substr(32, 11), "F       TXT") << version;
      // Entries are 32 bytes long, so the file's begins at 32. Its bytes 14 to 19 hold the
      // creation time, the creation date and the access date, two bytes each; all six are zero
      // when no stamps are written.
      EXPECT_EQ(root.substr(32 + 14, 6) != std::string(6, '\0'), stamps) << version << " " << file;
    }
  }
}

}  // namespace
}  // namespace setup

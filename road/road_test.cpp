// The whole road of a product, as a distributor and a user go it, on the
// default machine in a temporary folder: the sample product is picked and
// saved in the builder, its copy batch made and run by the command
// interpreter onto floppy images in drive A:, and the images installed by
// the installer into a folder of C:, with the program group, the wallpaper
// and the screen saver in place.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>

#include "diskpack/form1.h"
#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/batch/script_console.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/progman/program_manager.h"
#include "road/road_test_support.h"
#include "platform/setup/standard_machine.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win/default_machine.h"
#include "platform/win/ini_file.h"

namespace {

using setup::testing::builtInstaller;
using setup::testing::imageNames;
using setup::testing::installFromImages;
using setup::testing::InstallRun;
using setup::testing::makeSparseFile;
using setup::testing::runCommand;
using setup::testing::openRoadMachine;
using setup::testing::pressMkBatch;
using setup::testing::readHostFile;
using setup::testing::pickFiles;
using setup::testing::sameBytes;

TEST(RoadTest, SampleProductGoesFromBuilderThroughFloppyImagesIntoTheInstalledFolder) {
  dos::TempFolder tmp;
  win::MachineSetup setup = openRoadMachine(tmp, win::sampleExecutable("Vela Install", 20000));
  dos::Machine& machine = *setup.machine;
  auto* floppy = dynamic_cast<dos::FloppyDrive*>(&machine.drive('A'));
  ASSERT_NE(floppy, nullptr);
  win::RecordingStarter starter;
  win::WinSystem win(machine, setup.windowsDir, setup.dosVersion, starter);
  const std::filesystem::path sample = setup.hostPaths.at('C') / "SAMPLE";

  // --- the builder: pick the product, the installer first, VIEWER.EXE installable ---
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    form.DirectoryListBox1.setDirectory("C:\\SAMPLE");
    form.FileListBox1.refresh();
    pickFiles(form, {"install.exe", "viewer.exe"});
    auto& flags = form.InstYNBox;
    int y = (1 - flags.TopIndex()) * flags.ItemHeight() + 4;
    flags.userMouseDown(ui::mbLeft, ui::ssLeft, 5, y);
    flags.userMouseUp(ui::mbLeft, 0, 5, y);
    form.InstBtn.userClick();
    pickFiles(form, {"readme.txt", "logo.bmp", "stars.scr", "data1.dat", "data2.dat"});
    ASSERT_EQ(form.InstYNBox.Items().items(), (std::vector<std::string>{"N", "Y", "N", "N", "N", "N", "N"}));
    ASSERT_EQ(form.NoDiskBox.Text(), "2");

    dialogs.answerSave("C:\\DIST\\SAMPLE.DPK");
    form.SaveBtn.userClick();
    pressMkBatch(form, clock, dialogs);
  }
  ASSERT_TRUE(machine.fileExists("C:\\DIST\\SAMPLE.BAT"));

  // --- the copy batch, with a blank image in A: at each pause ---
  setup::testing::runCopyBatch(machine, "C:\\DIST\\SAMPLE.BAT", 2);
  ASSERT_EQ(floppy->images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));

  // Each image is a sound 1.44M disk to the ordinary tools as well; without
  // the tool that says so the test cannot pass (scripts/setup.sh installs it).
  EXPECT_EQ(runCommand("command -v fsck.fat").status, 0) << "fsck.fat (dosfstools) is missing";
  std::int64_t bytesOnDisks = 0;
  ASSERT_EQ(runCommand("command -v fsck.fat").status, 0) << "fsck.fat is needed (dosfstools): scripts/setup.sh installs it";
  for (const std::string& image : floppy->images()) {
    auto path = floppy->folder() / image;
    EXPECT_EQ(runCommand("fsck.fat -n '" + path.string() + "'").status, 0) << image;
    dos::Fat12ImageDrive disk(path);
    for (const auto& e : disk.list({}))
      if (!(e.attr & dos::faVolumeID) && e.name != "INSTALL.EXE") bytesOnDisks += (e.size / 512 + 1) * 512;
  }
  floppy->insert("DISK01.IMG");
  std::string label = std::to_string(bytesOnDisks) + "02";
  EXPECT_EQ(machine.volumeLabel('A'), label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label);
  EXPECT_EQ(machine.fileGetAttr("A:\\VIEWER.EXE") & dos::faReadOnly, dos::faReadOnly);
  EXPECT_TRUE(machine.fileExists("A:\\INSTALL.EXE"));

  // --- the installer, with disk 1 in A: ---
  progman::ProgramManager pm{machine, setup.windowsDir};
  InstallRun run;
  installFromImages(machine, win, pm, *floppy, imageNames(2), run);
  ASSERT_TRUE(run.installIcons);
  const std::string& dest = run.dest;

  // Every file of the product arrived byte for byte: the program and data in
  // the destination, the bitmap and the screen saver in the Windows directory.
  auto hostOf = [&](const std::string& dosPath) {
    std::filesystem::path p = setup.hostPaths.at('C');
    std::string rest = dosPath.substr(3);
    for (std::size_t from = 0, cut; from <= rest.size(); from = cut + 1) {
      cut = rest.find('\\', from);
      p /= rest.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
      if (cut == std::string::npos) break;
    }
    return p;
  };
  for (const char* name : {"VIEWER.EXE", "README.TXT", "DATA1.DAT", "DATA2.DAT"})
    EXPECT_EQ(readHostFile(hostOf(dest + "\\" + name)), readHostFile(sample / name)) << name;
  for (const char* name : {"LOGO.BMP", "STARS.SCR"})
    EXPECT_EQ(readHostFile(hostOf(setup.windowsDir + "\\" + name)), readHostFile(sample / name)) << name;
  EXPECT_FALSE(machine.fileExists(dest + "\\INSTALL.EXE"));

  // The program group with an item for the installable file, the wallpaper
  // and the screen saver.
  // The group name is the settings field's text, up to its first NUL.
  std::string groupName = run.groupName.c_str();
  auto group = pm.group(groupName);
  ASSERT_TRUE(group) << groupName;
  std::vector<std::string> items;
  for (const auto& item : group->items) items.push_back(item.command);
  EXPECT_EQ(items, (std::vector<std::string>{dest + "\\VIEWER.EXE"}));
  auto ini = [&](const char* file, const char* section, const char* key) {
    return win::GetPrivateProfileString(machine, setup.windowsDir, section, key, "(none)", file);
  };
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "LOGO.BMP");
  EXPECT_EQ(ini("SYSTEM.INI", "Boot", "SCRNSAVE.EXE"), setup.windowsDir + "\\STARS.SCR");
  EXPECT_EQ(ini("WIN.INI", "Windows", "ScreenSaveActive"), "1");
}

}  // namespace

// The whole road of sets as large as the layout allows and of disks filled
// to their last cluster, as a distributor and a user go it on the default
// machine: the builder picks the files and saves the project, a fresh
// builder window loads it and writes the copy batch, the command
// interpreter runs the batch onto blank floppy images, and the installer
// installs from those images with every disk prompt answered.
//
// The product's files are sparse on the host (the first sector names the
// file, the last bytes close it), so a set of 99 disks takes little room as
// its sources; the images and the installed copies take it in full.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "diskpack/form1.h"
#include "diskset/disk_set.h"
#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/batch/script_console.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/progman/program_manager.h"
#include "road/road_test_support.h"
#include "platform/setup/standard_machine.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win/default_machine.h"

namespace {

using setup::testing::builtInstaller;
using setup::testing::installFromImages;
using setup::testing::InstallRun;
using setup::testing::makeSparseFile;
using setup::testing::runCommand;
using setup::testing::openRoadMachine;
using setup::testing::pressMkBatch;
using setup::testing::pickFiles;
using setup::testing::sameBytes;

constexpr std::int64_t kDiskBlocks = 2847;

std::int64_t blocksOf(std::int64_t bytes) { return bytes / 512 + 1; }

struct SetFile {
  std::string name;  // lower case, as the builder's file browser lists it
  std::int64_t bytes;
};

// One whole road. disks[k] are the files of disk k + 1 in list order; the
// installer is put first on disk 1 by the road itself. The plan must be
// the allocation's: the test checks that the builder gives every row the
// disk planned for it.
struct RoadReport {
  std::string firstDiskLabel;
};

void goTheWholeRoad(const std::vector<std::vector<SetFile>>& disks, RoadReport& report) {
  const int n = static_cast<int>(disks.size());
  dos::TempFolder tmp;
  const std::string installer = builtInstaller(INSTALL_EXE);
  ASSERT_GT(installer.size(), 10000u) << INSTALL_EXE;

  std::int64_t productBytes = static_cast<std::int64_t>(installer.size());
  for (const auto& disk : disks)
    for (const auto& f : disk) productBytes += f.bytes;
  // Images of every disk and the installed copies, with room to spare.
  const std::int64_t needed = n * 1474560LL + productBytes + (64LL << 20);
  const auto room = std::filesystem::space(tmp.path());
  ASSERT_GE(static_cast<std::int64_t>(room.available), needed)
      << "the road of " << n << " disks needs " << (needed >> 20) << " MiB free in " << tmp.path()
      << " for its images and the installed files; there are " << (room.available >> 20) << " MiB";

  win::MachineSetup setup = openRoadMachine(tmp, installer);
  dos::Machine& machine = *setup.machine;
  auto* floppy = dynamic_cast<dos::FloppyDrive*>(&machine.drive('A'));
  ASSERT_NE(floppy, nullptr);
  win::RecordingStarter starter;
  win::WinSystem win(machine, setup.windowsDir, setup.dosVersion, starter);
  const std::filesystem::path product = setup.hostPaths.at('C') / "BIG";
  std::filesystem::create_directories(product);
  std::ofstream(product / "install.exe", std::ios::binary) << installer;
  std::vector<std::string> plannedDisks{"1"};
  std::int64_t byteTotal = 0;  // what the label carries: every file but the installer, in blocks
  for (int k = 0; k < n; ++k) {
    for (const auto& f : disks[static_cast<std::size_t>(k)]) {
      makeSparseFile(product / f.name, f.name, f.bytes);
      plannedDisks.push_back(std::to_string(k + 1));
      byteTotal += blocksOf(f.bytes) * 512;
    }
  }
  const std::string label = std::to_string(byteTotal) + (n < 10 ? "0" : "") + std::to_string(n);
  report.firstDiskLabel = label;

  // --- the builder: the files picked in order and saved ---
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    form.DirectoryListBox1.setDirectory("C:\\BIG");
    form.FileListBox1.refresh();
    std::vector<std::string> names{"install.exe"};
    for (const auto& disk : disks)
      for (const auto& f : disk) names.push_back(f.name);
    pickFiles(form, names);
    ASSERT_EQ(form.DiskNoBox.Items().items(), plannedDisks);
    dialogs.answerSave("C:\\DIST\\BIG.DPK");
    form.SaveBtn.userClick();
    EXPECT_EQ(dialogs.pending(), 0u);
  }
  // --- a fresh builder window: Load, then MkBatch ---
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    dialogs.answerOpen("C:\\DIST\\BIG.DPK");
    form.LoadBtn.userClick();
    ASSERT_EQ(form.DiskNoBox.Items().items(), plannedDisks);
    ASSERT_EQ(form.NoDiskBox.Text(), std::to_string(n));
    pressMkBatch(form, clock, dialogs);
  }
  ASSERT_TRUE(machine.fileExists("C:\\DIST\\BIG.BAT"));

  // --- the copy batch, with a blank image in A: at each pause ---
  setup::testing::runCopyBatch(machine, "C:\\DIST\\BIG.BAT", n);
  const std::vector<std::string> images = setup::testing::imageNames(n);
  ASSERT_EQ(floppy->images(), images);

  // Each image is a sound 1.44M disk to the ordinary tools, holding the
  // files planned for it.
  ASSERT_EQ(runCommand("command -v fsck.fat").status, 0) << "fsck.fat is needed (dosfstools): scripts/setup.sh installs it";
  for (int k = 1; k <= n; ++k) {
    const auto path = floppy->folder() / images[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(runCommand("fsck.fat -n '" + path.string() + "'").status, 0) << images[static_cast<std::size_t>(k - 1)];
    std::vector<std::string> names;
    for (const auto& e : dos::Fat12ImageDrive(path).list({}))
      if (!(e.attr & dos::faVolumeID)) names.push_back(e.name);
    std::vector<std::string> planned;
    if (k == 1) planned.push_back("INSTALL.EXE");
    for (const auto& f : disks[static_cast<std::size_t>(k - 1)]) planned.push_back(dos::upperCase(f.name));
    EXPECT_EQ(names, planned) << images[static_cast<std::size_t>(k - 1)];
  }
  floppy->insert("DISK01.IMG");
  EXPECT_EQ(machine.volumeLabel('A'), label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label);

  // --- the installer, with disk 1 in A: ---
  // The gauge at the prompt for disk k: the whole per cent of every file of
  // the disks before it, each truncated, as the run adds them.
  std::vector<std::int64_t> gaugeAtPrompt(static_cast<std::size_t>(n) + 1, 0);
  {
    std::int64_t completed = 0;
    for (int k = 1; k < n; ++k) {
      for (const auto& f : disks[static_cast<std::size_t>(k - 1)]) completed += blocksOf(f.bytes) * 512 * 100 / byteTotal;
      gaugeAtPrompt[static_cast<std::size_t>(k + 1)] = completed;
    }
  }
  progman::ProgramManager pm{machine, setup.windowsDir};
  InstallRun run;
  installFromImages(machine, win, pm, *floppy, images, run, [&](install::TForm1& form, int k) {
    EXPECT_EQ(form.Gauge1.Progress(), gaugeAtPrompt[static_cast<std::size_t>(k)]) << "disk " << k;
  });
  const std::string& dest = run.dest;

  // Every file of the product, byte for byte, and nothing else.
  ASSERT_EQ(dest.substr(0, 3), "C:\\");
  const std::filesystem::path installed = setup.hostPaths.at('C') / dest.substr(3);
  std::size_t files = 0;
  for (const auto& disk : disks) {
    for (const auto& f : disk) {
      ++files;
      EXPECT_TRUE(sameBytes(installed / dos::upperCase(f.name), product / f.name)) << f.name;
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(installed), {})), files);
}

// n disks of few large files, every disk filled to its last block: disk 1
// holds the installer and one file, each later disk two files whose sizes
// differ from disk to disk.
std::vector<std::vector<SetFile>> fullDisks(int n) {
  const std::int64_t installerBlocks = blocksOf(static_cast<std::int64_t>(builtInstaller(INSTALL_EXE).size()));
  std::vector<std::vector<SetFile>> disks;
  auto name = [](int k, char part) { return std::string("d") + (k < 10 ? "0" : "") + std::to_string(k) + part + ".dat"; };
  disks.push_back({{name(1, 'a'), (kDiskBlocks - installerBlocks) * 512 - 1}});
  for (int k = 2; k <= n; ++k) {
    const std::int64_t first = 700 + 13 * k;  // blocks
    disks.push_back({{name(k, 'a'), first * 512 - 1}, {name(k, 'b'), (kDiskBlocks - first) * 512 - 1}});
  }
  return disks;
}

TEST(BigSetRoadTest, SixteenDisksGoTheWholeRoad) {
  RoadReport report;
  goTheWholeRoad(fullDisks(16), report);
  std::cout << "16 disks: first-disk label " << report.firstDiskLabel << "\n";
  EXPECT_GT(std::stoll(report.firstDiskLabel), 2147483647LL);  // a label only the 64-bit reading reads
}

TEST(BigSetRoadTest, NinetyNineDisksGoTheWholeRoad) {
  RoadReport report;
  goTheWholeRoad(fullDisks(99), report);
  std::cout << "99 disks: first-disk label " << report.firstDiskLabel << "\n";
  EXPECT_EQ(report.firstDiskLabel.size(), 11u);
}

// A file of exactly the 2847 clusters of a floppy: 2848 blocks in the
// window, so it goes to disk 2, alone.
TEST(FullDiskRoadTest, AFileOfAWholeFloppyGoesTheWholeRoad) {
  RoadReport report;
  goTheWholeRoad({{}, {{"full.dat", 2847 * 512}}}, report);
  std::cout << "one file of 1457664 bytes: first-disk label " << report.firstDiskLabel << "\n";
}

// 200 files whose blocks add up to the 2847 of a floppy, each a byte short
// of its last block: disk 2 filled to its last cluster.
TEST(FullDiskRoadTest, ADiskOfTwoHundredFilesFilledToItsLastClusterGoesTheWholeRoad) {
  std::vector<SetFile> files{{"f000.dat", 2648 * 512 - 1}};
  for (int i = 1; i < 200; ++i) {
    std::string number = std::to_string(i);
    files.push_back({"f" + std::string(3 - number.size(), '0') + number + ".dat", 511});
  }
  RoadReport report;
  goTheWholeRoad({{}, files}, report);
  std::cout << "200 files of 2847 clusters: first-disk label " << report.firstDiskLabel << "\n";
}

}  // namespace

// The whole road of made-up products of four shapes (10 files around
// 100 KB up to 5,000 files around 5 KB, sizes log-normal, from
// bench/arrange/project_shapes.h), each for a few fixed seeds, with the
// installer as built in the first row:
//
//   - the project is saved as the builder saves it and made into a set by
//     mkset, as listed and arranged for fewest disks (--arrange); both sets
//     are sound to fsck.fat and accepted by mkset --verify, the arranged
//     one takes no more disks, and its project holds the same rows with
//     the installer first;
//   - a fresh builder window loads it, packs every row where the builder's
//     rule puts it, and MkBatch writes the copy batch without a word; the
//     command interpreter runs that batch onto blank floppy images, which
//     fsck.fat and mkset --verify accept;
//   - the installer installs from those images, every disk prompt answered,
//     and every installed file is its source byte for byte.
//
// The product's files are sparse on the host (the first sector names the
// file, the last bytes close it), so a set takes little room as its
// sources; the images and the installed copies take it in full.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "bench/arrange/project_shapes.h"
#include "diskpack/floppy_format.h"
#include "diskpack/form1.h"
#include "diskpack/project_files.h"
#include "diskset/disk_set.h"
#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/batch/script_console.h"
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
using setup::testing::openRoadMachine;
using setup::testing::pressMkBatch;
using setup::testing::sameBytes;
using setup::testing::imageList;
using setup::testing::imagesIn;

namespace fs = std::filesystem;
using vela::bench::ProjectShape;

using Outcome = setup::testing::CommandRun;
using setup::testing::readHostFile;
using setup::testing::runCommand;
using setup::testing::shellQuote;

// The lines of a text of CR LF lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The disk of each row by the builder's packing, worked out here from the
// sizes alone: in list order, a row goes onto the last disk when its blocks
// still fit there and the root has an entry left, else it begins a disk.
std::vector<int> packedDisks(const std::vector<std::int64_t>& bytes) {
  std::vector<int> disks;
  std::int64_t used = 0;
  int files = 0, disk = 0;
  for (std::int64_t b : bytes) {
    const std::int64_t blocks = vela::bench::projectFileBlocks(b);
    if (disk == 0 || used + blocks > diskpack::kDefaultCapacity || files >= diskpack::kFloppyRootFiles) {
      ++disk;
      used = 0;
      files = 0;
    }
    used += blocks;
    ++files;
    disks.push_back(disk);
  }
  return disks;
}

// Every image sound to fsck.fat, without repairs.
void expectSoundImages(const std::vector<fs::path>& images) {
  for (const fs::path& image : images) {
    const Outcome fsck = runCommand("fsck.fat -n " + shellQuote(image));
    EXPECT_EQ(fsck.status, 0) << image << "\n" << fsck.out;
  }
}

struct RoadCase {
  int shape;  // index into kProjectShapes
  std::uint64_t seed;
  friend void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << vela::bench::kProjectShapes[static_cast<std::size_t>(c.shape)].name << ", seed " << c.seed;
  }
};

class ShapesRoadTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(ShapesRoadTest, SetsOfTheShapeAreSoundVerifiedAndInstallByteForByte) {
  const ProjectShape& shape = vela::bench::kProjectShapes[static_cast<std::size_t>(GetParam().shape)];
  const std::uint64_t seed = GetParam().seed;
  ASSERT_EQ(runCommand("command -v fsck.fat").status, 0) << "fsck.fat is needed (dosfstools): scripts/setup.sh installs it";

  dos::TempFolder tmp;
  const std::string installer = builtInstaller(INSTALL_EXE);
  ASSERT_GT(installer.size(), 10000u) << INSTALL_EXE;
  win::MachineSetup setup = openRoadMachine(tmp, installer);
  dos::Machine& machine = *setup.machine;
  auto* floppy = dynamic_cast<dos::FloppyDrive*>(&machine.drive('A'));
  ASSERT_NE(floppy, nullptr);
  win::RecordingStarter starter;
  win::WinSystem win(machine, setup.windowsDir, setup.dosVersion, starter);

  // --- the product: the installer as built, then the shape's files ---
  const std::vector<vela::bench::ProjectFile> files = vela::bench::makeProject(shape, seed);
  ASSERT_EQ(files.size(), static_cast<std::size_t>(shape.files) + 1);
  ASSERT_EQ(files.front().name, vela::bench::kInstallerName);
  const fs::path product = setup.hostPaths.at('C') / "PRODUCT";
  fs::create_directories(product);
  std::vector<std::string> paths, flags;  // the rows, as the builder's browser picks them
  std::vector<std::int64_t> bytes;
  std::vector<std::string> hostNames;
  std::int64_t blocks = 0;
  // Four rows installable (read-only on their disks, a program item each),
  // spread over the list.
  const std::size_t spread = (files.size() - 1 + 3) / 4;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = files[i].name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (i == 0) {
      std::ofstream(product / name, std::ios::binary) << installer;
      bytes.push_back(static_cast<std::int64_t>(installer.size()));
    } else {
      makeSparseFile(product / name, name, files[i].bytes);
      bytes.push_back(files[i].bytes);
    }
    hostNames.push_back(name);
    paths.push_back("C:\\PRODUCT\\" + name);
    flags.push_back(i > 0 && (i - 1) % spread == 0 ? "Y" : "N");
    blocks += vela::bench::projectFileBlocks(bytes.back());
  }
  const std::vector<int> plannedDisks = packedDisks(bytes);
  const int plannedCount = plannedDisks.back();
  const std::int64_t bound =
      std::max<std::int64_t>((blocks + diskpack::kDefaultCapacity - 1) / diskpack::kDefaultCapacity,
                             (static_cast<std::int64_t>(files.size()) + diskpack::kFloppyRootFiles - 1) /
                                 diskpack::kFloppyRootFiles);

  // --- saved as the builder's Save writes it, with a fresh window's format ---
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    diskpack::ProjectHeader header{std::string(shape.name) + ", seed " + std::to_string(seed),
                                   form.FlopFmtComb.Text(), form.FlopFmtComb.ItemIndex()};
    setup::testing::saveRoadProject(machine, "C:\\DIST\\PRODUCT.DPK", header, paths, flags);
  }

  auto mkset = [&](const std::string& args) {
    return runCommand(std::string(MKSET_EXE) + " -q --profile " + shellQuote(tmp / "machine.ini") + " " + args);
  };

  // --- mkset: the set as listed ---
  const Outcome plain = mkset("'C:\\DIST\\PRODUCT.DPK' " + shellQuote(tmp / "plain"));
  ASSERT_EQ(plain.status, 0) << plain.out.substr(0, 4000);
  const std::vector<fs::path> plainImages = imagesIn(tmp / "plain");
  EXPECT_EQ(static_cast<int>(plainImages.size()), plannedCount);
  expectSoundImages(plainImages);
  const Outcome plainVerified = mkset("--verify 'C:\\DIST\\PRODUCT.DPK'" + imageList(plainImages));
  EXPECT_EQ(plainVerified.status, 0) << plainVerified.out.substr(0, 4000);

  // --- mkset: the set arranged for fewest disks ---
  const Outcome arranged = mkset("--arrange='C:\\DIST\\ARR.DPK' 'C:\\DIST\\PRODUCT.DPK' " + shellQuote(tmp / "arranged"));
  ASSERT_EQ(arranged.status, 0) << arranged.out.substr(0, 4000);
  const std::vector<fs::path> arrangedImages = imagesIn(tmp / "arranged");
  ASSERT_FALSE(arrangedImages.empty());
  EXPECT_LE(arrangedImages.size(), plainImages.size());
  EXPECT_GE(static_cast<std::int64_t>(arrangedImages.size()), bound);
  expectSoundImages(arrangedImages);
  const Outcome arrangedVerified = mkset("--verify 'C:\\DIST\\ARR.DPK'" + imageList(arrangedImages));
  EXPECT_EQ(arrangedVerified.status, 0) << arrangedVerified.out.substr(0, 4000);
  // The arranged project holds the same rows, each with its flag, the
  // installer first.
  {
    const fs::path dist = setup.hostPaths.at('C') / "DIST";
    const std::vector<std::string> arrangedPaths = lines(readHostFile(dist / "ARR.BL1"));
    const std::vector<std::string> arrangedFlags = lines(readHostFile(dist / "ARR.BL2"));
    ASSERT_EQ(arrangedPaths.size(), paths.size());
    ASSERT_EQ(arrangedFlags.size(), flags.size());
    EXPECT_EQ(arrangedPaths.front(), paths.front());
    std::map<std::string, std::string> given, rearranged;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      given[paths[i]] = flags[i];
      rearranged[arrangedPaths[i]] = arrangedFlags[i];
    }
    EXPECT_EQ(rearranged, given);
  }
  // The builder's window loads the arranged project onto as many disks.
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    dialogs.answerOpen("C:\\DIST\\ARR.DPK");
    form.LoadBtn.userClick();
    EXPECT_EQ(form.FileNameBox.Items().Count(), static_cast<int>(paths.size()));
    EXPECT_EQ(form.NoDiskBox.Text(), std::to_string(arrangedImages.size()));
    for (const auto& asked : dialogs.asked())
      if (asked.kind == ui::ScriptedDialogs::Kind::MessageBox) ADD_FAILURE() << "the builder asked: " << asked.text;
  }
  std::cout << shape.name << ", seed " << seed << ": " << plainImages.size() << " disks as listed, "
            << arrangedImages.size() << " arranged, at least " << bound << "\n";

  // --- a fresh builder window: Load, then MkBatch ---
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    dialogs.answerOpen("C:\\DIST\\PRODUCT.DPK");
    form.LoadBtn.userClick();
    ASSERT_EQ(form.FileNameBox.Items().items(), paths);
    ASSERT_EQ(form.InstYNBox.Items().items(), flags);
    std::vector<std::string> diskCells;
    for (int d : plannedDisks) diskCells.push_back(std::to_string(d));
    ASSERT_EQ(form.DiskNoBox.Items().items(), diskCells);
    ASSERT_EQ(form.NoDiskBox.Text(), std::to_string(plannedCount));
    // Every disk's Used within a floppy, as its rows add up.
    std::vector<std::int64_t> used(static_cast<std::size_t>(plannedCount), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      used[static_cast<std::size_t>(plannedDisks[i] - 1)] += vela::bench::projectFileBlocks(bytes[i]);
    ASSERT_EQ(form.UsedBox.Items().Count(), plannedCount);
    for (int k = 0; k < plannedCount; ++k) {
      EXPECT_EQ(form.UsedBox.Items()[k], std::to_string(used[static_cast<std::size_t>(k)])) << "disk " << k + 1;
      EXPECT_LE(used[static_cast<std::size_t>(k)], diskpack::kDefaultCapacity) << "disk " << k + 1;
    }
    pressMkBatch(form, clock, dialogs);
  }
  ASSERT_TRUE(machine.fileExists("C:\\DIST\\PRODUCT.BAT"));

  // --- the copy batch, with a blank image in A: at each pause ---
  const int n = plannedCount;
  setup::testing::runCopyBatch(machine, "C:\\DIST\\PRODUCT.BAT", n);
  const std::vector<std::string> imageNames = setup::testing::imageNames(n);
  ASSERT_EQ(floppy->images(), imageNames);
  std::vector<fs::path> windowImages;
  for (const std::string& name : imageNames) windowImages.push_back(floppy->folder() / name);
  expectSoundImages(windowImages);
  const Outcome windowVerified = mkset("--verify 'C:\\DIST\\PRODUCT.DPK'" + imageList(windowImages));
  EXPECT_EQ(windowVerified.status, 0) << windowVerified.out.substr(0, 4000);

  // --- the installer, with disk 1 in A: and every later disk on its prompt ---
  progman::ProgramManager pm{machine, setup.windowsDir};
  InstallRun run;
  installFromImages(machine, win, pm, *floppy, imageNames, run);
  const std::string& dest = run.dest;

  // The program group with an item for each installable row.
  const auto group = pm.group(run.groupName.c_str());
  ASSERT_TRUE(group) << run.groupName.c_str();
  std::vector<std::string> items, installable;
  for (const auto& item : group->items) items.push_back(item.command);
  for (std::size_t i = 1; i < hostNames.size(); ++i)
    if (flags[i] == "Y") installable.push_back(dest + "\\" + dos::upperCase(hostNames[i]));
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, installable);

  // Every file of the product but the installer, byte for byte, and nothing else.
  ASSERT_EQ(dest.substr(0, 3), "C:\\");
  const fs::path installed = setup.hostPaths.at('C') / dest.substr(3);
  for (std::size_t i = 1; i < hostNames.size(); ++i)
    EXPECT_TRUE(sameBytes(installed / dos::upperCase(hostNames[i]), product / hostNames[i])) << hostNames[i];
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(installed), {})), hostNames.size() - 1);
}

// Each shape with a few fixed seeds.
std::vector<RoadCase> roadCases() {
  std::vector<RoadCase> cases;
  for (int shape = 0; shape < static_cast<int>(vela::bench::kProjectShapes.size()); ++shape)
    for (std::uint64_t seed : {1u, 2u, 3u}) cases.push_back({shape, seed});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapesRoadTest, ::testing::ValuesIn(roadCases()),
                         [](const ::testing::TestParamInfo<RoadCase>& i) {
                           return std::to_string(vela::bench::kProjectShapes[static_cast<std::size_t>(i.param.shape)].files) +
                                  "FilesSeed" + std::to_string(i.param.seed);
                         });

}  // namespace

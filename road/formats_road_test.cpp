// The whole road of a product in each PC floppy format, with the installer
// as built in the first row and a machine whose floppy folder formats
// blanks of that format:
//
//   - the project, saved with the format's index, is made into a set by
//     mkset; every image has the format's geometry, fsck.fat and file(1)
//     accept it, and mkset --verify and --test-install pass;
//   - a fresh builder window loads the project, packs it onto as many disks
//     of the format, and MkBatch's copy batch writes them onto blanks of
//     the format, which fsck.fat and --verify accept;
//   - the installer installs from those images, byte for byte;
//   - the same set remade by mtools alone (mformat of the format, mcopy of
//     each disk's files, mattrib of its read-only bits, the label copied)
//     installs byte for byte too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "diskpack/floppy_format.h"
#include "diskpack/form1.h"
#include "diskpack/project_files.h"
#include "diskset/set_layout.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/fat12_layout.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/progman/program_manager.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win/default_machine.h"
#include "road/road_test_support.h"

namespace {

namespace fs = std::filesystem;
using setup::testing::builtInstaller;
using setup::testing::imageList;
using setup::testing::imagesIn;
using setup::testing::installFromImages;
using setup::testing::InstallRun;
using setup::testing::makeSparseFile;
using setup::testing::pressMkBatch;
using setup::testing::readHostFile;
using setup::testing::runCommand;
using setup::testing::sameBytes;
using setup::testing::shellQuote;

// mformat's -f figure for a format: its kilobytes.
int mformatSize(const dos::Fat12Layout& l) { return static_cast<int>(l.imageBytes() / 1024); }

// Each image of the format's size, sound to fsck.fat and a FAT12 boot
// sector to file(1).
void expectImagesOf(const dos::Fat12Layout& layout, const std::vector<fs::path>& images) {
  for (const fs::path& image : images) {
    EXPECT_EQ(fs::file_size(image), layout.imageBytes()) << image;
    const auto fsck = runCommand("fsck.fat -n " + shellQuote(image));
    EXPECT_EQ(fsck.status, 0) << image << "\n" << fsck.out;
    const auto file = runCommand("file -b " + shellQuote(image));
    EXPECT_NE(file.out.find("FAT (12 bit)"), std::string::npos) << image << ": " << file.out;
  }
}

class FormatsRoadTest : public ::testing::TestWithParam<int> {};

TEST_P(FormatsRoadTest, SetsOfTheFormatAreSoundAndInstallByteForByte) {
  const int index = GetParam();
  const dos::Fat12Layout& layout = *dos::kFloppyLayouts[static_cast<std::size_t>(index)];
  const diskset::DiskFormat& format = diskset::kDiskFormats[static_cast<std::size_t>(index)];
  for (const char* tool : {"fsck.fat", "mformat", "mcopy", "mattrib", "mlabel", "file"})
    ASSERT_EQ(runCommand(std::string("command -v ") + tool).status, 0) << tool << ": scripts/setup.sh installs it";

  dos::TempFolder tmp;
  const std::string installer = builtInstaller(INSTALL_EXE);
  ASSERT_GT(installer.size(), 10000u) << INSTALL_EXE;
  std::ofstream(tmp / "install.exe", std::ios::binary) << installer;
  win::createDefaultMachine(tmp.path(), tmp / "machine.ini");
  {
    // The floppy folder formats blanks of this format.
    std::string profile = readHostFile(tmp / "machine.ini");
    const std::string kind = "Kind=floppy\r\n";
    const auto at = profile.find(kind);
    ASSERT_NE(at, std::string::npos);
    profile.insert(at + kind.size(), std::string("Format=") + layout.name + "\r\n");
    std::ofstream(tmp / "machine.ini", std::ios::binary | std::ios::trunc) << profile;
  }
  win::MachineSetup setup = setup::openMachineProfile(tmp / "machine.ini", tmp / "install.exe");
  dos::Machine& machine = *setup.machine;
  auto* floppy = dynamic_cast<dos::FloppyDrive*>(&machine.drive('A'));
  ASSERT_NE(floppy, nullptr);
  win::RecordingStarter starter;
  win::WinSystem win(machine, setup.windowsDir, setup.dosVersion, starter);

  // --- the product: the installer, files at the cluster edges, and parts
  // of about a third of a disk each, so that the set takes three or more ---
  const fs::path product = setup.hostPaths.at('C') / "PRODUCT";
  fs::create_directories(product);
  const std::int64_t cluster = format.clusterBytes;
  struct ProductFile {
    std::string name;
    std::int64_t bytes;
    bool installable;
  };
  std::vector<ProductFile> files{{"EMPTY.DAT", 0, false},
                                 {"ONE.DAT", 1, false},
                                 {"CLUSTER.DAT", cluster, false},
                                 {"OVER.DAT", cluster + 1, true}};
  for (int i = 0; i < 8; ++i)
    files.push_back({"PART0" + std::to_string(i) + ".DAT", format.dataBytes() * 29 / 100 + 7 * i + 3, i == 3});
  // The rows as the builder's file list names them: in lower case.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  std::vector<std::string> paths{"C:\\PRODUCT\\install.exe"}, flags{"N"};
  std::ofstream(product / "install.exe", std::ios::binary) << installer;
  for (const ProductFile& f : files) {
    makeSparseFile(product / lower(f.name), f.name, f.bytes);
    paths.push_back("C:\\PRODUCT\\" + lower(f.name));
    flags.push_back(f.installable ? "Y" : "N");
  }
  setup::testing::saveRoadProject(machine, "C:\\DIST\\PRODUCT.DPK",
                                  {std::string("Product on ") + layout.name,
                                   diskpack::kFloppyFormats[static_cast<std::size_t>(index)].text, index},
                                  paths, flags);

  auto mkset = [&](const std::string& args) {
    return runCommand(std::string(MKSET_EXE) + " -q --profile " + shellQuote(tmp / "machine.ini") + " " + args);
  };

  // --- mkset, in the project's format ---
  const auto made = mkset("'C:\\DIST\\PRODUCT.DPK' " + shellQuote(tmp / "set"));
  ASSERT_EQ(made.status, 0) << made.out.substr(0, 4000);
  const std::vector<fs::path> setImages = imagesIn(tmp / "set");
  ASSERT_GE(setImages.size(), 3u);
  expectImagesOf(layout, setImages);
  // The set installs with its own installer; a sanitizer build's stand-in
  // for it (builtInstaller) is no program that can run.
  const bool runnable = installer.size() == fs::file_size(INSTALL_EXE);
  const auto verified = mkset(std::string(runnable ? "--verify --test-install" : "--verify") +
                              " 'C:\\DIST\\PRODUCT.DPK'" + imageList(setImages));
  EXPECT_EQ(verified.status, 0) << verified.out.substr(0, 4000);

  // --- the window: Load packs at the format, MkBatch, the batch onto blanks ---
  int disks = 0;
  {
    ui::ScriptedDialogs dialogs;
    ui::TestClock clock;
    ui::TApplication app{machine, dialogs, clock};
    auto& form = app.CreateForm<diskpack::TForm1>(win);
    dialogs.answerOpen("C:\\DIST\\PRODUCT.DPK");
    form.LoadBtn.userClick();
    ASSERT_EQ(form.FileNameBox.Items().items(), paths);
    disks = std::stoi(form.NoDiskBox.Text());
    EXPECT_EQ(disks, static_cast<int>(setImages.size()));
    for (int k = 0; k < form.FreeBox.Items().Count(); ++k)
      EXPECT_GE(std::stoi(form.FreeBox.Items()[k]), 0) << "disk " << k + 1;
    pressMkBatch(form, clock, dialogs);
  }
  std::cout << layout.name << ": " << disks << " disks\n";
  setup::testing::runCopyBatch(machine, "C:\\DIST\\PRODUCT.BAT", disks);
  const std::vector<std::string> names = setup::testing::imageNames(disks);
  ASSERT_EQ(floppy->images(), names);
  std::vector<fs::path> windowImages;
  for (const std::string& name : names) windowImages.push_back(floppy->folder() / name);
  expectImagesOf(layout, windowImages);
  const auto windowVerified = mkset("--verify 'C:\\DIST\\PRODUCT.DPK'" + imageList(windowImages));
  EXPECT_EQ(windowVerified.status, 0) << windowVerified.out.substr(0, 4000);

  // --- the same disks remade by mtools, into the floppy folder as MTnn.IMG ---
  std::vector<std::string> mtoolsNames;
  for (std::size_t k = 0; k < setImages.size(); ++k) {
    const std::string name = "MT" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1) + ".IMG";
    const fs::path from = setImages[k], to = floppy->folder() / name, files = tmp / ("mt" + std::to_string(k));
    fs::create_directories(files);
    const auto label = runCommand("mlabel -i " + shellQuote(from) + " -s :: | sed -n 's/^ Volume label is //p'");
    ASSERT_EQ(label.status, 0) << label.out;
    std::string labelText = label.out;
    while (!labelText.empty() && (labelText.back() == '\n' || labelText.back() == ' ')) labelText.pop_back();
    const std::string script =
        "set -e; mcopy -m -i " + shellQuote(from) + " '::*' " + shellQuote(files) + "/; " +
        "mformat -C -f " + std::to_string(mformatSize(layout)) + " -v " + shellQuote(labelText) + " -i " +
        shellQuote(to) + " ::; mcopy -m -i " + shellQuote(to) + " " + shellQuote(files) + "/* ::/; " +
        "for f in $(mattrib -i " + shellQuote(from) + " '::*' | sed -n 's/^ *A *R *:://p'); do mattrib -i " +
        shellQuote(to) + " +r \"::$f\"; done";
    const auto remade = runCommand("MTOOLS_NO_VFAT=1 sh -c " + shellQuote(script) + " 2>&1");
    ASSERT_EQ(remade.status, 0) << remade.out;
    mtoolsNames.push_back(name);
  }
  expectImagesOf(layout, [&] {
    std::vector<fs::path> p;
    for (const std::string& n : mtoolsNames) p.push_back(floppy->folder() / n);
    return p;
  }());

  // --- the installer, from the window's set and from the mtools set ---
  auto installAndCompare = [&](const std::vector<std::string>& images, const std::string& dest) {
    progman::ProgramManager pm{machine, setup.windowsDir};
    InstallRun run;
    installFromImages(machine, win, pm, *floppy, images, run);
    ASSERT_EQ(run.dest.substr(0, 3), "C:\\");
    const fs::path installed = setup.hostPaths.at('C') / run.dest.substr(3);
    for (const ProductFile& f : files) EXPECT_TRUE(sameBytes(installed / f.name, product / lower(f.name))) << f.name;
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(installed), {})), files.size());
    // The next install goes into a fresh destination of its own.
    fs::rename(installed, setup.hostPaths.at('C') / dest);
  };
  {
    SCOPED_TRACE("the window's set");
    installAndCompare(names, "FROMWIN");
  }
  {
    SCOPED_TRACE("the mtools set");
    installAndCompare(mtoolsNames, "FROMMT");
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatsRoadTest, ::testing::Range(0, static_cast<int>(dos::kFloppyLayouts.size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                           std::string n = std::string("F") + dos::kFloppyLayouts[static_cast<std::size_t>(i.param)]->name;
                           std::replace(n.begin(), n.end(), '.', '_');
                           return n;
                         });

}  // namespace

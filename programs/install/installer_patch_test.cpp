// A distributor's adjusted installer: the REAL built executable, copied,
// its settings block overwritten in place, and the copy run under the
// offscreen platform. Its window must show the patched values.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "diskset/disk_set.h"
#include "install/settings_block.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"
#include "tools/common/tool_test_support.h"

namespace {

using tools::testing::readHostFile;

// Writes a value into its field: the text, NUL padding to the field's width.
void patch(std::string& image, std::size_t block, install::SettingsField field, const std::string& value) {
  ASSERT_LE(value.size(), field.width);
  std::string bytes = value + std::string(field.width - value.size(), '\0');
  image.replace(block + field.offset + 1, field.width, bytes);
}

class InstallerPatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = readHostFile(INSTALL_EXE);
    ASSERT_GT(original.size(), 10000u);
    auto found = install::findSettingsBlock(original);
    ASSERT_TRUE(found.has_value()) << "no settings block in " << INSTALL_EXE;
    block = *found;
  }
  // Writes the image as an executable and runs it with the dump hook; the
  // dump's lines by component name (and the questions asked, in order).
  std::map<std::string, std::string> run(const std::string& image, const std::string& form = "",
                                         bool expectSuccess = true) {
    const auto exe = folder / "install";
    std::ofstream(exe, std::ios::binary) << image;
    chmod(exe.c_str(), 0755);
    const auto dump = folder / "dump.txt";
    std::filesystem::remove(dump);
    // In a sanitizer build the installer's own process-lifetime allocations
    // (Qt's) are not this test's subject.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string command = "env ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":detect_leaks=0'" +
                          " QT_QPA_PLATFORM=offscreen VELA_MACHINE='" + (folder / "machine.ini").string() +
                          "' VELA_UI_DUMP='" + dump.string() + "'";
    if (!form.empty()) command += " VELA_UI_FORM=" + form;
    command += extraEnv;
    // A program that waits for a user never ends: the timeout fails it.
    command += " timeout 60 '" + exe.string() + "' 2>/dev/null";
    status = std::system(command.c_str());
    if (expectSuccess) {
      EXPECT_EQ(status, 0) << command;
    }
    tools::testing::UiDump read = tools::testing::readUiDump(dump);
    asked.insert(asked.end(), read.asked.begin(), read.asked.end());
    return read.lines;
  }
  static bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

  dos::TempFolder folder;
  std::string original;
  std::size_t block = 0;
  std::vector<std::string> asked;
  int status = 0;
  std::string extraEnv;  // more variables for the run, each " NAME='value'"
};

// The builder tells an installer that reads the whole 11-character label
// by a fixed text in its image; it lies outside the settings block, so no
// patch of the block removes or moves it.
TEST_F(InstallerPatchTest, TheBuiltInstallerCarriesTheLongLabelMarkerOutsideItsBlock) {
  const std::size_t at = original.find(diskset::kLongLabelMarker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(at + std::string(diskset::kLongLabelMarker).size() <= block || at >= block + install::kSettingsBlockSize);
}

TEST_F(InstallerPatchTest, PatchedCopyShowsItsDestinationGroupAndColour) {
  std::string image = original;
  patch(image, block, install::kDestDirField, "C:\\PATCHED");
  patch(image, block, install::kGroupField, "Patched Grp");
  patch(image, block, install::kDelayField, " 0600");
  patch(image, block, install::kRedField, ">2<");
  patch(image, block, install::kGreenField, ">0<");
  patch(image, block, install::kBlueField, ">1< ");
  ASSERT_EQ(image.size(), original.size());
  auto window = run(image);
  EXPECT_TRUE(has(window["Form1"], "\tVELA Installation\tcolor=8001FF\t")) << window["Form1"];
  EXPECT_TRUE(has(window["Edit1"], "\tC:\\PATCHED\t")) << window["Edit1"];
  EXPECT_TRUE(has(window["ComboBox1"], "\tPatched Grp {")) << window["ComboBox1"];
  EXPECT_TRUE(asked.empty()) << asked.front();
  // The About box takes the same colour; its panels stay aqua.
  auto about = run(image, "AboutBox");
  EXPECT_TRUE(has(about["AboutBox"], "color=8001FF")) << about["AboutBox"];
  EXPECT_TRUE(has(about["Panel1"], "color=FFFF00")) << about["Panel1"];
  // The unpatched build still shows the defaults.
  auto plain = run(original);
  EXPECT_TRUE(has(plain["Form1"], "color=FFFF01")) << plain["Form1"];
  EXPECT_TRUE(has(plain["Edit1"], "\tC:\\VELA\t")) << plain["Edit1"];
}

TEST_F(InstallerPatchTest, ADelayThatIsNoNumberIsReportedAndTheWindowKeepsItsLayoutColour) {
  std::string image = original;
  patch(image, block, install::kDelayField, "600");  // digits followed by NUL padding
  patch(image, block, install::kRedField, ">2<");
  auto window = run(image);
  ASSERT_EQ(asked.size(), 1u);
  // The exception box, its text cut at the field's first NUL padding byte as
  // the message box shows it.
  EXPECT_EQ(asked[0], "asked\tMessageBox\tVela Install\t'600");
  // FormCreate stopped before the colour: the layout's aqua.
  EXPECT_TRUE(has(window["Form1"], "color=FFFF00")) << window["Form1"];
  EXPECT_TRUE(has(window["Edit1"], "\tC:\\VELA\t")) << window["Edit1"];
}

TEST_F(InstallerPatchTest, AMachineThatCannotBeOpenedIsReportedUnderTheTitleWithoutWaiting) {
  std::ofstream(folder / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\NOWIN\r\n[Drive C]\r\nKind=folder\r\nPath=c\r\n";
  std::filesystem::create_directories(folder / "c");
  run(original, "", false);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(has(asked[0], "asked\tMessageBox\tVela Install\t")) << asked[0];
  EXPECT_TRUE(has(asked[0], "NOWIN")) << asked[0];
}

// The disk prompts under the hooks: each one puts the next image that
// VELA_UI_DISKS names into the floppy drive and is answered OK; with the
// names used up it is closed, as every question is, and the run aborts; a
// name the drive refuses is reported and the run stops there.
TEST_F(InstallerPatchTest, DiskPromptsTakeTheNextImageTheDisksHookNames) {
  // A two-disk set in a floppy drive of images: PART1.DAT on disk 1,
  // PART2.DAT on disk 2.
  std::filesystem::create_directories(folder / "a");
  std::filesystem::create_directories(folder / "c" / "WINDOWS");
  {
    dos::Machine machine;
    auto floppy = std::make_shared<dos::FloppyDrive>(folder / "a");
    machine.mount('A', floppy);
    for (const auto& [image, label, file] : {std::tuple{"DISK02.IMG", "2", "PART2.DAT"},
                                             std::tuple{"DISK01.IMG", "102402", "PART1.DAT"}}) {
      floppy->insertBlank(image);
      machine.setVolumeLabel('A', label);
      auto f = machine.fileCreate(std::string("A:\\") + file);
      f->write(file, 9);
      f->close();
    }
  }
  std::ofstream(folder / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\nProgramManager=no\r\n"
                                           "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                           "[Drive A]\r\nKind=floppy\r\nPath=a\r\n";
  const std::string prompt = "asked\tMessageDlg\tInformation\tInsert Disk 2 of 2";
  const std::string aborted = "asked\tMessageDlg\tError\tInstallation aborted.";
  struct Case {
    const char* disks;
    std::vector<std::string> asked;
    bool installed;
  };
  const Case cases[] = {
      {"DISK02.IMG", {prompt}, true},
      {"DISK01.IMG,DISK02.IMG", {prompt, prompt}, true},  // the wrong disk first: asked again
      {"", {prompt, aborted}, false},
      {"DISK01.IMG", {prompt, prompt, aborted}, false},
      {"DISK02.IMG,", {prompt}, true},  // nothing after a trailing comma
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disks);
    std::filesystem::remove_all(folder / "c" / "VELA");
    asked.clear();
    extraEnv = std::string(" VELA_UI_CLICK=GInstBox,Button1 VELA_UI_DISKS='") + c.disks + "'";
    auto window = run(original);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(readHostFile(folder / "c" / "VELA" / "PART1.DAT"), "PART1.DAT");
    EXPECT_EQ(std::filesystem::exists(folder / "c" / "VELA" / "PART2.DAT"), c.installed);
    if (c.installed) {
      EXPECT_EQ(readHostFile(folder / "c" / "VELA" / "PART2.DAT"), "PART2.DAT");
      EXPECT_TRUE(has(window["Gauge1"], "\t100\t")) << window["Gauge1"];
    }
  }
  // An image the drive does not have: reported, and the run stops there.
  std::filesystem::remove_all(folder / "c" / "VELA");
  asked.clear();
  extraEnv = " VELA_UI_CLICK=GInstBox,Button1 VELA_UI_DISKS=NOSUCH.IMG";
  run(original);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], prompt);
  EXPECT_TRUE(has(asked[1], "asked\tMessageBox\tVela Install\t")) << asked[1];
  EXPECT_FALSE(std::filesystem::exists(folder / "c" / "VELA" / "PART2.DAT"));
}

}  // namespace

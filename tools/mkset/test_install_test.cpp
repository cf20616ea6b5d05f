// mkset --test-install as a distributor runs it before sending a set out:
// the set's own installer from disk 1, run on a scratch machine from the
// set's images, passes a good set and names what is wrong with a spoiled
// one (a file changed or missing on its disk, an installer whose settings
// block it cannot work with, a disk 1 without a working installer).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "install/settings_block.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/win/default_machine.h"
#include "tools/common/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using tools::testing::readHostFile;
using tools::testing::runShell;
using tools::testing::shellQuote;
using Result = tools::testing::RunResult;

// A product of six files on two disks: the installer with a program and a
// bitmap on disk 1, the data, an installable screen saver and a text file
// on disk 2.
class TestInstallTest : public ::testing::Test {
 public:
  void SetUp() override {
    installer = readHostFile(INSTALL_EXE);
    // A sanitizer build's installer, many times the size that ships, would
    // crowd the product off disk 1.
    if (installer.size() > 256 * 1024) GTEST_SKIP() << "the built installer takes " << installer.size() << " bytes";
    fs::create_directories(tmp / "c" / "WINDOWS");
    fs::create_directories(tmp / "c" / "DIST");
    fs::create_directories(product());
    fs::create_directories(tmp / "scratch");
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath=c\r\n";
    put("install.exe", installer);
    put("VIEWER.EXE", tools::testing::pattern(900000, 2));
    put("LOGO.BMP", win::sampleBitmap(32, 16));
    put("DATA.DAT", tools::testing::pattern(700000, 3));
    put("STARS.SCR", win::sampleExecutable("A screen saver.", 3000));
    put("README.TXT", "Read me.\r\n");
    std::ofstream(tmp / "c" / "DIST" / "S.DPK", std::ios::binary) << "Sample\r\n3.5\"  - 1.44M\r\n-1";
    std::ofstream bl1(tmp / "c" / "DIST" / "S.BL1", std::ios::binary);
    for (const char* name : {"install.exe", "VIEWER.EXE", "LOGO.BMP", "DATA.DAT", "STARS.SCR", "README.TXT"})
      bl1 << "C:\\P\\" << name << "\r\n";
    std::ofstream(tmp / "c" / "DIST" / "S.BL2", std::ios::binary) << "N\r\nY\r\nN\r\nN\r\nY\r\nN\r\n";
  }

  fs::path product() const { return tmp / "c" / "P"; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(product() / name, std::ios::binary) << bytes;
  }
  // mkset on the product's machine, its scratch folders made in tmp/scratch.
  Result mkset(const std::string& args) const {
    return runShell(tmp.path(), "cd " + shellQuote(tmp.path()) + " && TMPDIR=" + shellQuote(tmp / "scratch") + " " + MKSET_EXE + " --profile " +
                                    shellQuote(tmp / "machine.ini") + " " + args);
  }
  // What is left in the folder the scratch machines are made in.
  std::string scratchLeft() const {
    std::string names;
    for (const auto& e : fs::directory_iterator(tmp / "scratch")) names += e.path().filename().string() + " ";
    return names;
  }
  // The image of a set in `out` that holds the file.
  fs::path imageHolding(const std::string& out, const std::string& name) const {
    for (const char* image : {"DISK01.IMG", "DISK02.IMG"}) {
      dos::Fat12ImageDrive disk(tmp / out / image);
      if (disk.stat({name})) return tmp / out / image;
    }
    return {};
  }

  dos::TempFolder tmp;
  std::string installer;
};

TEST_F(TestInstallTest, AGoodSetInstallsAndLeavesNothingBehind) {
  const Result r = mkset("--test-install 'C:\\DIST\\S.DPK' out");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("disk  files  result       (test install)\n"
                       "   1      2  installed\n"
                       "   2      3  installed\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("mkset: the set installs as it should\n"), std::string::npos) << r.err;
  EXPECT_EQ(scratchLeft(), "");

  // Kept, the scratch machine shows what the receiver gets.
  const Result kept = mkset("--verify --test-install --keep 'C:\\DIST\\S.DPK' out/DISK01.IMG out/DISK02.IMG");
  ASSERT_EQ(kept.status, 0) << kept.out << kept.err;
  const std::string left = scratchLeft();
  ASSERT_EQ(left.rfind("mkset-install-", 0), 0u) << left;
  ASSERT_EQ(left.find(' '), left.size() - 1) << left;
  const fs::path scratch = tmp / "scratch" / left.substr(0, left.size() - 1);
  EXPECT_NE(kept.err.find("mkset: the test install is kept in " + scratch.string() + "\n"), std::string::npos);
  EXPECT_EQ(readHostFile(scratch / "c" / "VELA" / "DATA.DAT"), readHostFile(product() / "DATA.DAT"));
  EXPECT_EQ(readHostFile(scratch / "c" / "WINDOWS" / "STARS.SCR"), readHostFile(product() / "STARS.SCR"));
  EXPECT_FALSE(fs::exists(scratch / "c" / "VELA" / "LOGO.BMP"));
}

// A set spoiled after it was made (checked with --verify), or made from a
// spoiled product, and the difference the test install names.
struct Spoiled {
  const char* name;
  bool afterMaking;
  std::function<void(TestInstallTest& t)> spoil;
  const char* fault;       // a line of standard output, "IMAGE" for the spoiled image's path
  const char* faultyDisk;  // its row of the table, empty when no disk's
};

class SpoiledSetTest : public TestInstallTest, public ::testing::WithParamInterface<Spoiled> {};

// Overwrites value bytes of the installer's settings block.
void patchBlock(TestInstallTest& t, std::size_t at, const std::string& bytes) {
  const auto block = install::findSettingsBlock(t.installer);
  ASSERT_TRUE(block);
  std::string patched = t.installer;
  patched.replace(*block + at, bytes.size(), bytes);
  t.put("install.exe", patched);
}

TEST_P(SpoiledSetTest, TheDifferenceIsNamedAndTheRunFails) {
  const Spoiled& c = GetParam();
  if (!c.afterMaking) c.spoil(*this);
  const Result made = mkset("-q 'C:\\DIST\\S.DPK' out");
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const fs::path image = imageHolding("out", "README.TXT");
  if (c.afterMaking) c.spoil(*this);
  const Result r = mkset("--verify --test-install 'C:\\DIST\\S.DPK' out/DISK01.IMG out/DISK02.IMG");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::string fault = c.fault;
  if (const auto at = fault.find("IMAGE"); at != std::string::npos) fault.replace(at, 5, "out/" + image.filename().string());
  EXPECT_NE(r.out.find("\n" + fault + "\n"), std::string::npos) << r.out;
  if (*c.faultyDisk) {
    EXPECT_NE(r.out.find(c.faultyDisk), std::string::npos) << r.out;
  }
  EXPECT_EQ(r.err.find("installs as it should"), std::string::npos);
  EXPECT_EQ(scratchLeft(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Spoils, SpoiledSetTest,
    ::testing::Values(
        Spoiled{"AFileChanged", true,
                [](TestInstallTest& t) {
                  dos::Fat12ImageDrive disk(t.imageHolding("out", "README.TXT"));
                  auto file = disk.open({"README.TXT"}, dos::OpenAccess::ReadWrite);
                  file->write("r", 1);
                  file->close();
                },
                "IMAGE: C:\\VELA\\README.TXT differs from C:\\P\\README.TXT", "   2      3  1 difference\n"},
        Spoiled{"AFileMissing", true,
                [](TestInstallTest& t) { dos::Fat12ImageDrive(t.imageHolding("out", "README.TXT")).removeFile({"README.TXT"}); },
                "IMAGE: README.TXT (C:\\P\\README.TXT) is not installed in C:\\VELA", "   2      3  1 difference\n"},
        Spoiled{"AnInstallableFileNotReadOnly", true,
                [](TestInstallTest& t) { dos::Fat12ImageDrive(t.imageHolding("out", "VIEWER.EXE")).setAttr({"VIEWER.EXE"}, dos::faArchive); },
                "the group \"Vela\" has no item C:\\VELA\\VIEWER.EXE", ""},
        Spoiled{"ADelayThatIsNoNumber", false,
                [](TestInstallTest& t) { patchBlock(t, install::kDelayField.offset + 1, "12x45"); },
                "the settings block's screen-saver delay \"12x45\" is not a number", ""},
        Spoiled{"ASourceDriveTheReceiverLacks", false,
                [](TestInstallTest& t) { patchBlock(t, install::kSourceDriveField.offset + 2, "B"); },
                "the installer's gauge ended at 0, not 100", "   1      2  2 differences\n"},
        Spoiled{"NoWorkingInstaller", false,
                [](TestInstallTest& t) { t.put("install.exe", win::sampleExecutable("An old DOS installer.", 3000)); },
                "the installer did not end by itself: it could not be started: Exec format error", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

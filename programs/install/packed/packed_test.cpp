// The installer as it travels, packed inside its outer program: a damaged
// file says so and starts nothing, and the build refuses to pack a program
// whose settings the outer one could not give it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/testing/temp_folder.h"
#include "tools/common/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

using tools::testing::readHostFile;
using tools::testing::runShell;
using tools::testing::shellQuote;

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class PackedInstallerTest : public ::testing::Test {
 protected:
  dos::TempFolder tmp;
};

TEST_F(PackedInstallerTest, ADamagedInstallerSaysSoAndStartsNothing) {
  std::string image = readHostFile(INSTALL_EXE);
  ASSERT_GT(image.size(), 100000u);
  // The middle of the file lies in the packed program: one bit of it flips.
  image[image.size() / 2] = static_cast<char>(image[image.size() / 2] ^ 0x10);
  put(tmp / "install", image);
  fs::permissions(tmp / "install", fs::perms::owner_all);
  const tools::testing::RunResult r =
      runShell(tmp.path(), "QT_QPA_PLATFORM=offscreen VELA_MACHINE=" + shellQuote(tmp / "machine.ini") + " " +
                               shellQuote(tmp / "install"));
  EXPECT_EQ(r.status, 127);
  EXPECT_EQ(r.err, "install: cannot start: the installer inside this file is damaged\n");
  EXPECT_FALSE(fs::exists(tmp / "machine.ini"));  // the installer never ran
}

TEST_F(PackedInstallerTest, OnlyAProgramWithOneSettingsBlockIsPacked) {
  const std::string heading = std::string("\x10") + "User Adjustables";
  struct Case {
    const char* name;
    std::string program;
    int status;
  };
  const Case cases[] = {
      {"none", std::string(5000, 'x'), 1},
      {"twice", heading + std::string(300, 'x') + heading, 1},
      {"empty", "", 1},
      {"one", std::string(300, 'y') + heading + std::string(300, 'z'), 0},
  };
  const std::string pack = shellQuote(std::string(VELA_PACK)) + " " + shellQuote(tmp / "program") + " ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(tmp / "program", c.program);
    fs::remove(tmp / "out.cpp");
    const tools::testing::RunResult r = runShell(tmp.path(), pack + shellQuote(tmp / "out.cpp"));
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_NE(readHostFile(tmp / "out.cpp").find("kProgramBytes = 617;"), std::string::npos);
    } else {
      EXPECT_NE(r.err.find("vela_pack: "), std::string::npos);
      EXPECT_FALSE(fs::exists(tmp / "out.cpp"));
    }
  }
  EXPECT_EQ(runShell(tmp.path(), shellQuote(std::string(VELA_PACK)) + " " + shellQuote(tmp / "missing") + " " +
                                     shellQuote(tmp / "out.cpp"))
                .status,
            1);
}

}  // namespace

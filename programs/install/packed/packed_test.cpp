// The installer as it travels, packed inside its outer program: a damaged
// file says so and starts nothing, and the build refuses to pack a program
// whose settings the outer one could not give it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/dos/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A command's exit status, its standard error in `err`.
int run(const std::string& command, const fs::path& err) {
  const int status = std::system((command + " 2> '" + err.string() + "' > /dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PackedInstallerTest : public ::testing::Test {
 protected:
  dos::TempFolder tmp;
};

TEST_F(PackedInstallerTest, ADamagedInstallerSaysSoAndStartsNothing) {
  std::string image = slurp(INSTALL_EXE);
  ASSERT_GT(image.size(), 100000u);
  // The middle of the file lies in the packed program: one bit of it flips.
  image[image.size() / 2] = static_cast<char>(image[image.size() / 2] ^ 0x10);
  put(tmp / "install", image);
  fs::permissions(tmp / "install", fs::perms::owner_all);
  const int status = run("QT_QPA_PLATFORM=offscreen VELA_MACHINE='" + (tmp / "machine.ini").string() + "' '" +
                             (tmp / "install").string() + "'",
                         tmp / "err.txt");
  EXPECT_EQ(status, 127);
  EXPECT_EQ(slurp(tmp / "err.txt"),
            "install: cannot start: the installer inside this file is damaged\n");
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(tmp / "program", c.program);
    fs::remove(tmp / "out.cpp");
    EXPECT_EQ(run("'" + std::string(VELA_PACK) + "' '" + (tmp / "program").string() + "' '" +
                      (tmp / "out.cpp").string() + "'",
                  tmp / "err.txt"),
              c.status);
    if (c.status == 0) {
      EXPECT_NE(slurp(tmp / "out.cpp").find("kProgramBytes = 617;"), std::string::npos);
    } else {
      EXPECT_NE(slurp(tmp / "err.txt").find("vela_pack: "), std::string::npos);
      EXPECT_FALSE(fs::exists(tmp / "out.cpp"));
    }
  }
  EXPECT_EQ(run("'" + std::string(VELA_PACK) + "' '" + (tmp / "missing").string() + "' '" +
                    (tmp / "out.cpp").string() + "'",
                tmp / "err.txt"),
            1);
}

}  // namespace

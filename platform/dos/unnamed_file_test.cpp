#include "platform/dos/unnamed_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/dos/dos_error.h"
#include "platform/dos/testing/temp_folder.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

std::string readHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names a folder holds, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::unique_ptr<UnnamedFile> unnamedIn(const fs::path& folder) {
  auto file = UnnamedFile::create(folder);
  if (!file) ADD_FAILURE() << "this host keeps no unnamed files in " << folder;
  return file;
}

// Until it is named the folder holds nothing of the file, however much was
// written; named, it holds the file under that name alone, a new name or
// one whose old file it replaces.
TEST(UnnamedFileTest, TheFolderSeesTheFileOnlyWhenNamedAndThenWhole) {
  TempFolder folder;
  std::ofstream(folder / "OLD.DAT") << "old";
  for (const char* name : {"NEW.DAT", "OLD.DAT"}) {
    const std::vector<std::string> before = namesIn(folder.path());
    auto file = unnamedIn(folder.path());
    if (!file) return;
    const std::string bytes(20000, name[0]);
    file->write(bytes.data(), 12000);
    EXPECT_EQ(namesIn(folder.path()), before) << name;
    EXPECT_EQ(readHost(folder / "OLD.DAT"), "old");
    file->write(bytes.data() + 12000, 8000);
    file->publish(name, "~0000001.$$$");
    EXPECT_EQ(readHost(folder / name), bytes) << name;
  }
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"NEW.DAT", "OLD.DAT"}));
}

// A file never named (a copy that failed, a program ended midway) leaves
// nothing; a name that cannot be given fails and leaves the folder as it
// was.
TEST(UnnamedFileTest, AFileNotNamedOrRefusedItsNameLeavesNothing) {
  TempFolder folder;
  {
    auto file = unnamedIn(folder.path());
    if (!file) return;
    file->write("abc", 3);
  }
  EXPECT_TRUE(namesIn(folder.path()).empty());
  fs::create_directory(folder / "SUB");
  auto file = unnamedIn(folder.path());
  if (!file) return;
  file->write("abc", 3);
  try {
    file->publish("SUB", "~0000001.$$$");
    ADD_FAILURE() << "a file named over a folder";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode, kAccessDenied);
  }
  file.reset();
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"SUB"});
  EXPECT_TRUE(fs::is_directory(folder / "SUB"));
  EXPECT_EQ(UnnamedFile::create(folder / "missing"), nullptr);
}

}  // namespace
}  // namespace dos

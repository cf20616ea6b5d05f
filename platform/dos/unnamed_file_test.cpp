#include "platform/dos/unnamed_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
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

// However the bytes come (chunks kept back in memory, chunks past what is
// kept, one write larger than all of it), the named file holds them all
// in order.
TEST(UnnamedFileTest, EveryWriteReachesTheNamedFileInOrder) {
  const std::size_t kept = UnnamedFile::kKeptBytes;
  const std::vector<std::vector<std::size_t>> patterns = {
      {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 1},  // past the kept bytes in chunks
      {100, kept, 5},                                             // one write larger than the room left
      {kept - 1, 1, 1},                                           // the room filled exactly, then one more
      {3 * kept + 7},                                             // one write of several times it
      {0, 1, 0},
  };
  TempFolder folder;
  int n = 0;
  for (const auto& sizes : patterns) {
    auto file = unnamedIn(folder.path());
    if (!file) return;
    std::string bytes;
    for (std::size_t size : sizes) {
      std::string chunk;
      for (std::size_t i = 0; i < size; ++i) chunk += static_cast<char>('a' + (bytes.size() + i) * 7 % 26);
      file->write(chunk.data(), chunk.size());
      bytes += chunk;
    }
    const std::string name = "F" + std::to_string(++n) + ".DAT";
    file->publish(name, "~0000001.$$$");
    EXPECT_EQ(readHost(folder / name), bytes) << name;
  }
}

// A disk that fills up is told as a full disk, by the write or by finish()
// for what was kept back, never by the naming; nothing is left behind.
TEST(UnnamedFileTest, AFullDiskIsToldBeforeTheFileIsNamed) {
  TempFolder folder;
  // The host's limit on a file's size fails a write as a full disk does.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int code = -1;
  {
    auto file = unnamedIn(folder.path());
    try {
      if (file) {
        const std::string chunk(8192, 'x');
        for (int i = 0; i < 4; ++i) file->write(chunk.data(), chunk.size());
        file->finish();
      }
    } catch (const EInOutError& e) {
      code = e.errorCode;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(code, kDiskFull);
  EXPECT_TRUE(namesIn(folder.path()).empty());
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

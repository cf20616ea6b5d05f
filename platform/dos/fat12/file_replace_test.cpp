// Putting a finished file in the place of another, on both kinds of drive:
// a host folder and a floppy image.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <functional>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"

namespace dos {
namespace {

// Gives the DOS error code a step throws, or 0 when it finishes; an exception of another type
// passes through and fails the test.
int codeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const EInOutError& e) {
    return e.errorCode;
  }
  return 0;
}

// Runs each test on both kinds of drive: with the parameter true A: is a floppy image, with false
// a host folder. C: is the temporary folder itself in both cases, there to be a different drive.
class FileReplaceTest : public ::testing::TestWithParam<bool> {
 protected:
  FileReplaceTest() {
    if (GetParam()) {
      formatFloppyImage(tmp / "DISK.IMG");
      machine.mount('A', std::make_shared<Fat12ImageDrive>(tmp / "DISK.IMG"));
    } else {
      std::filesystem::create_directories(tmp / "a");
      machine.mount('A', std::make_shared<HostDrive>(tmp / "a", ""));
    }
    machine.mount('C', std::make_shared<HostDrive>(tmp.path(), ""));
  }
  void put(const std::string& name, const std::string& text) {
    auto f = machine.fileCreate(name);
    f->write(text.data(), text.size());
    f->close();
  }
  // The text is cut to the count actually read, so a short read shows as a mismatch instead of as
  // trailing zero bytes.
  std::string read(const std::string& name) {
    auto f = machine.fileOpen(name, fmOpenRead);
    std::string text(f->size(), '\0');
    text.resize(f->read(text.data(), text.size()));
    return text;
  }
  // Declared before the machine, so it is built first and destroyed last: the folder outlives the
  // drives mounted in it.
  TempFolder tmp;
  Machine machine;
};

TEST_P(FileReplaceTest, AFinishedFileTakesThePlaceOfTheOldOne) {
  put("A:\\NEW.$$$", "new");
  put("A:\\OLD.TXT", "old");
  EXPECT_EQ(codeOf([&] { replaceFile(machine, "A:\\NONE.TXT", "A:\\X.TXT"); }), kFileNotFound);
  EXPECT_EQ(codeOf([&] { replaceFile(machine, "A:\\NEW.$$$", "C:\\X.TXT"); }), 17);
  // NUL lies in the same directory as the source, so it gets past the directory comparison and is
  // refused as a device name.
  EXPECT_EQ(codeOf([&] { replaceFile(machine, "A:\\NEW.$$$", "A:\\NUL"); }), kAccessDenied);
  machine.mkDir("A:\\SUB");
  EXPECT_EQ(codeOf([&] { replaceFile(machine, "A:\\NEW.$$$", "A:\\SUB\\X.TXT"); }), kAccessDenied);
  EXPECT_EQ(codeOf([&] { replaceFile(machine, "A:\\NEW.$$$", "A:\\SUB"); }), kAccessDenied);
  machine.fileSetAttr("A:\\OLD.TXT", faReadOnly);
  EXPECT_EQ(codeOf([&] { replaceFile(machine, "A:\\NEW.$$$", "A:\\OLD.TXT"); }), kAccessDenied);
  EXPECT_EQ(read("A:\\OLD.TXT"), "old");
  // Setting the archive bit alone clears read-only, without which the replacement below would be
  // refused.
  machine.fileSetAttr("A:\\OLD.TXT", faArchive);

  // The lower-case target must find the existing OLD.TXT, not make a second file beside it.
  replaceFile(machine, "A:\\NEW.$$$", "A:\\old.txt");
  EXPECT_EQ(read("A:\\OLD.TXT"), "new");
  EXPECT_FALSE(machine.fileExists("A:\\NEW.$$$"));
  replaceFile(machine, "A:\\OLD.TXT", "A:\\FRESH.TXT");  // nothing of that name yet
  EXPECT_EQ(read("A:\\FRESH.TXT"), "new");
  EXPECT_FALSE(machine.fileExists("A:\\OLD.TXT"));
  if (GetParam()) {
    // With -n fsck.fat only checks and changes nothing; status 0 means it found no errors in the
    // image's file system.
    EXPECT_EQ(std::system(("fsck.fat -n '" + (tmp / "DISK.IMG").string() + "' > /dev/null").c_str()), 0);
  } else {
    EXPECT_TRUE(std::filesystem::exists(tmp / "a" / "FRESH.TXT"));  // named as DOS names its files
  }
}

TEST_P(FileReplaceTest, AWholeFileWrittenByWayOfItsReplacement) {
  const std::string mine = replacementName("A:\\OLD.TXT");
  // Three characters for "A:\" and twelve for the name: "~", seven hexadecimal digits of the
  // process id, ".$$$". A process id of 4660 gives "A:\~0001234.$$$", so the digits start at index
  // 4 and the extension at 11.
  ASSERT_EQ(mine.size(), 3 + 12u);
  EXPECT_EQ(mine.substr(0, 4), "A:\\~");
  EXPECT_EQ(std::stoul(mine.substr(4, 7), nullptr, 16), static_cast<unsigned long>(::getpid()));
  EXPECT_EQ(mine.substr(11), ".$$$");
  // The replacement has to lie in its target's own directory, as replaceFile refuses to move
  // between directories.
  EXPECT_EQ(replacementName("A:\\SUB\\X.TXT").substr(0, 8), "A:\\SUB\\~");

  put("A:\\OLD.TXT", "old");
  writeWholeFileReplacing(machine, "A:\\OLD.TXT", "new and longer");
  writeWholeFileReplacing(machine, "A:\\FRESH.TXT", "fresh");
  EXPECT_EQ(read("A:\\OLD.TXT"), "new and longer");
  EXPECT_EQ(read("A:\\FRESH.TXT"), "fresh");
  // A read-only file is refused and stays; nothing is left beside it.
  machine.fileSetAttr("A:\\OLD.TXT", faReadOnly);
  EXPECT_EQ(codeOf([&] { writeWholeFileReplacing(machine, "A:\\OLD.TXT", "newest"); }), kAccessDenied);
  EXPECT_EQ(read("A:\\OLD.TXT"), "new and longer");
  EXPECT_FALSE(machine.fileExists(mine));
}

// What programs killed midway leave goes; a running program's file, and
// names of another shape, stay.
TEST_P(FileReplaceTest, LeftReplacementsOfDeadProcessesAreRemoved) {
  // The child ends at once, and _exit keeps it from running the exit handlers it inherited from
  // the test program. Once waitpid has reaped it, its id belongs to no process; before that it
  // would still count as existing.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  char dead[16], running[16];
  std::snprintf(dead, sizeof dead, "~%07X.$$$", static_cast<unsigned>(child));
  std::snprintf(running, sizeof running, "~%07X.$$$", static_cast<unsigned>(::getpid()));
  machine.mkDir("A:\\SUB");
  // Each name fails for its own reason: a live process, too few digits, a G that is not
  // hexadecimal, a sign that a lenient number parser would accept, no leading "~", and 0, which is
  // no program's process id.
  const std::vector<std::string> kept = {running, "~1A2B.$$$", "~000001G.$$$", "~-000001.$$$", "NOTMINE.$$$",
                                         "~0000000.$$$"};
  for (const std::string& name : kept) put("A:\\SUB\\" + name, "x");
  put(std::string("A:\\SUB\\") + dead, "cut");
  // The same dead name one level up shows that a sweep of SUB leaves its parent alone.
  put(std::string("A:\\") + dead, "another folder");
  removeLeftReplacements(machine, "A:\\SUB");
  EXPECT_FALSE(machine.fileExists(std::string("A:\\SUB\\") + dead));
  for (const std::string& name : kept) EXPECT_TRUE(machine.fileExists("A:\\SUB\\" + name)) << name;
  EXPECT_TRUE(machine.fileExists(std::string("A:\\") + dead));
  removeLeftReplacements(machine, "A:\\");
  EXPECT_FALSE(machine.fileExists(std::string("A:\\") + dead));
  removeLeftReplacements(machine, "A:\\NONE");  // a folder that is not there: nothing to do
}

INSTANTIATE_TEST_SUITE_P(Drives, FileReplaceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FloppyImage" : "HostFolder"; });

}  // namespace
}  // namespace dos

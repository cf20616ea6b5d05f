// Our images against the ordinary tools: what mtools and dosfstools write we
// read, and what we write they read and find sound.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"

namespace dos {
namespace {

using testing::hostBytes;
using testing::pattern;
using testing::putHostBytes;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

using ToolRun = testing::CommandRun;
ToolRun run(const std::string& command) { return testing::runCommand(command); }

// Single quotes keep a path such as "a long file name.txt" one shell argument; the path itself
// must hold no single quote.
std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The fixture and its scratch folder are built anew for each test, so no image outlives the test
// that made it.
class PeersTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, and the && chain gives status 0 only when all
  // three tools are found. The environment variable is inherited by the mtools commands run later.
  void SetUp() override {
    ASSERT_EQ(run("command -v mcopy && command -v fsck.fat && command -v fatlabel").status, 0)
        << "mtools and dosfstools are needed (scripts/setup.sh installs them)";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }
  ScratchDir dir;
};

TEST_F(PeersTest, ToolsAcceptAndReadWhatWeWrite) {
  auto img = dir / "OURS.IMG";
  formatFloppyImage(img);
  // On 512-byte clusters 480000 bytes take 938 of them, whose 12-bit entries (1407 bytes) spread
  // over several FAT sectors; 1234 bytes take three, the last holding only 210.
  std::string big = pattern(480000, 7), small = pattern(1234, 8);
  {
    // The block ends the drive's life before any tool opens the image.
    Fat12ImageDrive d(img);
    d.setLabel("140800002");
    writeFile(d, {"VIEWER.EXE"}, big);
    writeFile(d, {"README.TXT"}, small);
    writeFile(d, {"GONE.TMP"}, "x");
    d.removeFile({"GONE.TMP"});
    d.setAttr({"VIEWER.EXE"}, faReadOnly | faArchive);
    d.makeDir({"SUB"});
    writeFile(d, {"SUB", "IN.TXT"}, "inside");
  }
  ToolRun fsck = run("fsck.fat -n " + q(img));
  // With -n fsck.fat only reports and changes nothing, so the later checks still see our own
  // bytes.
  EXPECT_EQ(fsck.status, 0) << fsck.out;
  EXPECT_NE(run("mlabel -s -i " + q(img) + " ::").out.find("Volume label is 140800002"), std::string::npos);
  EXPECT_EQ(run("fatlabel " + q(img)).out, "140800002\n");
  ToolRun attrs = run("mattrib -i " + q(img) + " '::*'");
  EXPECT_NE(attrs.out.find("R     ::/VIEWER.EXE"), std::string::npos) << attrs.out;
  // The attribute must stay with the one file it was set on.
  EXPECT_EQ(attrs.out.find("R     ::/README.TXT"), std::string::npos) << attrs.out;
  auto out = dir / "out.bin";
  ASSERT_EQ(run("mcopy -n -i " + q(img) + " ::VIEWER.EXE " + q(out)).status, 0);
  EXPECT_EQ(hostBytes(out), big);
  EXPECT_EQ(run("mtype -i " + q(img) + " ::README.TXT").out, small);
  EXPECT_EQ(run("mtype -i " + q(img) + " ::SUB/IN.TXT").out, "inside");
  // What the tools overlook: both media bytes, upper-case names, one label entry.
  std::string b = hostBytes(img);
  EXPECT_EQ(static_cast<unsigned char>(b[21]), 0xF0);
  EXPECT_EQ(static_cast<unsigned char>(b[512]), 0xF0);
  EXPECT_EQ(b.substr(510, 2), "\x55\xAA");
  int labels = 0;
  // The root directory of a 1.44M disk: one boot sector and two FATs of 9 put it at sector 19, and
  // 224 entries of 32 bytes fill 14 sectors, up to 33.
  for (std::size_t e = 19 * 512; e < 33 * 512; e += 32) {
    // Without the cast a signed char would make E5h negative, and deleted entries would not be
    // skipped.
    auto first = static_cast<unsigned char>(b[e]);
    if (first == 0 || first == 0xE5) continue;
    // The parts of a long name (attribute 0Fh) have this bit too, so a total of one also shows
    // that we wrote none.
    if (b[e + 11] & 0x08) ++labels;
    for (int i = 0; i < 11; ++i) EXPECT_FALSE(islower(static_cast<unsigned char>(b[e + i])));
  }
  EXPECT_EQ(labels, 1);
}

TEST_F(PeersTest, WeReadWhatMtoolsWrites) {
  auto img = dir / "MTOOLS.IMG";
  ASSERT_EQ(run("mformat -f 1440 -C -i " + q(img) + " ::").status, 0);
  std::string big = pattern(300000, 4);
  putHostBytes(dir / "big.dat", big);
  putHostBytes(dir / "readme.txt", "read me\r\n");
  // An empty file, deleted again below, whose name the listing must not show.
  putHostBytes(dir / "empty.txt", "");
  ASSERT_EQ(run("mcopy -i " + q(img) + " " + q(dir / "big.dat") + " " + q(dir / "readme.txt") + " " +
                q(dir / "empty.txt") + " ::").status, 0);
  ASSERT_EQ(run("mlabel -i " + q(img) + " ::61440003").status, 0);
  ASSERT_EQ(run("mattrib -i " + q(img) + " +r ::readme.txt").status, 0);
  ASSERT_EQ(run("mdel -i " + q(img) + " ::empty.txt").status, 0);
  ASSERT_EQ(run("mmd -i " + q(img) + " ::docs").status, 0);
  ASSERT_EQ(run("mcopy -i " + q(img) + " " + q(dir / "readme.txt") + " ::docs/notes.txt").status, 0);

  Fat12ImageDrive d(img);
  EXPECT_EQ(d.label(), "61440003");
  std::vector<std::string> names;
  // The label has an entry in the root as well, so it is left out of the names compared.
  for (const auto& e : d.list({}))
    if (!(e.attr & faVolumeID)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"BIG.DAT", "README.TXT", "DOCS"}));
  EXPECT_EQ(readFile(d, {"BIG.DAT"}), big);
  EXPECT_EQ(d.stat({"README.TXT"})->attr & faReadOnly, faReadOnly);
  EXPECT_EQ(readFile(d, {"DOCS", "NOTES.TXT"}), "read me\r\n");
  // And what we then add or delete keeps the tools' image sound, a long
  // name's parts included.
  putHostBytes(dir / "a long file name.txt", "long");
  ASSERT_EQ(run("mcopy -i " + q(img) + " " + q(dir / "a long file name.txt") + " ::").status, 0);
  Fat12ImageDrive again(img);
  // The short name mtools derives: spaces dropped, six letters kept, then ~1.
  EXPECT_EQ(readFile(again, {"ALONGF~1.TXT"}), "long");
  again.removeFile({"ALONGF~1.TXT"});
  // Written while BIG.DAT still holds its clusters, so freeing that chain afterwards must leave
  // these bytes alone.
  writeFile(again, {"ADDED.TXT"}, pattern(5000, 5));
  again.removeFile({"BIG.DAT"});
  ToolRun fsck = run("fsck.fat -n " + q(img));
  EXPECT_EQ(fsck.status, 0) << fsck.out;
  EXPECT_EQ(run("mtype -i " + q(img) + " ::ADDED.TXT").out, pattern(5000, 5));
}

TEST_F(PeersTest, ImageChangedByAnotherProgramIsReadAgain) {
  auto img = dir / "SHARED.IMG";
  formatFloppyImage(img);
  // This one drive stays open through every outside change below; each call has to notice the
  // change by itself.
  Fat12ImageDrive d(img);
  writeFile(d, {"OURS.TXT"}, "ours");
  putHostBytes(dir / "theirs.txt", "theirs");
  ASSERT_EQ(run("mcopy -i " + q(img) + " " + q(dir / "theirs.txt") + " ::THEIRS.TXT").status, 0);
  EXPECT_EQ(readFile(d, {"THEIRS.TXT"}), "theirs");
  writeFile(d, {"LATER.TXT"}, pattern(3000));
  // Replaced by another file of its name: the drive follows the name.
  auto other = dir / "OTHER.IMG";
  formatFloppyImage(other, "REPLACED");
  // The rename puts a different file under the name, so a handle kept on the old one would still
  // show the old disk.
  std::filesystem::rename(other, img);
  EXPECT_EQ(d.label(), "REPLACED");
  writeFile(d, {"NEW.TXT"}, "new");
  // A FAT or directory sector kept from the replaced disk and written here would show up as
  // damage.
  ToolRun fsck = run("fsck.fat -n " + q(img));
  EXPECT_EQ(fsck.status, 0) << fsck.out;
  EXPECT_EQ(run("mtype -i " + q(img) + " ::NEW.TXT").out, "new");
  // Nine bytes are no floppy format, so the next call must throw rather than answer from what it
  // read before.
  putHostBytes(img, "cut short");
  EXPECT_THROW(d.list({}), EMachineError);
}

}  // namespace
}  // namespace dos

// Every PC floppy format through the image drive, against the ordinary
// tools: blanks we format and fill, mtools' own images of each format, and
// geometries that are none of the formats'.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"

namespace dos {
namespace {

using testing::hostBytes;
using testing::pattern;
using testing::putHostBytes;
using testing::readFile;
using testing::runCommand;
using testing::ScratchDir;
using testing::writeFile;

// Quotes a path for the shell commands below; a path that itself holds a single quote would end
// the quoting early.
std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Each TEST_P below runs once for each layout in the table, with a scratch folder of its own.
class FormatsTest : public ::testing::TestWithParam<const Fat12Layout*> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing tool shows as this
    // one message and not as a string of failed commands.
    ASSERT_EQ(runCommand("command -v mcopy && command -v mformat && command -v fsck.fat && command -v file").status, 0)
        << "mtools, dosfstools and file are needed (scripts/setup.sh installs them)";
    // mtools checks each image's geometry against the format it claims.
    ::unsetenv("MTOOLS_SKIP_CHECK");
  }
  const Fat12Layout& layout() const { return *GetParam(); }
  // The bytes of a file as mtools reads them out of img.
  std::string mtoolsBytes(const std::filesystem::path& img, const std::string& name) {
    const auto out = dir / ("out_" + name);
    // With the old copy gone, a failed mcopy cannot pass off bytes from an earlier call as its
    // own.
    std::filesystem::remove(out);
    const auto r = runCommand("mcopy -n -i " + q(img) + " ::" + name + " " + q(out));
    EXPECT_EQ(r.status, 0) << name << ": " << r.out;
    return hostBytes(out);
  }
  void expectSound(const std::filesystem::path& img) {
    // With -n fsck.fat only reports and changes nothing, so the image checked afterwards is still
    // the one the drive wrote.
    const auto fsck = runCommand("fsck.fat -n " + q(img));
    EXPECT_EQ(fsck.status, 0) << fsck.out;
    const auto file = runCommand("file -b " + q(img));
    EXPECT_NE(file.out.find("FAT (12 bit)"), std::string::npos) << file.out;
  }
  ScratchDir dir;
};

// Takes a blank through its whole capacity, both clusters and root entries, then reads it back
// through a new drive and through mtools.
TEST_P(FormatsTest, BlankFilledToTheLastClusterAndRootEntryReadsBackEverywhere) {
  const Fat12Layout& l = layout();
  const std::uint32_t cluster = l.clusterBytes();
  const auto img = dir / "BLANK.IMG";
  formatFloppyImage(img, l, "FMT", 0x12345678u, 0);
  EXPECT_EQ(std::filesystem::file_size(img), l.imageBytes());
  // Compares addresses: the layout found must be the table's own entry, not a copy with equal
  // values.
  EXPECT_EQ(&floppyLayoutOf(img), &l);
  expectSound(img);
  const std::string blank = hostBytes(img);
  EXPECT_EQ(static_cast<unsigned char>(blank[13]), l.sectorsPerCluster);
  EXPECT_EQ(static_cast<unsigned char>(blank[21]), l.media);
  // fatStart() and secondFatStart() count sectors, hence the factor 512 to reach the byte. Both
  // FAT copies must open with the media byte that the boot sector holds at offset 21.
  EXPECT_EQ(static_cast<unsigned char>(blank[l.fatStart() * 512]), l.media);
  EXPECT_EQ(static_cast<unsigned char>(blank[l.secondFatStart() * 512]), l.media);

  // Files at the cluster edges, then two that fill the disk: the second
  // write moves only what fits.
  const std::vector<std::pair<std::string, std::string>> edges{
      {"EMPTY.DAT", ""},
      {"ONE.DAT", pattern(1, 1)},
      {"CLUSTER.DAT", pattern(cluster, 2)},
      {"SEVERAL.DAT", pattern(3 * cluster + 77, 3)}};
  std::string fill1, fill2;
  std::uint32_t entries = 1;  // the label
  {
    Fat12ImageDrive d(img);
    EXPECT_EQ(&d.layout(), &l);
    // The label takes a root entry but no cluster, so a labelled blank still has all its clusters
    // free.
    EXPECT_EQ(d.freeBytes(), std::uint64_t{l.clusterCount()} * cluster);
    for (const auto& [name, bytes] : edges) ASSERT_EQ(writeFile(d, {name}, bytes), bytes.size()) << name;
    entries += static_cast<std::uint32_t>(edges.size());
    EXPECT_EQ(d.freeBytes(), (l.clusterCount() - 6u) * cluster);  // 0 + 1 + 1 + 4 clusters
    // On a 360K disk 348 clusters of 1024 bytes are free here, 356352 bytes. Half of that plus 333
    // is 178509 bytes, which take 175 clusters and leave 173.
    fill1 = pattern(d.freeBytes() / 2 + 333, 4);
    ASSERT_EQ(writeFile(d, {"FILL1.DAT"}, fill1), fill1.size());
    // Asks for one cluster and 5 bytes more than is free. With 173 clusters left on a 360K disk
    // that is 178181 bytes, of which 177152 fit.
    fill2 = pattern(d.freeBytes() + cluster + 5, 5);
    const std::size_t moved = writeFile(d, {"FILL2.DAT"}, fill2);
    EXPECT_EQ(moved, fill2.size() - cluster - 5);
    // Cut to what was stored, so that the comparisons after reopening expect the short file.
    fill2.resize(moved);
    EXPECT_EQ(d.freeBytes(), 0u);
    entries += 2;
    // Empty files take no cluster: the root fills to its last entry, and
    // the next create is refused as DOS refuses it.
    for (; entries < l.rootEntries; ++entries) writeFile(d, {"E" + std::to_string(entries) + ".DAT"}, "");
    // The create itself must throw, before anything is written or closed. The interface allows a
    // full directory to report a full disk too; this test holds the image drive to kAccessDenied.
    try {
      d.create({"TOOMANY.DAT"});
      ADD_FAILURE() << "a create past the root's last entry";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.errorCode, kAccessDenied);
    }
  }
  // The first drive ended with its block, so this one has to find everything in the host file.
  Fat12ImageDrive d(img);
  for (const auto& [name, bytes] : edges) {
    EXPECT_EQ(readFile(d, {name}), bytes) << name;
    EXPECT_EQ(mtoolsBytes(img, name), bytes) << name;
  }
  EXPECT_EQ(readFile(d, {"FILL1.DAT"}), fill1);
  EXPECT_EQ(readFile(d, {"FILL2.DAT"}), fill2);
  EXPECT_EQ(mtoolsBytes(img, "FILL1.DAT"), fill1);
  EXPECT_EQ(mtoolsBytes(img, "FILL2.DAT"), fill2);
  EXPECT_EQ(d.list({}).size(), l.rootEntries);
  // The drive lists the label as an entry, but mdir -b prints one line for each file and leaves
  // the label out, hence one less.
  const auto mdir = runCommand("mdir -b -i " + q(img) + " ::");
  EXPECT_EQ(static_cast<std::size_t>(std::count(mdir.out.begin(), mdir.out.end(), '\n')), l.rootEntries - 1u)
      << mdir.out.substr(0, 500);
  expectSound(img);
}

// The other direction: mtools makes and fills the image, the drive reads and changes it, and
// mtools reads the result.
TEST_P(FormatsTest, MtoolsImageOfTheFormatIsReadAndWritten) {
  const Fat12Layout& l = layout();
  const auto img = dir / "MTOOLS.IMG";
  // mformat takes the size in units of 1024 bytes, so 1474560 bytes become 1440.
  const std::string size = std::to_string(l.imageBytes() / 1024);
  ASSERT_EQ(runCommand("mformat -C -f " + size + " -v MADE -i " + q(img) + " ::").status, 0);
  // The 123 bytes past 40 clusters take a 41st, the count used in the free space checks below.
  const std::string big = pattern(l.clusterBytes() * 40 + 123, 6);
  putHostBytes(dir / "big.dat", big);
  putHostBytes(dir / "small.txt", "small\r\n");
  const auto put = runCommand("mcopy -i " + q(img) + " " + q(dir / "big.dat") + " " + q(dir / "small.txt") + " ::");
  ASSERT_EQ(put.status, 0) << put.out;
  // The lambda ends the drive before the checks after it. It returns a value, so the ASSERT
  // macros, which return nothing, cannot be used inside.
  const std::uint64_t freeAfterPut = [&] {
    Fat12ImageDrive d(img);
    EXPECT_EQ(&d.layout(), &l);
    EXPECT_EQ(d.label(), "MADE");
    EXPECT_EQ(readFile(d, {"BIG.DAT"}), big);
    EXPECT_EQ(readFile(d, {"SMALL.TXT"}), "small\r\n");
    EXPECT_EQ(d.freeBytes(), (l.clusterCount() - 41u - 1u) * std::uint64_t{l.clusterBytes()});
    const std::string added = pattern(2 * l.clusterBytes() + 1, 7);
    writeFile(d, {"ADDED.DAT"}, added);
    d.removeFile({"SMALL.TXT"});
    d.makeDir({"SUB"});
    writeFile(d, {"SUB", "IN.TXT"}, "inside");
    // mtools reads the host file while d is still open, so a finished write must already be there
    // and not wait for the drive's end.
    EXPECT_EQ(mtoolsBytes(img, "ADDED.DAT"), added);
    return d.freeBytes();
  }();
  // ADDED.DAT is one byte over two clusters and takes three; the cluster of the removed SMALL.TXT
  // is free again.
  EXPECT_EQ(freeAfterPut, (l.clusterCount() - 41u - 3u - 2u) * std::uint64_t{l.clusterBytes()});  // BIG, ADDED, SUB and IN.TXT
  EXPECT_EQ(runCommand("mtype -i " + q(img) + " ::SUB/IN.TXT").out, "inside");
  EXPECT_EQ(mtoolsBytes(img, "BIG.DAT"), big);
  expectSound(img);
}

INSTANTIATE_TEST_SUITE_P(Every, FormatsTest, ::testing::ValuesIn(kFloppyLayouts),
                         [](const ::testing::TestParamInfo<const Fat12Layout*>& i) {
                           // gtest allows no dots in a test name, so a layout named 1.44M runs as
                           // F1_44M.
                           std::string n = std::string("F") + i.param->name;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

// Geometries outside the table are refused naming the image, and so is a
// format's boot sector in a file of another format's size.
TEST(FormatRefusalTest, GeometriesOfNoFormatAreRefusedNamingTheImage) {
  ScratchDir dir;
  struct Case {
    const char* what;
    const Fat12Layout* layout;
    void (*spoil)(std::string&);
    const char* fault;
  };
  // Each row spoils a sound blank in one way. The first two keep a valid boot sector and change
  // only the file's length, so the message must give both sizes; growing the file pads it with
  // zeros. The next three change a single byte of the boot sector in a file of the right length.
  const Case cases[] = {
      {"a 1.44M boot sector in a 720K file", &kFloppy144, [](std::string& b) { b.resize(kFloppy720.imageBytes()); },
       "its size is 737280 bytes, a 1.44M image has 1474560"},
      {"a 720K boot sector in a 1.44M file", &kFloppy720, [](std::string& b) { b.resize(kFloppy144.imageBytes()); },
       "its size is 1474560 bytes, a 720K image has 737280"},
      {"four sectors a cluster", &kFloppy720, [](std::string& b) { b[13] = 4; }, "describes none of the disks"},
      {"a 2.88M with 224 root entries", &kFloppy288, [](std::string& b) { b[17] = static_cast<char>(224); },
       "describes none of the disks"},
      {"a 360K with the media byte of 720K", &kFloppy360, [](std::string& b) { b[21] = static_cast<char>(0xF9); },
       "describes none of the disks"},
      {"a size of no format", &kFloppy12, [](std::string& b) { b.resize(1000000); }, "not the size of a floppy image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto img = dir / "ODD.IMG";
    formatFloppyImage(img, *c.layout);
    std::string b = hostBytes(img);
    c.spoil(b);
    putHostBytes(img, b);
    // Opening the drive and merely asking for the layout must both refuse the image, with the same
    // fault.
    for (int how = 0; how < 2; ++how) {
      try {
        if (how == 0)
          Fat12ImageDrive{img};
        else
          floppyLayoutOf(img);
        ADD_FAILURE() << "opened";
      } catch (const EMachineError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(img.string()), std::string::npos) << text;
        EXPECT_NE(text.find(c.fault), std::string::npos) << text;
      }
    }
  }
}

// A disk of another format put in the image's place while the drive holds
// it is read as that format, as a disk changed in a real drive.
TEST(FormatRefusalTest, AnImageReplacedByOneOfAnotherFormatIsReadAsThat) {
  ScratchDir dir;
  const auto img = dir / "DISK.IMG", other = dir / "OTHER.IMG";
  formatFloppyImage(img, kFloppy144);
  Fat12ImageDrive d(img);
  writeFile(d, {"OLD.DAT"}, pattern(200000, 1));
  // Held open across the exchange, to show that an old file does not read on from the new disk.
  auto open = d.open({"OLD.DAT"}, OpenAccess::Read);
  formatFloppyImage(other, kFloppy360, "SMALL");
  {
    Fat12ImageDrive o(other);
    writeFile(o, {"NEW.DAT"}, pattern(3000, 2));
  }
  // The rename puts the finished image under the drive's path in one step, and nothing tells d: it
  // has to notice at its next call, the label below.
  std::filesystem::rename(other, img);
  EXPECT_EQ(d.label(), "SMALL");
  EXPECT_EQ(&d.layout(), &kFloppy360);
  EXPECT_EQ(readFile(d, {"NEW.DAT"}), pattern(3000, 2));
  // The 3000 bytes of NEW.DAT take 3 of the 354 clusters of 1024 bytes; a free count kept from the
  // old disk would not fit.
  EXPECT_EQ(d.freeBytes(), (354u - 3u) * 1024u);
  char byte;
  EXPECT_THROW(open->read(&byte, 1), EInOutError);  // its file is gone with the old disk
}

}  // namespace
}  // namespace dos

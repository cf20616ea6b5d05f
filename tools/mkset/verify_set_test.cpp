// The check of a set against its project: a set mkset made is right, and
// each way a set can be spoiled is named, one line per fault.

#include "tools/mkset/verify_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/dos/fat12/fat12_image.h"
#include "platform/setup/standard_machine.h"
#include "tools/mkset/image_digest.h"
#include "tools/mkset/make_set.h"
#include "tools/mkset/mkset_test_support.h"

namespace mkset {
namespace {

using testing::SampleProduct;

// Serves for names already on the disk as well as new ones: the cases below rewrite VIEWER.HLP and
// add EXTRA.TXT with it.
void writeEntry(dos::Fat12ImageDrive& disk, const std::string& name, const std::string& bytes) {
  auto file = disk.create({name});
  file->write(bytes.data(), bytes.size());
  file->close();
}

// A good set made once; each case spoils copies of its images.
class VerifySetTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once for each suite built on the fixture, so VerifySetTest and
  // SpoiledSetTest each get a set of their own, and the teardown between them frees the first.
  static void SetUpTestSuite() {
    product = new SampleProduct;
    win::MachineSetup setup = setup::openMachineProfile(product->profile());
    MadeSet made = makeSet(setup, "C:\\DIST\\SAMPLE.DPK", product->tmp / "set");
    ASSERT_FALSE(made.refusal) << *made.refusal << made.transcript;
    ASSERT_EQ(made.disks.size(), 2u);
  }
  static void TearDownTestSuite() {
    delete product;
    product = nullptr;
  }
  // Fits one-digit disk numbers only, since the leading zero is fixed: good(2) is DISK02.IMG.
  static std::filesystem::path good(int k) { return product->tmp / "set" / ("DISK0" + std::to_string(k) + ".IMG"); }

  // Opens a machine of its own for each check, so no machine state is carried from one case to the
  // next.
  std::vector<std::string> verify(const std::vector<std::filesystem::path>& images) {
    win::MachineSetup setup = setup::openMachineProfile(product->profile());
    return verifySet(*setup.machine, "C:\\DIST\\SAMPLE.DPK", images);
  }

  // Owned by the suite's setup and teardown, and null outside them. Tests must leave its folder as
  // it is, because the later ones copy from the same images.
  static SampleProduct* product;
};
SampleProduct* VerifySetTest::product = nullptr;

TEST_F(VerifySetTest, TheSetMadeIsRightAndIsOnlyRead) {
  const std::string before = readHostFile(good(1)) + readHostFile(good(2));
  // Comparing with an empty list, rather than asking whether it is empty, prints the unexpected
  // faults when the test fails.
  EXPECT_EQ(verify({good(1), good(2)}), std::vector<std::string>{});
  EXPECT_EQ(readHostFile(good(1)) + readHostFile(good(2)), before);
}

// One way to spoil the set and the faults it must give. The lists are compared whole, so the
// faults stand in the order verifySet finds them and an extra one fails the case.
struct Spoil {
  const char* name;
  // Spoils the copies of disk 1 and disk 2 (host paths), and may change the
  // order in which the images are given.
  std::function<void(const std::filesystem::path& d1, const std::filesystem::path& d2,
                     std::vector<std::filesystem::path>& given)>
      spoil;
  // The faults, each beginning with "D1" or "D2" for that image's path.
  std::vector<std::string> faults;
  // Keeps GoogleTest from printing the parameter as raw bytes, which would say nothing about the
  // case.
  friend void PrintTo(const Spoil& s, std::ostream* os) { *os << s.name; }
};

class SpoiledSetTest : public VerifySetTest, public ::testing::WithParamInterface<Spoil> {};

// Works on copies in a scratch folder, which goes away with the test. The marks in the expected
// lines are replaced by the real paths first, as these are known only at run time.
TEST_P(SpoiledSetTest, EachFaultIsOneLine) {
  dos::TempFolder scratch;
  const std::filesystem::path d1 = scratch / "D1.IMG", d2 = scratch / "D2.IMG";
  std::filesystem::copy_file(good(1), d1);
  std::filesystem::copy_file(good(2), d2);
  std::vector<std::filesystem::path> given{d1, d2};
  GetParam().spoil(d1, d2, given);
  std::vector<std::string> expected;
  for (std::string line : GetParam().faults) {
    // Only the mark the line begins with: a path put in may itself hold
    // "D1" or "D2" (the scratch folder's name is random).
    for (auto [mark, path] : {std::pair{"D1", d1}, std::pair{"D2", d2}}) {
      // Only the two letters are replaced: "D2: VIEWER.HLP ..." becomes the path of D2.IMG
      // followed by ": VIEWER.HLP ...". "disk 2 of 2: no image given" begins with neither mark and
      // stays as it is.
      if (line.rfind(mark, 0) == 0) {
        line = path.string() + line.substr(2);
        break;
      }
    }
    expected.push_back(line);
  }
  std::vector<std::string> faults = verify(given);
  // A fault ending in "*" stands for any line that begins with the rest
  // (the image drive's own text of what it found).
  for (std::size_t i = 0; i < expected.size() && i < faults.size(); ++i) {
    // A matching line is copied into the expectation so that the comparison below accepts it.
    // There must be some text after the fixed start. Without a match the star stays, and the
    // failure shows both lines.
    if (!expected[i].empty() && expected[i].back() == '*') {
      const std::string start = expected[i].substr(0, expected[i].size() - 1);
      if (faults[i].rfind(start, 0) == 0 && faults[i].size() > start.size()) expected[i] = faults[i];
    }
  }
  EXPECT_EQ(faults, expected);
}

using Paths = std::vector<std::filesystem::path>;
// The drive lives only inside this call, so the image is closed again before the test verifies it.
const auto onDisk = [](const std::filesystem::path& image, std::function<void(dos::Fat12ImageDrive&)> change) {
  dos::Fat12ImageDrive disk(image);
  change(disk);
};

// DisksSwapped shows the order of faults on one image: the label first, then the entries as the
// directory lists them, then the missing names sorted. So VIEWER.HLP comes before MANUAL.WRI among
// the foreign files, but after it among the missing ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiledSetTest,
    ::testing::Values(
        Spoil{"FileChanged",
              [](auto&, auto& d2, Paths&) {
                // The length stays 700000 and only the seed differs, so nothing but the contents
                // can give this change away.
                onDisk(d2, [](auto& d) { writeEntry(d, "VIEWER.HLP", testing::pattern(700000, 4)); });
              },
              {"D2: VIEWER.HLP differs from C:\\DIST\\viewer.hlp"}},
        Spoil{"FileCut",
              [](auto&, auto& d2, Paths&) {
                // These 512 bytes are the true beginning of the file, so a comparison that stopped
                // at the shorter length would find no difference.
                onDisk(d2, [](auto& d) { writeEntry(d, "VIEWER.HLP", testing::pattern(700000, 3).substr(0, 512)); });
              },
              {"D2: VIEWER.HLP differs from C:\\DIST\\viewer.hlp"}},
        Spoil{"FileMissing",
              [](auto&, auto& d2, Paths&) { onDisk(d2, [](auto& d) { d.removeFile({"VIEWER.HLP"}); }); },
              {"D2: VIEWER.HLP (C:\\DIST\\viewer.hlp) is missing"}},
        Spoil{"FileExtra",
              [](auto& d1, auto&, Paths&) { onDisk(d1, [](auto& d) { writeEntry(d, "EXTRA.TXT", "x"); }); },
              {"D1: EXTRA.TXT is not a file of disk 1"}},
        Spoil{"DirectoryExtra",
              [](auto& d1, auto&, Paths&) { onDisk(d1, [](auto& d) { d.makeDir({"SUB"}); }); },
              {"D1: SUB is a directory; the set's files lie in the root"}},
        Spoil{"WrongLabel",
              [](auto&, auto& d2, Paths&) { onDisk(d2, [](auto& d) { d.setLabel("3"); }); },
              {"D2: is labelled \"3\", but disk 2 of the set is labelled \"2\""}},
        Spoil{"NoLabel",
              [](auto& d1, auto&, Paths&) { onDisk(d1, [](auto& d) { d.setLabel(""); }); },
              {"D1: has no label, but disk 1 of the set is labelled \"160102402\""}},
        Spoil{"DisksSwapped",
              [](auto& d1, auto& d2, Paths& given) { given = {d2, d1}; },
              {"D2: is labelled \"2\", but disk 1 of the set is labelled \"160102402\"",
               "D2: VIEWER.HLP is not a file of disk 1", "D2: MANUAL.WRI is not a file of disk 1",
               "D2: INSTALL.EXE (C:\\DIST\\install.exe) is missing",
               "D2: VIEWER.EXE (C:\\DIST\\viewer.exe) is missing",
               "D1: is labelled \"160102402\", but disk 2 of the set is labelled \"2\"",
               "D1: INSTALL.EXE is not a file of disk 2", "D1: VIEWER.EXE is not a file of disk 2",
               "D1: MANUAL.WRI (C:\\DIST\\manual.wri) is missing",
               "D1: VIEWER.HLP (C:\\DIST\\viewer.hlp) is missing"}},
        Spoil{"ReadOnlyCleared",
              [](auto& d1, auto&, Paths&) { onDisk(d1, [](auto& d) { d.setAttr({"VIEWER.EXE"}, dos::faArchive); }); },
              {"D1: VIEWER.EXE is not read-only, but its row's flag is \"Y\""}},
        Spoil{"ReadOnlySet",
              [](auto& d1, auto&, Paths&) {
                // The archive bit is given along with read-only because setAttr takes the whole
                // attribute value. The row's flag is "N", so the read-only bit is the fault.
                onDisk(d1, [](auto& d) { d.setAttr({"INSTALL.EXE"}, dos::faArchive | dos::faReadOnly); });
              },
              {"D1: INSTALL.EXE is read-only, but its row's flag is not \"Y\""}},
        Spoil{"Hidden",
              [](auto&, auto& d2, Paths&) { onDisk(d2, [](auto& d) { d.setAttr({"VIEWER.HLP"}, dos::faHidden); }); },
              {"D2: VIEWER.HLP is hidden or a system file, which the installer does not see"}},
        Spoil{"ImageCut",
              [](auto&, auto& d2, Paths&) { std::filesystem::resize_file(d2, 1000000); },
              {"D2: is 1000000 bytes long; a 1.44M disk image has 1474560"}},
        Spoil{"FatCopiesDiffer",
              [](auto&, auto& d2, Paths&) {
                std::fstream f(d2, std::ios::in | std::ios::out | std::ios::binary);
                // Sector 0 is the boot sector and sectors 1 to 9 hold the first FAT, so the second
                // starts at byte 5120. Byte 3 of it belongs to the entry of cluster 2, the first
                // one for data; the first FAT is left alone, so the two copies disagree.
                f.seekp(512 * 10 + 3);  // the second FAT
                f.put('\x55');
              },
              {"D2: is not a sound 1.44M FAT12 disk: *"}},
        Spoil{"ImageMissing", [](auto& d1, auto&, Paths& given) { given = {d1}; }, {"disk 2 of 2: no image given"}},
        Spoil{"ImageTooMany",
              [](auto& d1, auto& d2, Paths& given) { given = {d1, d2, d1}; },
              {"D1: the set has 2 disks, this image is one more"}}),
    [](const ::testing::TestParamInfo<Spoil>& i) { return std::string(i.param.name); });

// The sources are the reference: a source changed since the set was made
// makes the disk that carries it wrong.
TEST_F(VerifySetTest, ASourceChangedSinceIsNamed) {
  // Uses a product of its own, since changing a source in the shared one would spoil the reference
  // for the other tests.
  SampleProduct other;
  win::MachineSetup setup = setup::openMachineProfile(other.profile());
  ASSERT_FALSE(makeSet(setup, "C:\\DIST\\SAMPLE.DPK", other.tmp / "set").refusal);
  // Length and modification time stay the same and only the first letter changes, so the fault can
  // come from nothing but the bytes.
  testing::putHost(other.dist() / "manual.wri", "The manual\r\n", testing::kNewestTime);
  win::MachineSetup again = setup::openMachineProfile(other.profile());
  const std::filesystem::path d1 = other.tmp / "set" / "DISK01.IMG", d2 = other.tmp / "set" / "DISK02.IMG";
  // Disk 1 carries none of the changed file, so the one line for disk 2 must be the whole result.
  EXPECT_EQ(verifySet(*again.machine, "C:\\DIST\\SAMPLE.DPK", {d1, d2}),
            std::vector<std::string>{d2.string() + ": MANUAL.WRI differs from C:\\DIST\\manual.wri"});
}

}  // namespace
}  // namespace mkset

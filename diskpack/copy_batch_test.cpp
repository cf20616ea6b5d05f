/*
 * Checks the copy batch against projects built in memory, with file sizes handed over as
 * BatchFiles, so nothing here opens a file or needs a drive. The plain tests compare whole batch
 * texts, labels and single helpers with fixed expectations. The refusal cases run through one
 * chain: rows builds a project whose cells agree with its file sizes, changed spoils one part of
 * it, refusal turns it into a RefusalCase, and the BatchRefusal test plans it and passes it to
 * checkBatch. That function returns its first finding, so a case has to satisfy the checks that
 * come before the one it aims at.
 */
#include "diskpack/copy_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "diskset/disk_set.h"
#include "platform/dos/dos_error.h"

namespace diskpack {
namespace {

// A consistent set of two disks: the size cells add up to the total, 150 + 1200 + 1400 + 150 =
// 2900. The installer's 150 blocks are not counted as bytes to install, which leaves 2750 * 512 =
// 1408000 for the label.
BatchProject viewer() {
  return BatchProject{{"1", "1", "1", "2"},
                      {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe", "C:\\DIST\\viewer.hlp", "C:\\DIST\\manual.wri"},
                      {"150", "1200", "1400", "150"},
                      {"N", "Y", "N", "Y"},
                      "2",
                      "2900"};
}

// Joins the expected batch lines the way batchText ends them, with CR LF after the last one too,
// so two results can be added together without a separator.
std::string lines(std::initializer_list<const char*> ls) {
  std::string out;
  for (const char* l : ls) out += std::string(l) + "\r\n";
  return out;
}

TEST(CopyBatch, TheViewerSetUnderDos6AndUnderDos5) {
  BatchProject p = viewer();
  BatchPlan plan = planBatch(p);
  EXPECT_EQ(plan.label, "140800002");
  EXPECT_EQ(plan.installerRow, 0);
  // A file one byte short of n * 512 counts as n blocks, while n * 512 bytes already count as n +
  // 1. These sizes are therefore the largest that still match the size cells.
  EXPECT_FALSE(checkBatch(p, plan, BatchFiles{{150 * 512 - 1, 1200 * 512 - 1, 1400 * 512 - 1, 150 * 512 - 1}}));
  const std::string common = lines({"@Echo Off", ":Start", "Echo Insert Disk 1", "Pause", "Echo Labelling the Disk.",
                                    "Label A: 140800002 > Nul", "Echo Copying install.exe",
                                    "Copy C:\\DIST\\install.exe A:\\install.exe > Nul", "Echo Copying viewer.exe",
                                    "Copy C:\\DIST\\viewer.exe A:\\viewer.exe > Nul",
                                    "Echo Marking viewer.exe as Installable.", "Attrib A:\\viewer.exe +R > Nul",
                                    "Echo Copying viewer.hlp", "Copy C:\\DIST\\viewer.hlp A:\\viewer.hlp > Nul",
                                    "Echo Insert Disk 2", "Pause", "Echo Labelling the Disk.", "Label A: 2 > Nul",
                                    "Echo Copying manual.wri", "Copy C:\\DIST\\manual.wri A:\\manual.wri > Nul",
                                    "Echo Marking manual.wri as Installable.", "Attrib A:\\manual.wri +R > Nul"});
  // Both endings are compared with the same common part, so the choice of ending must change
  // nothing before the last lines.
  EXPECT_EQ(batchText(p, plan, true),
            common + lines({"Choice Make more disks /tn,30", "If ErrorLevel 2 Goto End", "Goto Start", ":End"}));
  EXPECT_EQ(batchText(p, plan, false), common + lines({"Echo Press <Ctrl> C to exit or...", "Goto Start"}));
}

// The plan goes straight to batchText without checkBatch, so the cells need not agree with the
// total. Row 2 has the flag Y but no disk, and row 1 has a disk but a lower-case y: neither may
// lead to an Attrib line.
TEST(CopyBatch, RowsWithoutADiskAndFlagsOtherThanYGetNoLines) {
  BatchProject p{{"1", "", "3"},
                 {"C:\\install.exe", "C:\\gone.txt", "C:\\big.dat"},
                 {"10", "5", "20"},
                 {"y", "Y", "N"},
                 "3",
                 "30"};
  std::string text = batchText(p, planBatch(p), false);
  EXPECT_EQ(text.find("gone.txt"), std::string::npos);
  EXPECT_EQ(text.find("Marking install.exe"), std::string::npos);
  // Disk 2 has no rows and still gets its head.
  EXPECT_NE(text.find("Echo Insert Disk 2\r\nPause\r\nEcho Labelling the Disk.\r\nLabel A: 2 > Nul\r\n"
                      "Echo Insert Disk 3\r\n"),
            std::string::npos);
}

// The installer's 10 blocks come off the total of 100, and 90 * 512 = 46080. The count follows in
// two digits: 11 gives 4608011, and 1 is padded to 01, giving 4608001.
TEST(CopyBatch, TheLabelCarriesTheDiskCountInTwoDigits) {
  BatchProject p{{"1"}, {"C:\\install.exe"}, {"10"}, {"N"}, "11", "100"};
  EXPECT_EQ(planBatch(p).label, "4608011");
  p.diskCountText = "1";
  EXPECT_EQ(planBatch(p).label, "4608001");
}

TEST(CopyBatch, TextsThatAreNoNumbersStopBeforeAnythingIsWritten) {
  BatchProject p = viewer();
  p.totalBlocksText = "";
  EXPECT_THROW(planBatch(p), dos::EConvertError);
  p = viewer();
  // Row 1 is the installer row, whose size cell planBatch converts to take it off the total.
  p.sizes[0] = "";
  // The message is compared as well as the type, hence the try block; ADD_FAILURE is reached only
  // if nothing is thrown.
  try {
    planBatch(p);
    ADD_FAILURE();
  } catch (const dos::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
}

// One row of the table below: a project, its measured files and the outcome expected of
// checkBatch. The text in what also becomes the test's name, so it must differ from case to case.
struct RefusalCase {
  const char* what;
  BatchProject project;
  BatchFiles files;
  const char* caption;  // nullptr: accepted
  std::vector<const char*> names;  // what the text must name
};

class BatchRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BatchRefusal, RefusesWhatCannotBeWrittenAsPromised) {
  const RefusalCase& c = GetParam();
  // The plan is worked out here from the project, so a case that changes a cell or the total also
  // changes the label and byte total that are checked.
  auto refusal = checkBatch(c.project, planBatch(c.project), c.files);
  if (!c.caption) {
    EXPECT_FALSE(refusal) << refusal->text;
    return;
  }
  // This has to be an ASSERT, because the lines after it read through the optional.
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->caption, c.caption);
  for (const char* name : c.names) EXPECT_NE(refusal->text.find(name), std::string::npos) << refusal->text;
}

// A project whose rows' files have these sizes in bytes, on these disks,
// with the size cells and the total as a re-pack shows them. The paths are
// C:\F0.DAT, C:\F1.DAT ... unless given; the first row named install.exe
// is the installer row.
struct Rows {
  BatchProject project;
  BatchFiles files;
};
// Takes the disk count as text in n and does not compare it with the disks column, so a case can
// claim 100 disks with a single row. bytes needs an entry for each entry of disks.
Rows rows(std::vector<std::string> disks, std::vector<std::int64_t> bytes, std::string n,
          std::vector<std::string> paths = {}) {
  Rows r;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    // Fills in only the paths the caller left out. The loop runs in order, so the list already
    // holds at least i entries here and the new one lands at index i.
    if (paths.size() <= i) paths.push_back("C:\\F" + std::to_string(i) + ".DAT");
    std::int32_t blocks = diskset::blocksOf(bytes[i]);
    r.project.sizes.push_back(std::to_string(blocks));
    r.files.bytes.push_back(bytes[i]);
    total += blocks;
  }
  r.project.disks = disks;
  r.project.paths = paths;
  r.project.flags.assign(disks.size(), "N");
  r.project.diskCountText = n;
  r.project.totalBlocksText = std::to_string(total);
  return r;
}
RefusalCase refusal(const char* what, Rows r, const char* caption, std::vector<const char*> names = {}) {
  return RefusalCase{what, r.project, r.files, caption, names};
}
// Works on its own copy after the cells and the total were filled in, so the change is the one
// thing that no longer agrees.
Rows changed(Rows r, const std::function<void(Rows&)>& change) {
  change(r);
  return r;
}

// All files go on disk 1. The default of 511 bytes is one block and one cluster; with 0 bytes a
// file still counts as one block but takes no cluster, so only the root entries can run out.
Rows manyFiles(int count, std::int64_t bytes = 511) {
  return rows(std::vector<std::string>(count, "1"), std::vector<std::int64_t>(count, bytes), "1");
}
// One disk of 200 files whose sizes are multiples of 512 and whose
// clusters add up to 2847 (+ extra): 199 of one cluster, one of 2648.
Rows twoHundredFiles(std::int64_t extra) {
  std::vector<std::int64_t> bytes(200, 512);
  // Here clusters and blocks part: 199 + 2648 = 2847 clusters just fit, although the size cells
  // add up to 199 * 2 + 2649 = 3047 blocks. The fit has to be judged by clusters.
  bytes[0] = (2648 + extra) * 512;
  return rows(std::vector<std::string>(200, "2"), bytes, "2");
}
// An installer of 100 blocks alone on disk 1, then `blocks` blocks more in
// files of at most a floppy each, one to a disk.
Rows bigSet(std::int64_t blocks, bool longLabels, const std::string& installer = "install.exe") {
  std::vector<std::string> disks{"1"};
  std::vector<std::int64_t> bytes{100 * 512 - 1};
  std::vector<std::string> paths{"C:\\" + installer};
  // Each pass fills one disk from disk 2 on. For 41943 blocks that is 14 full disks and one of
  // 2085, so 16 disks with the installer's.
  for (std::int64_t left = blocks; left > 0; left -= 2847) {
    disks.push_back(std::to_string(disks.size() + 1));
    // The byte taken off keeps a file at exactly its share of blocks, so the files after the
    // installer add up to the blocks asked for.
    bytes.push_back(std::min<std::int64_t>(left, 2847) * 512 - 1);
    paths.push_back("C:\\D" + disks.back() + ".DAT");
  }
  Rows r = rows(disks, bytes, disks.back(), paths);
  r.files.installerReadsLongLabels = longLabels;
  return r;
}

// One file of this size takes 2847 clusters but shows 2848 blocks in its size cell.
constexpr std::int64_t kDisk = 2847 * 512;  // the bytes of a full floppy

// Several cases sit on a limit. 41943 blocks are 21474816 bytes, and with 16 disks the label
// 2147481616 still fits a signed 32-bit number; one block more does not. With 99 disks the label
// is 14285107299, exactly 11 characters. A path of 98 D's makes a Copy line of 5 + 107 + 4 + 5 + 6
// = 127 characters. The file of 2000000000 bytes would not fit a disk either, but the label is
// checked first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRefusal,
    ::testing::Values(
        refusal("a file of a whole floppy fits", rows({"2"}, {kDisk}, "2"), nullptr),
        refusal("a byte more does not", rows({"2"}, {kDisk + 1}, "2"), "Disk Too Full",
                {"Disk 2 holds Row 1 (C:\\F0.DAT) alone: the file is 1457665 bytes, more than the 1457664"}),
        refusal("empty files take no cluster", rows({"1", "1", "1"}, {0, kDisk, 0}, "1"), nullptr),
        refusal("200 files of 2847 clusters", twoHundredFiles(0), nullptr),
        refusal("200 files of 2848 clusters", twoHundredFiles(1), "Disk Too Full", {"Disk 2 needs 2848 clusters"}),
        refusal("every disk that does not fit is named",
                rows({"1", "2", "2", "3", "4"}, {kDisk + 1, 2000 * 512, 848 * 512, 1, 3 * kDisk}, "4"), "Disk Too Full",
                {"Disk 1 holds Row 1", "Disk 2 needs 2848 clusters", "Disk 4 holds Row 5 (C:\\F4.DAT) alone: the file "
                 "is 4372992 bytes"}),
        refusal("223 files fit", manyFiles(223), nullptr),
        refusal("one name on two disks", rows({"1", "2"}, {1, 1}, "2", {"C:\\A\\README.TXT", "C:\\B\\readme.txt"}),
                "Same File", {"Rows 1 (C:\\A\\README.TXT) and 2 (C:\\B\\readme.txt) are both README.TXT", "Rename one"}),
        refusal("names that are one once cut to 8.3",
                rows({"1", "1", "1"}, {1, 1, 1}, "1", {"C:\\longname1.text", "C:\\A.DAT", "C:\\B\\LONGNAME.TEX"}),
                "Same File", {"Rows 1 (C:\\longname1.text) and 3 (C:\\B\\LONGNAME.TEX) are both LONGNAME.TEX"}),
        refusal("an INSTALL.EXE beside the installer",
                rows({"1", "1"}, {1, 1}, "1", {"C:\\OLD\\INSTALL.EXE", "C:\\install.exe"}), "Same File",
                {"Rows 1 (C:\\OLD\\INSTALL.EXE) and 2 (C:\\install.exe) are both INSTALL.EXE on the disks"}),
        refusal("INSTALL.EXE on another disk is never installed",
                rows({"1", "2", "2"}, {1, 1, 1}, "2", {"C:\\install.exe", "C:\\OLD\\INSTALL.EXE", "C:\\X\\Install.Exe"}),
                nullptr),
        refusal("224 empty files", manyFiles(224, 0), "Too Many Files", {"Disk 1 is given 224 files", "223"}),
        refusal("a missing file", changed(rows({"1", "1"}, {1, 1}, "1"), [](Rows& r) { r.files.bytes[1].reset(); }),
                "Invalid Files", {"Row 2 (C:\\F1.DAT)"}),
        refusal("a missing file on no disk", changed(rows({"1", ""}, {1, 1}, "1"), [](Rows& r) { r.files.bytes[1].reset(); }),
                "Invalid Files", {"Row 2 (C:\\F1.DAT)"}),
        refusal("a file that grew", changed(rows({"1", "1"}, {1, 1}, "1"), [](Rows& r) { r.files.bytes[0] = 512; }),
                "Files Changed", {"Row 1 (C:\\F0.DAT)", "2 blocks", "Re-pack first"}),
        refusal("a row measured since, its cells empty",
                changed(rows({"1", "1"}, {1, 1}, "1"), [](Rows& r) { r.project.disks[1] = r.project.sizes[1] = ""; }),
                "Files Changed", {"Row 2"}),
        refusal("a total that left a row out",
                changed(rows({"1", "1"}, {1, 1}, "1"), [](Rows& r) { r.project.totalBlocksText = "1"; }),
                "Files Changed", {"Re-pack first"}),
        refusal("old label bytes at the limit, any installer", bigSet(41943, false), nullptr),
        refusal("a byte total over it, an old installer", bigSet(41944, false), "Installer Too Old",
                {"21475328 bytes", "21474816", "Row 1 (C:\\install.exe)", "disk 1 only"}),
        refusal("a byte total over it, the new installer", bigSet(41944, true), nullptr),
        refusal("99 disks, the new installer", bigSet(98 * 2847, true), nullptr),
        refusal("no installer row: nothing to look at", bigSet(41944, false, "setup.exe"), nullptr),
        refusal("a label over 11 characters", rows({"99"}, {2000000000}, "99"), "Project Too Large",
                {"2000000512 bytes", "999999999"}),
        refusal("a hundred disks", rows({"1"}, {1}, "100"), "Too Many Disks", {"100"}),
        refusal("space in a path", rows({"1"}, {1}, "1", {"C:\\MY DIR\\A.EXE"}), "Unusable Path", {"Row 1"}),
        refusal("redirection", rows({"1", "1"}, {1, 1}, "1", {"C:\\A.EXE", "C:\\B>C.EXE"}), "Unusable Path",
                {"Row 2 (C:\\B>C.EXE)"}),
        refusal("copy line of 127 characters", rows({"1"}, {1}, "1", {"C:\\" + std::string(98, 'D') + "\\F.DAT"}), nullptr),
        refusal("copy line of 128 characters", rows({"1"}, {1}, "1", {"C:\\" + std::string(99, 'D') + "\\F.DAT"}),
                "Path Too Long", {"Row 1", "128 characters", "127"}),
        refusal("no name part", rows({"1"}, {1}, "1", {"C:\\DIST\\"}), "Unusable Path", {"Row 1"}),
        refusal("unsafe row on no disk is not copied", rows({"1", ""}, {1, 1}, "1", {"C:\\A.EXE", "C:\\A|B"}),
                nullptr)),
    [](const auto& info) {
      std::string n = info.param.what;
      // GoogleTest takes only letters, digits and underscores in these names. The cast keeps
      // isalnum within its defined range where char is signed.
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(CopyBatch, TheLongLabelMarkerIsFoundAnywhereInTheImage) {
  const std::string marker = diskset::kLongLabelMarker;
  // The search must run past zero bytes, which a search that stops at the first one would not do.
  EXPECT_TRUE(readsLongLabels("MZ" + std::string(1000, '\0') + marker + "\0tail"));
  EXPECT_FALSE(readsLongLabels("MZ" + marker.substr(0, marker.size() - 1)));
  EXPECT_FALSE(readsLongLabels(""));
}

TEST(BatchSafePath, AcceptsDosPathsAndRefusesWhatChangesACommand) {
  // The ampersand is an ordinary character to COMMAND.COM. The bytes \xe9 are above 127 and would
  // look like control characters if compared as signed char.
  for (const char* ok : {"C:\\DIST\\viewer.exe", "viewer.exe", "A:\\X~1\\$$$.{}", "C:\\A&B\\(1)!#@^_'-`.TXT",
                         "C:\\DIST\\\xe9t\xe9.txt"}) {
    EXPECT_TRUE(isBatchSafePath(ok)) << ok;
  }
  // The literal with \x01 is split because B is a hex digit and would be read as part of the
  // escape. A colon is accepted only as the second character, and the last three entries have no
  // file name.
  for (const char* bad : {"C:\\A B.EXE", "C:\\A<B", "C:\\A>B", "C:\\A|B", "C:\\A;B", "C:\\A,B", "C:\\A=B", "C:\\A+B",
                          "C:\\A\"B", "C:\\A*B", "C:\\A?B", "C:\\A[B]", "C:\\A/B", "C:\\%PATH%", "C:\\A\tB",
                          "C:\\A\x01" "B", "C:\\A:B", "", "C:", "C:\\"}) {
    EXPECT_FALSE(isBatchSafePath(bad)) << bad;
  }
}

// In 0x06160A03 the high byte is 6 and the next is 0x16 = 22, DOS 6.22. The low word holds the
// Windows version, so the 06 at the end of 0x0000FF06 must not count.
TEST(CopyBatch, TheChoiceEndingNeedsDosSixInTheHighByteOfGetVersion) {
  struct Case {
    std::uint32_t getVersion;
    bool choice;
  };
  for (Case c : {Case{0x06160A03u, true}, Case{0x06000A03u, true}, Case{0x07000A03u, true},
                 Case{0x05000A03u, false}, Case{0x03300A03u, false}, Case{0x00000A03u, false},
                 Case{0x0000FF06u, false}})
    EXPECT_EQ(choiceEndingFor(c.getVersion), c.choice) << std::hex << c.getVersion;
}

// The fewest disks a refusal of too many disks offers are counted on disks
// of the project's format: 80 files of 200 clusters and 80 of 150 go two
// to a 360K disk (354 clusters), 80 disks, though their blocks would fill
// only 20 disks of 1.44M.
TEST(CopyBatch, TheFewestDisksOfARefusalAreCountedForTheFormat) {
  BatchProject p;
  BatchFiles files;
  for (int i = 0; i < 160; ++i) {
    const std::int64_t blocks = i < 80 ? 400 : 300;
    // The larger files lie alone on disks 1 to 80 and the smaller ones in pairs on 81 to 120: rows
    // 80 and 81 both get disk 81. Pairing a large with a small file, 200 + 150 = 350 clusters, is
    // what brings the count down to 80.
    p.disks.push_back(std::to_string(i < 80 ? i + 1 : 81 + (i - 80) / 2));
    p.paths.push_back("C:\\F" + std::to_string(i) + ".DAT");
    p.sizes.push_back(std::to_string(blocks));
    p.flags.push_back("N");
    files.bytes.push_back(blocks * 512 - 1);
  }
  // A count above 99 is refused before any row is looked at, and the refusal then works out the
  // fewest disks from the measured files.
  p.diskCountText = "120";
  p.totalBlocksText = "56000";
  p.format = &diskset::kDiskFormats[0];
  const std::optional<Refusal> refusal = checkBatch(p, planBatch(p), files);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->caption, "Too Many Disks");
  EXPECT_NE(refusal->text.find("could go on as few as 80 disks of 360K:"), std::string::npos) << refusal->text;
}

}  // namespace
}  // namespace diskpack

#include "diskpack/copy_batch.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_error.h"

namespace diskpack {
namespace {

BatchProject viewer() {
  return BatchProject{{"1", "1", "1", "2"},
                      {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe", "C:\\DIST\\viewer.hlp", "C:\\DIST\\manual.wri"},
                      {"150", "1200", "1400", "150"},
                      {"N", "Y", "N", "Y"},
                      "2",
                      "2900"};
}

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
  EXPECT_FALSE(checkBatch(p, plan));
  const std::string common = lines({"@Echo Off", ":Start", "Echo Insert Disk 1", "Pause", "Echo Labelling the Disk.",
                                    "Label A: 140800002 > Nul", "Echo Copying install.exe",
                                    "Copy C:\\DIST\\install.exe A:\\install.exe > Nul", "Echo Copying viewer.exe",
                                    "Copy C:\\DIST\\viewer.exe A:\\viewer.exe > Nul",
                                    "Echo Marking viewer.exe as Installable.", "Attrib A:\\viewer.exe +R > Nul",
                                    "Echo Copying viewer.hlp", "Copy C:\\DIST\\viewer.hlp A:\\viewer.hlp > Nul",
                                    "Echo Insert Disk 2", "Pause", "Echo Labelling the Disk.", "Label A: 2 > Nul",
                                    "Echo Copying manual.wri", "Copy C:\\DIST\\manual.wri A:\\manual.wri > Nul",
                                    "Echo Marking manual.wri as Installable.", "Attrib A:\\manual.wri +R > Nul"});
  EXPECT_EQ(batchText(p, plan, true),
            common + lines({"Choice Make more disks /tn,30", "If ErrorLevel 2 Goto End", "Goto Start", ":End"}));
  EXPECT_EQ(batchText(p, plan, false), common + lines({"Echo Press <Ctrl> C to exit or...", "Goto Start"}));
}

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
  p.sizes[0] = "";
  try {
    planBatch(p);
    ADD_FAILURE();
  } catch (const dos::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
}

struct RefusalCase {
  const char* what;
  BatchProject project;
  const char* caption;  // nullptr: accepted
  const char* names;    // what the text must name
};

class BatchRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BatchRefusal, RefusesWhatCannotBeWrittenAsPromised) {
  const RefusalCase& c = GetParam();
  auto refusal = checkBatch(c.project, planBatch(c.project));
  if (!c.caption) {
    EXPECT_FALSE(refusal) << refusal->text;
    return;
  }
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->caption, c.caption);
  EXPECT_NE(refusal->text.find(c.names), std::string::npos) << refusal->text;
}

BatchProject rows(std::vector<std::string> disks, std::vector<std::string> sizes, std::string n, std::string total,
                  std::vector<std::string> paths = {}) {
  if (paths.empty()) {
    for (std::size_t i = 0; i < disks.size(); ++i) paths.push_back("C:\\F" + std::to_string(i) + ".DAT");
  }
  std::vector<std::string> flags(disks.size(), "N");
  return BatchProject{disks, paths, sizes, flags, n, total};
}

BatchProject manyFiles(int count) {
  return rows(std::vector<std::string>(count, "1"), std::vector<std::string>(count, "1"), "1",
              std::to_string(count));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRefusal,
    ::testing::Values(
        RefusalCase{"full disk fits", rows({"1"}, {"2847"}, "1", "2847"), nullptr, ""},
        RefusalCase{"one block over", rows({"2"}, {"2848"}, "2", "2848"), "Disk Too Full", "Disk 2"},
        RefusalCase{"repack overbooks disk 2", rows({"1", "2", "2", "2", "2"}, {"2000", "1000", "1800", "40", "10"}, "2", "4850"),
                    "Disk Too Full", "Disk 2 is given 2850 blocks"},
        RefusalCase{"file larger than a disk", rows({"3"}, {"6000"}, "3", "6000"), "Disk Too Full", "Disk 3"},
        RefusalCase{"223 files fit", manyFiles(223), nullptr, ""},
        RefusalCase{"224 files", manyFiles(224), "Too Many Files", "Disk 1"},
        RefusalCase{"label bytes at the limit", rows({"1"}, {"1"}, "1", "41943"), nullptr, ""},
        RefusalCase{"label bytes over the limit", rows({"1"}, {"1"}, "1", "41944"), "Project Too Large", "21474816"},
        RefusalCase{"a hundred disks", rows({"1"}, {"1"}, "100", "1"), "Too Many Disks", "100"},
        RefusalCase{"space in a path", rows({"1"}, {"1"}, "1", "1", {"C:\\MY DIR\\A.EXE"}), "Unusable Path", "Row 1"},
        RefusalCase{"redirection", rows({"1", "1"}, {"1", "1"}, "1", "2", {"C:\\A.EXE", "C:\\B>C.EXE"}), "Unusable Path",
                    "Row 2 (C:\\B>C.EXE)"},
        RefusalCase{"no name part", rows({"1"}, {"1"}, "1", "1", {"C:\\DIST\\"}), "Unusable Path", "Row 1"},
        RefusalCase{"unsafe row on no disk is not copied", rows({"1", ""}, {"1", "1"}, "1", "1", {"C:\\A.EXE", "C:\\A|B"}),
                    nullptr, ""}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(BatchSafePath, AcceptsDosPathsAndRefusesWhatChangesACommand) {
  for (const char* ok : {"C:\\DIST\\viewer.exe", "viewer.exe", "A:\\X~1\\$$$.{}", "C:\\A&B\\(1)!#@^_'-`.TXT",
                         "C:\\DIST\\\xe9t\xe9.txt"}) {
    EXPECT_TRUE(isBatchSafePath(ok)) << ok;
  }
  for (const char* bad : {"C:\\A B.EXE", "C:\\A<B", "C:\\A>B", "C:\\A|B", "C:\\A;B", "C:\\A,B", "C:\\A=B", "C:\\A+B",
                          "C:\\A\"B", "C:\\A*B", "C:\\A?B", "C:\\A[B]", "C:\\A/B", "C:\\%PATH%", "C:\\A\tB",
                          "C:\\A\x01" "B", "C:\\A:B", "", "C:", "C:\\"}) {
    EXPECT_FALSE(isBatchSafePath(bad)) << bad;
  }
}

}  // namespace
}  // namespace diskpack

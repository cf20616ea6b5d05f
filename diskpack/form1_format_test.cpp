// The floppy format in the builder's window: the project list's "Floppy
// format" menu, the format Load takes from a project's index and Save
// writes, and MkBatch's refusal of an installer that no disk 1 of the
// format holds.

#include <gtest/gtest.h>

#include "diskpack/floppy_format.h"
#include "diskpack/form1.h"
#include "diskpack/form1_test_support.h"
#include "platform/ui/ui_test_support.h"

namespace diskpack::testing {
namespace {

using Strings = std::vector<std::string>;

// The data blocks of a disk of each format, in the table's order.
constexpr std::int32_t kCapacities[] = {708, 2371, 1426, 2847, 5726};

class FormatTest : public Form1Test {
 protected:
  // Three files of 600 blocks: one disk each at 360K, two to a 720K disk,
  // all three on one disk of the larger formats.
  TForm1& startThreeFiles() {
    TForm1& f = start();
    addFiles({600, 600, 600});
    return f;
  }
  // Opens the project list's menu over a row and chooses a format's entry.
  void chooseFormat(int index) {
    ui::TPopupMenu* menu = ui::testing::rightClick(form->FileNameBox, 5, rowY(form->FileNameBox, 0));
    ASSERT_EQ(menu, &form->ListMenu);
    const char* entry = kFloppyFormats[static_cast<std::size_t>(index)].text;
    ASSERT_TRUE(ui::testing::chooseEntry(*menu, {"Floppy format", entry}));
  }
  // The entries of the menu's "Floppy format" checked when it opens.
  std::vector<int> checkedFormats() {
    ui::TPopupMenu* menu = ui::testing::rightClick(form->FileNameBox, 5, rowY(form->FileNameBox, 0));
    std::vector<int> checked;
    for (int k = 0; k < form->FormatItem.Count(); ++k)
      if (form->FormatItem.Items(k)->Checked()) checked.push_back(k);
    if (menu) menu->userDismiss();
    return checked;
  }
  // The packing shown is one for disks of `capacity` blocks.
  void expectPackedFor(std::int32_t capacity) {
    EXPECT_EQ(form->diskCapacity(), capacity);
    ASSERT_GT(form->UsedBox.Items().Count(), 0);
    for (int k = 0; k < form->UsedBox.Items().Count(); ++k)
      EXPECT_EQ(std::stoi(form->UsedBox.Items()[k]) + std::stoi(form->FreeBox.Items()[k]), capacity)
          << "disk " << k + 1;
    const int disks = capacity < 1200 ? 3 : capacity < 1800 ? 2 : 1;
    EXPECT_EQ(form->NoDiskBox.Text(), std::to_string(disks));
  }
  std::string savedIndex(const std::string& dosPath) {
    const std::string text = readFile(dosPath);
    return text.substr(text.rfind('\n') + 1);
  }
};

TEST_F(FormatTest, TheMenuOffersTheTableAndChecksTheFormatPacked) {
  TForm1& f = startThreeFiles();
  ui::TPopupMenu* menu = ui::testing::rightClick(f.DiskNoBox, 5, rowY(f.DiskNoBox, 1));
  ASSERT_EQ(menu, &f.ListMenu);
  EXPECT_EQ(ui::testing::shownMenu(*menu),
            (Strings{"Arrange for fewest disks", "-", "Floppy format >", "  5.25\" -  360K", "  5.25\" -  1.2M",
                     "  3.5\"  -  720K", "  [x] 3.5\"  - 1.44M", "  3.5\"  - 2.88M"}));
  menu->userDismiss();
  expectPackedFor(2847);
}

// Choosing an entry packs the list for that format at once and marks it;
// the hidden format box and every other control keep what they show, and
// Save writes the entry's index.
TEST_F(FormatTest, ChoosingAFormatRepacksForItAndSaveWritesItsIndex) {
  TForm1& f = startThreeFiles();
  f.TitleBox.userSetText("T");
  clickRow(f.FileNameBox, 1);
  for (int index : {0, 2, 4, 1, 3}) {
    SCOPED_TRACE(kFloppyFormats[static_cast<std::size_t>(index)].text);
    chooseFormat(index);
    expectPackedFor(kCapacities[index]);
    EXPECT_EQ(checkedFormats(), std::vector<int>{index});
    EXPECT_EQ(f.FlopFmtComb.Text(), "3.5\"  - 1.44M");
    EXPECT_EQ(f.FlopFmtComb.ItemIndex(), -1);
    EXPECT_EQ(f.TitleBox.Text(), "T");
    EXPECT_EQ(selections(), (std::vector<int>{1, 1, 1, 1}));
    save("C:\\DIST\\P");
    EXPECT_EQ(readFile("C:\\DIST\\P.DPK"), "T\r\n3.5\"  - 1.44M\r\n" + std::to_string(index));
  }
  EXPECT_TRUE(boxes().empty());
}

// Load packs for the format of an index of 0..4 that the file holds; any
// other index, and a file that ends before its index, leave 1.44M. The box
// shows what the index selects, as it always did.
struct IndexCase {
  const char* what;
  const char* third;  // what follows line 2 in the project file
  int boxEntry;       // the box's selected entry after Load
  int packedFor;      // the table entry packed for
  const char* saved;  // the index Save then writes
};

class LoadIndexTest : public FormatTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(LoadIndexTest, LoadPacksForTheIndexAndSaveWritesIt) {
  const IndexCase& c = GetParam();
  TForm1& f = startThreeFiles();
  chooseFormat(4);  // a choice before the Load does not outlive it
  writeFile("C:\\DIST\\P.DPK", std::string("Title\r\nline 2") + c.third);
  writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\F0.DAT\r\nC:\\DIST\\F1.DAT\r\nC:\\DIST\\F2.DAT\r\n");
  writeFile("C:\\DIST\\P.BL2", "");
  load("C:\\DIST\\P.DPK");
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), c.boxEntry);
  if (c.boxEntry >= 0) {
    EXPECT_EQ(f.FlopFmtComb.Text(), kFloppyFormats[static_cast<std::size_t>(c.boxEntry)].text);
  }
  expectPackedFor(kCapacities[c.packedFor]);
  EXPECT_EQ(checkedFormats(), std::vector<int>{c.packedFor});
  save("C:\\DIST\\Q");
  EXPECT_EQ(savedIndex("C:\\DIST\\Q.DPK"), c.saved);
  EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Indexes, LoadIndexTest,
                         ::testing::Values(IndexCase{"index0", "\r\n0", 0, 0, "0"},
                                           IndexCase{"index1", "\r\n1", 1, 1, "1"},
                                           IndexCase{"index2", "\r\n2", 2, 2, "2"},
                                           IndexCase{"index3", "\r\n3", 3, 3, "3"},
                                           IndexCase{"index4", "\r\n4", 4, 4, "4"},
                                           IndexCase{"none", "\r\n-1", -1, 3, "-1"},
                                           IndexCase{"outside", "\r\n7", -1, 3, "-1"},
                                           IndexCase{"two_lines", "\r\n", 0, 3, "-1"},
                                           IndexCase{"ctrl_z_before_the_index", "\r\n\x1a" "4", 0, 3, "-1"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A project file of two lines reads as index 0, which shows the first
// entry, but chose no format: saved and loaded again, it still packs for
// 1.44M.
TEST_F(FormatTest, ATwoLineProjectSavedAndLoadedAgainStillPacksFor144M) {
  TForm1& f = startThreeFiles();
  writeFile("C:\\DIST\\P.DPK", "Title\r\n5.25\" -  360K\r\n");
  writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\F0.DAT\r\nC:\\DIST\\F1.DAT\r\nC:\\DIST\\F2.DAT\r\n");
  writeFile("C:\\DIST\\P.BL2", "");
  load("C:\\DIST\\P.DPK");
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), 0);
  expectPackedFor(2847);
  save("C:\\DIST\\AGAIN");
  EXPECT_EQ(readFile("C:\\DIST\\AGAIN.DPK"), "Title\r\n5.25\" -  360K\r\n-1");
  chooseFormat(0);
  expectPackedFor(708);
  load("C:\\DIST\\AGAIN.DPK");
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), -1);
  expectPackedFor(2847);
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "1"}));
}

// The installer runs from disk 1: one larger than a whole disk of the
// format is refused by MkBatch, naming the format, where a larger format
// takes it.
TEST_F(FormatTest, MkBatchRefusesAnInstallerNoDisk1OfTheFormatHolds) {
  TForm1& f = start();
  makeFile("C:\\DIST\\INSTALL.EXE", 709);  // 363007 bytes; a 360K disk holds 362496
  makeFile("C:\\DIST\\README.TXT", 10);
  openDir("C:\\DIST");
  for (auto name : {"install.exe", "readme.txt"}) pick(name);
  save("C:\\DIST\\P");
  clock.advance(1000);
  chooseFormat(0);
  expectBox();
  f.MakeBtn.userClick();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes().back().caption, "Installer Too Large");
  EXPECT_EQ(boxes().back().text,
            "Row 1 (C:\\DIST\\install.exe) is the installer, 363007 bytes, and it runs from disk 1; a 360K floppy "
            "holds 362496 bytes, so no disk 1 of the set can hold it. Choose a larger floppy format.");
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));
  chooseFormat(2);
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(exists("C:\\DIST\\P.BAT"));
}

}  // namespace
}  // namespace diskpack::testing

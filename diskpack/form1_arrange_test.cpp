// "Arrange for fewest disks" in the builder's window: the order it gives the
// project list, what it keeps, and that the window, a re-pack, Save and Load
// all show that one packing.

#include <gtest/gtest.h>

#include "diskpack/form1.h"
#include "diskpack/form1_test_support.h"
#include "platform/ui/ui_test_support.h"

namespace diskpack::testing {
namespace {

using Strings = std::vector<std::string>;

class ArrangeTest : public Form1Test {
 protected:
  // a, b, c, d of 2000, 1950, 800 and 790 blocks, then the installer of
  // 100: in this order three disks, the installer on the last; the only
  // two-disk grouping is {b, d, installer} and {a, c}. b is installable.
  TForm1& startFiveRows() {
    TForm1& f = start();
    makeFile("C:\\DIST\\A.DAT", 2000);
    makeFile("C:\\DIST\\B.DAT", 1950);
    makeFile("C:\\DIST\\C.DAT", 800);
    makeFile("C:\\DIST\\D.DAT", 790);
    makeFile("C:\\DIST\\INSTALL.EXE", 100);
    openDir("C:\\DIST");
    for (auto name : {"a.dat", "b.dat", "c.dat", "d.dat", "install.exe"}) pick(name);
    clickRow(f.FileNameBox, 1);
    f.InstBtn.userClick();
    return f;
  }
  void arrange() { form->ArrangeItemClick(&form->FileNameBox); }
  std::vector<int> selected() const { return selections(); }
};

TEST_F(ArrangeTest, PutsTheInstallerFirstAndTheRowsOfEachDiskTogether) {
  TForm1& f = startFiveRows();
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "2", "2", "3", "3"}));
  clickRow(f.FileNameBox, 0);  // a.dat
  arrange();
  EXPECT_EQ(col(f.FileNameBox), (Strings{"C:\\DIST\\install.exe", "C:\\DIST\\b.dat", "C:\\DIST\\d.dat",
                                         "C:\\DIST\\a.dat", "C:\\DIST\\c.dat"}));
  EXPECT_EQ(col(f.InstYNBox), (Strings{"N", "Y", "N", "N", "N"}));
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"100", "1950", "790", "2000", "800"}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "1", "2", "2"}));
  EXPECT_EQ(col(f.UsedBox), (Strings{"2840", "2800"}));
  EXPECT_EQ(col(f.FreeBox), (Strings{"7", "47"}));
  EXPECT_EQ(f.NoDiskBox.Text(), "2");
  EXPECT_EQ(f.TotFileBox.Text(), "5640");
  EXPECT_EQ(f.NoFileBox.Text(), "5");
  EXPECT_EQ(selected(), (std::vector<int>{3, 3, 3, 3}));  // a.dat, where it went
  EXPECT_TRUE(boxes().empty());
}

// The entry is in the project list's context menu: a right click on any of
// the four columns, or the menu key, opens it; opening it changes no
// selection and does not re-pack (a file that grew keeps its old size cell).
TEST_F(ArrangeTest, TheListsContextMenuArrangesWithoutARepackBeforeTheChoice) {
  TForm1& f = startFiveRows();
  clickRow(f.FileNameBox, 2);
  makeFile("C:\\DIST\\C.DAT", 801);
  for (ui::TListBox* list : {&f.DiskNoBox, &f.FileNameBox, &f.FileSizeBox, &f.InstYNBox}) {
    SCOPED_TRACE(list->Name());
    ui::TPopupMenu* menu = ui::testing::rightClick(*list, 5, rowY(*list, 4));
    ASSERT_EQ(menu, &f.ListMenu);
    EXPECT_EQ(ui::testing::shownMenu(*menu),
              (Strings{"Arrange for fewest disks", "-", "Floppy format >", "  5.25\" -  360K", "  5.25\" -  1.2M",
                       "  3.5\"  -  720K", "  [x] 3.5\"  - 1.44M", "  3.5\"  - 2.88M"}));
    menu->userDismiss();
    EXPECT_EQ(selected(), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(col(f.FileSizeBox)[2], "800");
  }
  ui::TPopupMenu* menu = ui::testing::pressMenuKey(f.FileNameBox);
  ASSERT_EQ(menu, &f.ListMenu);
  ASSERT_TRUE(ui::testing::chooseEntry(*menu, {"Arrange for fewest disks"}));
  EXPECT_EQ(col(f.FileNameBox), (Strings{"C:\\DIST\\install.exe", "C:\\DIST\\b.dat", "C:\\DIST\\d.dat",
                                         "C:\\DIST\\a.dat", "C:\\DIST\\c.dat"}));
  EXPECT_EQ(col(f.FileSizeBox).back(), "801");  // measured by the arrangement
  EXPECT_EQ(selected(), (std::vector<int>{4, 4, 4, 4}));
  EXPECT_EQ(f.NoDiskBox.Text(), "2");
}

// Arranging the arranged list again, re-packing it, and saving and loading
// it give every row the same disk; a Load of the project saved before
// brings the user's order back.
TEST_F(ArrangeTest, IsIdempotentAndTheSavedOrderIsWhatLoadShows) {
  TForm1& f = startFiveRows();
  save("C:\\DIST\\MINE");
  const Strings mine = col(f.FileNameBox);
  arrange();
  const Strings paths = col(f.FileNameBox), disks = col(f.DiskNoBox);
  arrange();
  EXPECT_EQ(col(f.FileNameBox), paths);
  EXPECT_EQ(col(f.DiskNoBox), disks);
  clickRow(f.FileNameBox, 2);
  EXPECT_EQ(col(f.DiskNoBox), disks);
  save("C:\\DIST\\ARRANGED");
  load("C:\\DIST\\MINE.DPK");
  EXPECT_EQ(col(f.FileNameBox), mine);
  load("C:\\DIST\\ARRANGED.DPK");
  EXPECT_EQ(col(f.FileNameBox), paths);
  EXPECT_EQ(col(f.DiskNoBox), disks);
  EXPECT_EQ(f.NoDiskBox.Text(), "2");
}

// A list whose own order has the installer on disk 1 and needs no more
// disks stays as it is, though another order would do as well.
TEST_F(ArrangeTest, LeavesAListThatNeedsNoMoreDisksAsItIs) {
  TForm1& f = start();
  makeFile("C:\\DIST\\INSTALL.EXE", 100);
  makeFile("C:\\DIST\\X.DAT", 10);
  makeFile("C:\\DIST\\Y.DAT", 2000);
  openDir("C:\\DIST");
  for (auto name : {"install.exe", "x.dat", "y.dat"}) pick(name);
  const Strings before = col(f.FileNameBox);
  arrange();
  EXPECT_EQ(col(f.FileNameBox), before);
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "1"}));
}

// A row whose file is gone goes behind the measured ones, keeps its cells,
// and is warned about as a re-pack warns.
TEST_F(ArrangeTest, RowsThatCannotBeMeasuredGoLastAndAreWarnedAbout) {
  TForm1& f = startFiveRows();
  std::filesystem::remove(host("C:\\DIST\\C.DAT"));
  expectBox();
  arrange();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Some files included in the Diskpack are no longer valid.");
  EXPECT_EQ(col(f.FileNameBox).front(), "C:\\DIST\\install.exe");
  EXPECT_EQ(col(f.FileNameBox).back(), "C:\\DIST\\c.dat");
  EXPECT_EQ(col(f.FileSizeBox).back(), "800");  // its old cells
  expectEqualColumns();
  EXPECT_EQ(f.TotFileBox.Text(), "4840");
}

}  // namespace
}  // namespace diskpack::testing

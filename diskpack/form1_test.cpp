/*
 * Drives the builder's window through its own controls and checks what the user and the disk then
 * hold: the columns, totals, message boxes, project files and copy batch. The tests put files on a
 * DOS machine backed by host directories, act by picks, clicks, scripted dialogs and a clock
 * advanced by hand, and read the controls or written files back. A file changed behind the window
 * is noticed at the next re-pack, Load or MkBatch, so the order of change and click matters.
 * MkBatch needs a project name and then a timer tick, hence the clock.advance between a save or
 * load and its click.
 */
#include "diskpack/form1.h"

#include <gtest/gtest.h>

#include "diskpack/form1_test_support.h"
#include "platform/ui/ui_test_support.h"

namespace diskpack::testing {
namespace {

using Kind = ui::ScriptedDialogs::Kind;
using Strings = std::vector<std::string>;

// --- the window at start ---

TEST_F(Form1Test, StartsWithEveryControlAtItsPlace) {
  TForm1& f = start();
  EXPECT_EQ(f.Caption(), "Diskpack");
  EXPECT_EQ(f.Width(), 721);
  EXPECT_EQ(f.Height(), 452);
  EXPECT_EQ(f.Position(), ui::poScreenCenter);
  struct Place {
    const char* name;
    int left, top, width, height;
  };
  // The list columns overlap on purpose of the figures: each reaches 17 pixels under the next
  // (DiskNoBox ends at 8 + 49 = 57, FileNameBox begins at 40), and MyScroll covers the last 17 of
  // InstYNBox (both end at 545). Later controls lie on top, so a change to one width or to the
  // creation order in the header changes what is covered.
  for (Place p : {Place{"TitleBox", 8, 24, 697, 25}, Place{"DiskNoBox", 8, 72, 49, 98},
                  Place{"FileNameBox", 40, 72, 369, 98}, Place{"FileSizeBox", 392, 72, 129, 98},
                  Place{"InstYNBox", 504, 72, 41, 98}, Place{"MyScroll", 528, 72, 17, 98},
                  Place{"UsedBox", 576, 72, 65, 98}, Place{"FreeBox", 640, 72, 65, 98},
                  Place{"FileListBox1", 16, 216, 177, 145}, Place{"DriveComboBox1", 208, 376, 177, 22},
                  Place{"NoDiskBox", 464, 272, 121, 24}, Place{"MakeBtn", 640, 320, 65, 25},
                  Place{"RunBatBtn", 528, 384, 65, 25}}) {
    // The lookup goes by the name string each control was constructed with, not by the C++ member,
    // and a missing or non-visual component gives null here, which the next line catches before it
    // is dereferenced.
    auto* c = dynamic_cast<ui::TControl*>(f.FindComponent(p.name));
    ASSERT_NE(c, nullptr) << p.name;
    EXPECT_EQ((std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}),
              (std::vector<int>{p.left, p.top, p.width, p.height}))
        << p.name;
  }
  EXPECT_EQ(f.Label8.Caption(), "Diskpack Title:");
  EXPECT_EQ(f.MakeBtn.Caption(), "MkBatch");
  EXPECT_FALSE(f.MakeBtn.Enabled());
  EXPECT_FALSE(f.MyScroll.Visible());
  EXPECT_FALSE(f.Label7.Visible());
  EXPECT_FALSE(f.FlopFmtComb.Visible());
  EXPECT_TRUE(f.Label1.Transparent());
  EXPECT_TRUE(f.NoFileBox.ReadOnly() && f.TotFileBox.ReadOnly() && f.NoDiskBox.ReadOnly());
  EXPECT_EQ(f.TitleBox.MaxLength(), 200);
  EXPECT_EQ(f.DiskNoBox.VisibleRows(), 6);
  // The box shows the 1.44M text although no entry is selected. The -1 means that no format was
  // chosen, and the capacity of 2847 blocks is then the default.
  EXPECT_EQ(f.FlopFmtComb.Text(), "3.5\"  - 1.44M");
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), -1);
  EXPECT_EQ(f.diskCapacity(), 2847);
  EXPECT_EQ(f.FilterComboBox1.Items().items(), (Strings{"All files (*.*)", "Executables (*.Bat;*.Com;*.Exe)"}));
  EXPECT_EQ(f.FileListBox1.FileEdit(), &f.Edit1);
  EXPECT_EQ(f.Edit1.Text(), "*.*");
  // Before the first file is added the totals are empty text, not "0". MkBatch reads them back as
  // numbers, so this start state is what its conversion error further down depends on.
  EXPECT_TRUE(f.NoFileBox.Text().empty() && f.TotFileBox.Text().empty() && f.NoDiskBox.Text().empty());
}

TEST_F(Form1Test, TheFilterChoiceAndTheDriveReachTheFileList) {
  makeFile("C:\\DIST\\A.EXE", 1);
  makeFile("C:\\DIST\\B.TXT", 1);
  TForm1& f = start();
  openDir("C:\\DIST");
  EXPECT_EQ(col(f.FileListBox1), (Strings{"a.exe", "b.txt"}));
  f.FilterComboBox1.userSelect(1);
  EXPECT_EQ(col(f.FileListBox1), (Strings{"a.exe"}));
  std::filesystem::create_directories(temp / "d" / "SUB");
  // The drive is mounted after the window was built, so the drive box has to be refreshed before
  // it can offer D as its entry 1. D gets SUB as its current directory first, because choosing a
  // drive leads to that drive's current directory and not to its root.
  machine.mount('D', std::make_shared<dos::HostDrive>(temp / "d", ""));
  machine.chDir("D:\\SUB");
  machine.setCurrentDrive('C');
  f.DriveComboBox1.refresh();
  f.DriveComboBox1.userSelect(1);
  EXPECT_EQ(f.DirectoryListBox1.Directory(), "D:\\SUB");
  EXPECT_EQ(f.FileListBox1.Directory(), "D:\\SUB");
}

// --- packing: the figures of the allocation ---

struct PackCase {
  const char* what;
  // Sizes in blocks of 512 bytes, in the order the files are added. A size in the window is bytes
  // / 512 + 1 in whole numbers, so a file of exactly n * 512 bytes shows as n + 1 blocks.
  std::vector<std::int64_t> blocks;
  // disks has one entry per row of the project list; used and free have one per disk, and their
  // sum on each disk is the capacity, 2847.
  Strings disks, used, free;
  // Text, because it is compared with what NoDiskBox shows.
  const char* diskCount;
};

// Each case is packed twice by different routes: row by row as the files are added, then all at
// once by a re-pack.
class Packing : public Form1Test, public ::testing::WithParamInterface<PackCase> {};

TEST_P(Packing, AddingAndRepackingGiveTheseFigures) {
  const PackCase& c = GetParam();
  TForm1& f = start();
  addFiles(c.blocks);
  std::int64_t total = 0;
  for (auto b : c.blocks) total += b;
  // The same expectations serve both routes, so a difference between the step done for one added
  // row and the rebuild of the whole list shows up under the name given in when.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(col(f.DiskNoBox), c.disks);
    EXPECT_EQ(col(f.UsedBox), c.used);
    EXPECT_EQ(col(f.FreeBox), c.free);
    EXPECT_EQ(f.NoDiskBox.Text(), c.diskCount);
    EXPECT_EQ(f.TotFileBox.Text(), std::to_string(total));
    EXPECT_EQ(f.NoFileBox.Text(), std::to_string(c.blocks.size()));
    Strings sizes;
    for (auto b : c.blocks) sizes.push_back(std::to_string(b));
    EXPECT_EQ(col(f.FileSizeBox), sizes);
  };
  check("after adding");
  clickRow(f.FileNameBox, 0);  // a release re-packs
  check("after a re-pack");
}

// Rows are packed strictly in list order, without going back to an earlier disk. With 2000, 1000,
// 1800, 40, 10 the second row would make 3000, over 2847, so it begins disk 2; 1800 and 40 bring
// that to 2840, and 10 would make 2850, so it begins disk 3, although disk 1 still has 847 blocks
// free. A file larger than a disk gets a disk to itself with a negative free figure (2847 - 6000 =
// -3153), and when it is the first row no empty disk is left before it.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Packing,
    ::testing::Values(
        PackCase{"three_of_1000", {1000, 1000, 1000}, {"1", "1", "2"}, {"2000", "1000"}, {"847", "1847"}, "2"},
        PackCase{"one_full_disk", {2847}, {"1"}, {"2847"}, {"0"}, "1"},
        PackCase{"one_block_over", {2848}, {"1"}, {"2848"}, {"-1"}, "1"},
        PackCase{"a_row_that_would_run_over_begins_a_disk", {2000, 1000, 1800, 40, 10}, {"1", "2", "2", "2", "3"},
                 {"2000", "2840", "10"}, {"847", "7", "2837"}, "3"},
        PackCase{"larger_than_a_disk", {6000, 10}, {"1", "2"}, {"6000", "10"}, {"-3153", "2837"}, "2"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Form1Test, ARunningTotalIsShownAfterEveryAddition) {
  TForm1& f = start();
  makeFile("C:\\DIST\\A.DAT", 1000);
  makeFile("C:\\DIST\\B.DAT", 1000);
  openDir("C:\\DIST");
  pick("a.dat");
  EXPECT_EQ(f.TotFileBox.Text(), "1000");
  EXPECT_EQ(f.NoFileBox.Text(), "1");
  // A newly added row becomes the selected one in all four columns, so Delete and Install would
  // act on it next.
  EXPECT_EQ(selections(), (std::vector<int>{0, 0, 0, 0}));
  pick("b.dat");
  EXPECT_EQ(f.TotFileBox.Text(), "2000");
  EXPECT_EQ(f.InstYNBox.Items()[1], "N");
  EXPECT_EQ(selections(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(f.lastFileBlocks(), 1000);
}

TEST_F(Form1Test, AMissingFileIsLeftOutOfTheRepackAndWarnedAbout) {
  TForm1& f = start();
  addFiles({1000, 2000, 1500});
  std::filesystem::remove(host("C:\\DIST\\F1.DAT"));
  expectBox();
  // The click's release re-packs. Before it the rows lay on disks 1, 2 and 3, since 1000 + 2000
  // and 2000 + 1500 both pass 2847. Without the middle file the other two make 2500 and share disk
  // 1, while the missing row goes on showing disk 2, a disk that has no Used row any more.
  clickRow(f.FileNameBox, 0);
  EXPECT_EQ(boxes().back().text, "Some files included in the Diskpack are no longer valid.");
  EXPECT_EQ(boxes().back().caption, "Invalid Files");
  EXPECT_EQ(boxes().back().icon, ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(dialogs.beeps().back(), ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(f.TotFileBox.Text(), "2500");
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"1000", "2000", "1500"}));  // the missing row keeps its cells
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "2", "1"}));
  EXPECT_EQ(col(f.UsedBox), (Strings{"2500"}));
}

// Sizes of 2 GiB and more do not fit the builder's signed 32-bit sizes (at
// 4 GiB a DOS size wraps as well): such a file is refused when picked, and
// a loaded row of one is unmeasured and named in the warning.
TEST_F(Form1Test, AFileOfTwoGibibytesOrMoreIsNotCounted) {
  TForm1& f = start();
  addFiles({10});
  // The first size is one more than the largest signed 32-bit number. The second, cut to 32 bits,
  // would be 1024 and pass for a file of 3 blocks, so the check has to be made on the full size.
  for (std::uint64_t bytes : {2147483648ull, 4294967296ull + 1024}) {
    SCOPED_TRACE(bytes);
    makeFile("C:\\DIST\\BIG.DAT", 1);
    std::filesystem::resize_file(host("C:\\DIST\\BIG.DAT"), bytes);
    openDir("C:\\DIST");
    expectBox();
    pick("big.dat");
    EXPECT_EQ(boxes().back().caption, "File Too Large");
    EXPECT_EQ(boxes().back().text, "C:\\DIST\\big.dat is " + std::to_string(bytes) +
                                       " bytes. The builder counts files of up to 2147483647 bytes, and a floppy "
                                       "holds far less. It is not added.");
    EXPECT_EQ(col(f.FileNameBox), Strings{"C:\\DIST\\f0.dat"});
    expectEqualColumns();
  }
  writeFile("C:\\DIST\\P.DPK", "T\r\nx\r\n-1");
  writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\F0.DAT\r\nC:\\DIST\\BIG.DAT\r\n");
  writeFile("C:\\DIST\\P.BL2", "");
  load("C:\\DIST\\P.DPK", 1);
  EXPECT_EQ(boxes().back().text, "Some files included in the Diskpack are no longer valid.\nC:\\DIST\\BIG.DAT is "
                                 "4294968320 bytes. The builder counts files of up to 2147483647 bytes, and a "
                                 "floppy holds far less.");
  // The window held one row before this Load, so row 2 had no old cells to keep and gets blank
  // ones, which keeps the four columns equally long. The total counts the measured row alone.
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"10", ""}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", ""}));
  EXPECT_EQ(f.TotFileBox.Text(), "10");
}

TEST_F(Form1Test, AFileThatOpensButCannotBeSizedCountsAsUnmeasuredAndShowsItsError) {
  // A drive whose files cannot be looked at or sized (a medium failing
  // under the reader), though they open.
  struct FailingSize : dos::HostDrive {
    using HostDrive::HostDrive;
    // Fails for files and directories that exist, but lets the root and missing names through as
    // usual, so the file still counts as present rather than as not found.
    std::optional<dos::DirEntry> stat(const dos::DrivePath& path) override {
      if (!path.empty() && HostDrive::stat(path)) throw dos::EInOutError(dos::kNotReady);
      return HostDrive::stat(path);
    }
    std::unique_ptr<dos::DriveFile> open(const dos::DrivePath& path, dos::OpenAccess access) override {
      struct File : dos::DriveFile {
        std::unique_ptr<dos::DriveFile> inner;
        std::size_t read(void* b, std::size_t n) override { return inner->read(b, n); }
        std::size_t write(const void* b, std::size_t n) override { return inner->write(b, n); }
        // With stat failing as well, neither way of learning the size works; open and read still
        // do.
        std::uint32_t size() override { throw dos::EInOutError(dos::kNotReady); }
        std::uint32_t position() override { return 0; }
        void seek(std::uint32_t) override {}
        void close() override { inner->close(); }
      };
      auto f = std::make_unique<File>();
      f->inner = HostDrive::open(path, access);
      return f;
    }
  };
  std::filesystem::create_directories(temp / "e");
  std::ofstream(temp / "e" / "BAD.DAT") << "x";
  machine.mount('E', std::make_shared<FailingSize>(temp / "e", ""));
  writeFile("C:\\DIST\\P.DPK", "T\r\nF\r\n3");
  writeFile("C:\\DIST\\P.BL1", "E:\\BAD.DAT\r\n");
  writeFile("C:\\DIST\\P.BL2", "N\r\n");
  TForm1& f = start();
  load("C:\\DIST\\P.DPK", 2);  // the invalid-files warning, then the error
  EXPECT_EQ(boxes().back().text, "I/O error 21.");
  EXPECT_EQ(boxes().back().icon, ui::MB_ICONSTOP);
  expectEqualColumns();
  // The cell is blank but present: a row that could not be measured must still have its place in
  // each column, or the rows after it would no longer line up.
  EXPECT_EQ(col(f.DiskNoBox), (Strings{""}));
  EXPECT_EQ(f.TotFileBox.Text(), "0");
  // The error did not stop the load's last step.
  EXPECT_FALSE(f.MyScroll.Visible());
}

// --- adding a picked file ---

TEST_F(Form1Test, ANameAlreadyInTheListIsRefusedWhereverItLies) {
  TForm1& f = start();
  makeFile("C:\\DIST\\VIEWER.EXE", 10);
  makeFile("C:\\OTHER\\VIEWER.EXE", 20);
  openDir("C:\\DIST");
  pick("viewer.exe");
  openDir("C:\\OTHER");
  expectBox();
  pick("viewer.exe");
  EXPECT_EQ(boxes().back().text, "A file with that name is already selected");
  EXPECT_EQ(boxes().back().caption, "Same File");
  EXPECT_EQ(boxes().back().icon, ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(dialogs.beeps(), std::vector<unsigned>{ui::MB_ICONEXCLAMATION});
  EXPECT_EQ(col(f.FileNameBox), Strings{"C:\\DIST\\viewer.exe"});
  EXPECT_EQ(f.TotFileBox.Text(), "10");
}

// Only a whole name part counts: a row whose name merely ends like the
// picked file's is another file.
TEST_F(Form1Test, ANameThatOnlyEndsLikeARowsNameIsAdded) {
  TForm1& f = start();
  makeFile("C:\\DIST\\XVIEWER.EXE", 10);
  makeFile("C:\\OTHER\\VIEWER.EXE", 20);
  openDir("C:\\DIST");
  pick("xviewer.exe");
  openDir("C:\\OTHER");
  pick("viewer.exe");
  EXPECT_EQ(col(f.FileNameBox), (Strings{"C:\\DIST\\xviewer.exe", "C:\\OTHER\\viewer.exe"}));
  EXPECT_EQ(f.TotFileBox.Text(), "30");
}

// The file list gives names in lower case, while a loaded project keeps its paths as written. Thus
// VIEWER.EXE from the list file and viewer.exe from the file list count as different names, and
// the second is added.
TEST_F(Form1Test, TheNameTestIsCaseSensitive) {
  writeFile("C:\\DIST\\P.DPK", "T\r\nF\r\n-1");
  writeFile("C:\\DIST\\P.BL1", "C:\\OTHER\\VIEWER.EXE\r\n");
  writeFile("C:\\DIST\\P.BL2", "N\r\n");
  makeFile("C:\\OTHER\\VIEWER.EXE", 5);
  makeFile("C:\\DIST\\VIEWER.EXE", 5);
  TForm1& f = start();
  load("C:\\DIST\\P.DPK");
  openDir("C:\\DIST");
  pick("viewer.exe");
  EXPECT_EQ(col(f.FileNameBox), (Strings{"C:\\OTHER\\VIEWER.EXE", "C:\\DIST\\viewer.exe"}));
}

TEST_F(Form1Test, AFileInARootGetsOneBackslash) {
  TForm1& f = start();
  makeFile("C:\\NAME.EXE", 3);
  openDir("C:\\");
  pick("name.exe");
  EXPECT_EQ(col(f.FileNameBox), Strings{"C:\\name.exe"});
}

TEST_F(Form1Test, APathCutToFiftyThatNamesNoFileAddsNothing) {
  TForm1& f = start();
  // The directory is 47 characters long and the picked path 60. Cut to 50 it keeps the backslash
  // and "lo" of the file name, which names no file, so the error comes before a row or a total is
  // touched.
  std::string dir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
  makeFile(dir + "\\LONGNAME.TXT", 3);
  openDir(dir);
  dialogs.answerMessageBox(ui::IDOK);
  pick("longname.txt");
  EXPECT_EQ(f.pickedPath(), (dir + "\\longname.txt").substr(0, 50));
  EXPECT_EQ(boxes().back().text, "File not found.");
  EXPECT_EQ(boxes().back().caption, "Diskpack");
  EXPECT_EQ(boxes().back().icon, ui::MB_ICONSTOP);
  expectEqualColumns();
  EXPECT_EQ(f.FileNameBox.Items().Count(), 0);
  EXPECT_TRUE(f.NoFileBox.Text().empty());
}

// --- Delete and Install ---

TEST_F(Form1Test, DeleteRemovesTheSelectedRowAndSelectsItsPlace) {
  TForm1& f = start();
  addFiles({2000, 1000, 1800});
  // Rows of 2000, 1000 and 1800 lie on disks 1, 2 and 2. With row 1 gone, 2000 + 1800 is still
  // over 2847, so the last row stays on disk 2, and the selection lands on the row that moved up
  // into the gap.
  clickRow(f.FileNameBox, 1);
  f.DeletBtn.userClick();
  EXPECT_EQ(col(f.FileNameBox), (Strings{"C:\\DIST\\f0.dat", "C:\\DIST\\f2.dat"}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "2"}));  // re-packed
  EXPECT_EQ(f.TotFileBox.Text(), "3800");
  EXPECT_EQ(selections(), (std::vector<int>{1, 1, 1, 1}));
  f.DeletBtn.userClick();  // the last row: its predecessor is selected
  EXPECT_EQ(col(f.FileNameBox), Strings{"C:\\DIST\\f0.dat"});
  EXPECT_EQ(selections(), (std::vector<int>{0, 0, 0, 0}));
  f.DeletBtn.userClick();  // the only row: nothing is selected
  EXPECT_EQ(f.FileNameBox.Items().Count(), 0);
  EXPECT_EQ(selections(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(f.NoFileBox.Text(), "0");
  EXPECT_EQ(f.TotFileBox.Text(), "0");
  EXPECT_EQ(f.NoDiskBox.Text(), "1");  // a re-pack without a measured row leaves it
  EXPECT_TRUE(col(f.UsedBox).empty() && col(f.FreeBox).empty());
}

TEST_F(Form1Test, DeleteWithoutASelectedSizeRowDeletesNothingButRepacks) {
  writeFile("C:\\DIST\\P.DPK", "T\r\nF\r\n-1");
  writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\A.DAT\r\nC:\\DIST\\B.DAT\r\n");
  writeFile("C:\\DIST\\P.BL2", "N\r\nN\r\n");
  makeFile("C:\\DIST\\A.DAT", 10);
  makeFile("C:\\DIST\\B.DAT", 20);
  TForm1& f = start();
  load("C:\\DIST\\P.DPK");
  // A Load leaves no row selected. The file is removed only now, after the Load has measured it,
  // so that the re-pack makes itself known by its warning; without it a Delete that did nothing at
  // all would look the same.
  std::filesystem::remove(host("C:\\DIST\\B.DAT"));
  expectBox();  // the re-pack notices the missing file
  f.DeletBtn.userClick();
  EXPECT_EQ(f.FileNameBox.Items().Count(), 2);
  EXPECT_EQ(boxes().back().caption, "Invalid Files");
  EXPECT_EQ(f.TotFileBox.Text(), "10");
}

TEST_F(Form1Test, InstallSwitchesTheSelectedFlag) {
  writeFile("C:\\DIST\\P.DPK", "T\r\nF\r\n-1");
  writeFile("C:\\DIST\\P.BL1", "C:\\A\r\nC:\\B\r\n");
  // The X stands for a flag that is neither Y nor N. Install turns N into Y and whatever else is
  // there into N, as the last step of the test shows.
  writeFile("C:\\DIST\\P.BL2", "N\r\nX\r\n");
  TForm1& f = start();
  load("C:\\DIST\\P.DPK", 1);  // the two files are missing
  f.InstBtn.userClick();  // no selected row: nothing changes
  EXPECT_EQ(col(f.InstYNBox), (Strings{"N", "X"}));
  clickRow(f.InstYNBox, 0);  // no warning: the selected disk cell is empty
  f.InstBtn.userClick();
  EXPECT_EQ(col(f.InstYNBox), (Strings{"Y", "X"}));
  EXPECT_EQ(f.InstYNBox.ItemIndex(), 0);
  f.InstBtn.userClick();
  EXPECT_EQ(col(f.InstYNBox), (Strings{"N", "X"}));
  clickRow(f.InstYNBox, 1);
  f.InstBtn.userClick();
  EXPECT_EQ(col(f.InstYNBox), (Strings{"N", "N"}));
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"", ""}));
}

// --- the housekeeping tick and the settings ---

TEST_F(Form1Test, MkBatchIsEnabledByTheTickOnceAProjectHasAName) {
  TForm1& f = start();
  // The first tick comes 1000 ms after the start, and later ones 100 ms apart. The tick at 1000
  // finds no project name and leaves the button off; the name is set by the save, but the button
  // follows only at the tick at 1100, not at the save itself.
  clock.advance(999);
  EXPECT_FALSE(f.MakeBtn.Enabled());
  clock.advance(1);
  EXPECT_FALSE(f.MakeBtn.Enabled());
  save("C:\\DIST\\PROJ");
  clock.advance(99);
  EXPECT_FALSE(f.MakeBtn.Enabled());
  clock.advance(1);
  EXPECT_TRUE(f.MakeBtn.Enabled());
  EXPECT_EQ(f.Timer1.Interval(), 100u);
}

TEST_F(Form1Test, TheTickScrollsUsedToFree) {
  TForm1& f = start();
  // Each file is one block over a disk and so takes a disk alone, giving seven rows where six are
  // visible. That is the least that lets the top row be 1.
  addFiles({2848, 2848, 2848, 2848, 2848, 2848, 2848});  // seven per-disk rows
  ASSERT_EQ(f.FreeBox.Items().Count(), 7);
  f.FreeBox.setTopIndex(1);
  clock.advance(1000);
  EXPECT_EQ(f.UsedBox.TopIndex(), 1);
  // The scroll position is copied one way only, from Free to Used, so moving Used by itself is
  // undone at the next tick. The selection is different: it is copied both ways and at once,
  // without the clock moving.
  f.UsedBox.setTopIndex(0);
  clock.advance(100);
  EXPECT_EQ(f.UsedBox.TopIndex(), 1);
  f.UsedBox.userSelect(3);
  EXPECT_EQ(f.FreeBox.ItemIndex(), 3);
  f.FreeBox.userSelect(5);
  EXPECT_EQ(f.UsedBox.ItemIndex(), 5);
}

TEST_F(Form1Test, SettingsAreReadCutAndWrittenBackAtExit) {
  // 100 characters in all, of which the window keeps the first 79. Exit writes that cut value back
  // and adds the key the file did not have, with an empty value.
  std::string longDir = "C:\\" + std::string(97, 'X');
  writeFile("C:\\WINDOWS\\DISKPACK.INI", "[Directories]\r\nBatch File Directory=" + longDir + "\r\n");
  TForm1& f = start();
  EXPECT_EQ(f.batchFileDirectory(), longDir.substr(0, 79));
  EXPECT_EQ(f.loadSaveDirectory(), "");
  f.ExitBtn.userClick();
  EXPECT_TRUE(app.Terminated());
  std::string ini = readFile("C:\\WINDOWS\\DISKPACK.INI");
  EXPECT_NE(ini.find("Batch File Directory=" + longDir.substr(0, 79) + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Load Save Directory=\r\n"), std::string::npos) << ini;
}

TEST_F(Form1Test, ASettingsFileThatCannotBeWrittenKeepsTheWindowOpen) {
  writeFile("C:\\WINDOWS\\DISKPACK.INI", "[Directories]\r\n");
  // The attribute is set before the window starts, as reading still works; the write at exit is
  // what fails. The window then has to stay open, so the user gets the message and does not lose
  // the project with it.
  machine.fileSetAttr("C:\\WINDOWS\\DISKPACK.INI", dos::faReadOnly);
  TForm1& f = start();
  dialogs.answerMessageBox(ui::IDOK);
  f.ExitBtn.userClick();
  EXPECT_EQ(boxes().back().text, "Unable to write to Diskpack.Ini.");
  EXPECT_EQ(boxes().back().caption, "Diskpack");
  EXPECT_FALSE(app.Terminated());
}

// --- rows with the mouse, and the scroll bar ---

TEST_F(Form1Test, DraggingARowMovesItWithThePointerAndRepacksOnRelease) {
  TForm1& f = start();
  addFiles({100, 100, 2800, 100, 100, 100});
  clickRow(f.FileNameBox, 2);
  f.InstBtn.userClick();  // the dragged row carries its flag along
  // 200 + 2800 passes 2847, so the large file begins disk 2, and 2800 + 100 passes it again, so
  // the rest goes to disk 3. Once the large row is last, the five small ones make 500 on disk 1
  // and two disks are enough.
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "2", "3", "3", "3"}));
  press(f.FileNameBox, 2);
  EXPECT_TRUE(f.dragging());
  for (int row : {3, 4, 5}) moveTo(f.FileNameBox, row);
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "3", "3", "3", "2"}));  // not yet re-packed: the cells moved
  release(f.FileNameBox, 5);
  EXPECT_FALSE(f.dragging());
  EXPECT_EQ(col(f.FileNameBox), (Strings{"C:\\DIST\\f0.dat", "C:\\DIST\\f1.dat", "C:\\DIST\\f3.dat",
                                         "C:\\DIST\\f4.dat", "C:\\DIST\\f5.dat", "C:\\DIST\\f2.dat"}));
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"100", "100", "100", "100", "100", "2800"}));
  EXPECT_EQ(col(f.InstYNBox), (Strings{"N", "N", "N", "N", "N", "Y"}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "1", "1", "1", "2"}));
  EXPECT_EQ(selections(), (std::vector<int>{5, 5, 5, 5}));
}

TEST_F(Form1Test, APointerPassingSeveralRowsAtOnceTakesTheRowStraightThere) {
  TForm1& f = start();
  addFiles({1, 2, 3, 4, 5});
  press(f.DiskNoBox, 0);
  moveTo(f.DiskNoBox, 4);
  release(f.DiskNoBox, 4);
  // The row is taken out and put in at its new place, and the rows between move up by one. An
  // exchange of rows 0 and 4 would have given 5, 2, 3, 4, 1.
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"2", "3", "4", "5", "1"}));
  EXPECT_EQ(f.dragRow(), 4);
}

TEST_F(Form1Test, ARightClickNeitherSelectsNorRepacks) {
  TForm1& f = start();
  addFiles({1, 2, 3, 4});
  std::filesystem::remove(host("C:\\DIST\\F0.DAT"));  // a re-pack would warn
  press(f.FileSizeBox, 1, ui::mbRight);
  release(f.FileSizeBox, 1, ui::mbRight);
  EXPECT_EQ(selections(), (std::vector<int>{3, 3, 3, 3}));
  EXPECT_TRUE(boxes().empty());
  expectBox();
  clickRow(f.FileSizeBox, 1);  // a left click on row 1 selects it everywhere and re-packs
  EXPECT_EQ(selections(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(boxes().back().caption, "Invalid Files");
}

TEST_F(Form1Test, ASelectionMadeWithTheKeysIsCopiedToAllFourColumns) {
  TForm1& f = start();
  addFiles({1, 2, 3});
  clickRow(f.FileNameBox, 0);
  // The key moves the selection of this one column. If it were not copied to the others, a button
  // that works from another column's selection would still act on row 0.
  f.FileNameBox.userKeyDown(ui::VK_DOWN, 0);
  EXPECT_EQ(selections(), (std::vector<int>{1, 1, 1, 1}));
  f.DeletBtn.userClick();  // deletes the row the user sees selected
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"1", "3"}));
}

TEST_F(Form1Test, TheScrollBarFollowsAddingDeletingAndScrolling) {
  TForm1& f = start();
  addFiles({1, 1, 1, 1, 1, 1});
  // Six rows just fill the columns, so the bar is hidden. From there on its maximum is the number
  // of rows less 6: 1 for seven rows, 2 for eight, and adding a row moves to the end.
  EXPECT_FALSE(f.MyScroll.Visible());
  makeFile("C:\\DIST\\G6.DAT", 1);
  makeFile("C:\\DIST\\G7.DAT", 1);
  // The two files were made after the directory was read, so without a refresh the file list would
  // not have them to pick.
  f.FileListBox1.refresh();
  pick("g6.dat");
  EXPECT_TRUE(f.MyScroll.Visible());
  EXPECT_EQ(f.MyScroll.Max(), 1);
  EXPECT_EQ(f.MyScroll.LargeChange(), 6);
  EXPECT_EQ(f.MyScroll.Position(), 1);
  pick("g7.dat");
  EXPECT_EQ(f.MyScroll.Position(), 2);
  EXPECT_EQ(tops(), (std::vector<int>{2, 2, 2, 2}));
  f.MyScroll.userScroll(ui::scTop);
  EXPECT_EQ(tops(), (std::vector<int>{0, 0, 0, 0}));
  f.MyScroll.userScroll(ui::scBottom);
  EXPECT_EQ(tops(), (std::vector<int>{2, 2, 2, 2}));
  // The bar moves the four project columns together; the per-disk lists have their own position
  // and must not follow.
  EXPECT_EQ(f.UsedBox.TopIndex(), 0);
  clickRow(f.FileNameBox, 7);
  f.DeletBtn.userClick();  // 7 rows: maximum 1, the lists follow to row 1
  EXPECT_EQ(f.MyScroll.Max(), 1);
  EXPECT_EQ(f.MyScroll.Position(), 1);
  EXPECT_EQ(tops(), (std::vector<int>{1, 1, 1, 1}));
  f.DeletBtn.userClick();  // 6 rows: hidden, back at the top
  EXPECT_FALSE(f.MyScroll.Visible());
  EXPECT_EQ(tops(), (std::vector<int>{0, 0, 0, 0}));
}

// --- Save and Load ---

TEST_F(Form1Test, SaveWritesTheThreeFilesAndLoadGivesTheSameProject) {
  TForm1& f = start();
  addFiles({150, 1200, 1400});
  f.TitleBox.userSetText("Sample Viewer");
  clickRow(f.FileNameBox, 1);
  f.InstBtn.userClick();
  save("C:\\DIST\\PROJ");
  EXPECT_EQ(f.projectFileName(), "C:\\DIST\\PROJ.DPK");
  EXPECT_EQ(dialogs.last(Kind::Save).filter, "DiskPack Files (*.Dpk)|*.Dpk");
  EXPECT_EQ(dialogs.last(Kind::Save).defaultExt, "DPK");
  EXPECT_EQ(dialogs.last(Kind::Save).options, ui::ofOverwritePrompt);
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.DPK"), "Sample Viewer\r\n3.5\"  - 1.44M\r\n-1");
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.BL1"), "C:\\DIST\\f0.dat\r\nC:\\DIST\\f1.dat\r\nC:\\DIST\\f2.dat\r\n");
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.BL2"), "N\r\nY\r\nN\r\n");

  const Strings disks = col(f.DiskNoBox), paths = col(f.FileNameBox), sizes = col(f.FileSizeBox),
                flags = col(f.InstYNBox), used = col(f.UsedBox);
  f.TitleBox.userSetText("changed");
  // Takes out the selected row, f1.dat, so that the Load has to bring back a row and rebuild its
  // cells, and not merely leave an unchanged list alone.
  f.DeletBtn.userClick();
  load("C:\\DIST\\PROJ.DPK");
  EXPECT_EQ(dialogs.last(Kind::Open).filter, "Diskpack Files (*.Dpk)|*.Dpk");
  EXPECT_EQ(f.TitleBox.Text(), "Sample Viewer");
  EXPECT_EQ(col(f.DiskNoBox), disks);
  EXPECT_EQ(col(f.FileNameBox), paths);
  EXPECT_EQ(col(f.FileSizeBox), sizes);
  EXPECT_EQ(col(f.InstYNBox), flags);
  EXPECT_EQ(col(f.UsedBox), used);
  EXPECT_EQ(f.NoFileBox.Text(), "3");
  EXPECT_EQ(f.loadSaveDirectory(), "C:\\DIST\\");
  // The index -1 selects no entry and empties the box; saved again, line 2 is empty.
  EXPECT_EQ(f.FlopFmtComb.Text(), "");
  save("C:\\DIST\\PROJ");
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.DPK"), "Sample Viewer\r\n\r\n-1");
}

TEST_F(Form1Test, LoadFitsTheFlagsToThePathsAndTakesTheFormatOfAWrittenIndex) {
  writeFile("C:\\DIST\\P.DPK", "Title\r\nignored");  // two lines: index 0
  writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\A.DAT\r\nC:\\DIST\\B.DAT\r\nC:\\DIST\\C.DAT\r\n");
  // One flag for three paths: the missing ones are filled with N. Q has it the other way round,
  // three flags for one path, and the surplus is dropped. The number of paths decides, since the
  // columns must be equally long.
  writeFile("C:\\DIST\\P.BL2", "Y\r\n");
  writeFile("C:\\DIST\\Q.DPK", "Title\r\nx\r\n4");
  writeFile("C:\\DIST\\Q.BL1", "C:\\DIST\\A.DAT\r\n");
  writeFile("C:\\DIST\\Q.BL2", "Y\r\nY\r\nN\r\n");
  for (auto n : {"A", "B", "C"}) makeFile(std::string("C:\\DIST\\") + n + ".DAT", 1000);
  TForm1& f = start();
  load("C:\\DIST\\P.DPK");
  EXPECT_EQ(col(f.InstYNBox), (Strings{"Y", "N", "N"}));
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), 0);
  EXPECT_EQ(f.FlopFmtComb.Text(), "5.25\" -  360K");
  EXPECT_EQ(f.diskCapacity(), 2847);
  // This tells the two formats apart: on 360K disks of 708 blocks no two files of 1000 could share
  // a disk, and the column would read 1, 2, 3.
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "2"}));  // 1.44M disks: a missing index chose no format
  load("C:\\DIST\\Q.DPK");
  EXPECT_EQ(col(f.InstYNBox), Strings{"Y"});
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), 4);
  EXPECT_EQ(f.diskCapacity(), 5726);
  expectEqualColumns();
  EXPECT_EQ(f.NoFileBox.Text(), "1");
  EXPECT_EQ(col(f.UsedBox), Strings{"1000"});
}

TEST_F(Form1Test, LoadShowsOrHidesTheScrollBarForTheNewList) {
  TForm1& f = start();
  addFiles(std::vector<std::int64_t>(20, 1));
  // 20 rows less the 6 visible ones. The Load of three rows must bring the columns back to the
  // top, since no bar would be left to do it with.
  ASSERT_EQ(tops(), (std::vector<int>{14, 14, 14, 14}));
  std::string three, ten;
  // The conditional picks the string to append to: the first three paths go into three, the other
  // seven into ten, which is completed by the next line.
  for (int i = 0; i < 10; ++i) (i < 3 ? three : ten) += "C:\\DIST\\F" + std::to_string(i) + ".DAT\r\n";
  ten = three + ten;
  for (auto [name, list] : {std::pair{"THREE", three}, std::pair{"TEN", ten}}) {
    writeFile(std::string("C:\\DIST\\") + name + ".DPK", "T\r\nF\r\n-1");
    writeFile(std::string("C:\\DIST\\") + name + ".BL1", list);
    writeFile(std::string("C:\\DIST\\") + name + ".BL2", "");
  }
  load("C:\\DIST\\THREE.DPK");
  EXPECT_FALSE(f.MyScroll.Visible());
  EXPECT_EQ(tops(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(f.FileNameBox.Items().Count(), 3);
  // Makes the list long and scrolled again before the second Load. The names are the same as those
  // just loaded, but the loaded ones are in upper case and the picked ones in lower case, so the
  // same-name check lets them all in.
  addFiles(std::vector<std::int64_t>(20, 1), "C:\\MORE");
  load("C:\\DIST\\TEN.DPK");
  EXPECT_TRUE(f.MyScroll.Visible());
  EXPECT_EQ(f.MyScroll.Max(), 4);
  EXPECT_EQ(f.MyScroll.LargeChange(), 6);
  EXPECT_EQ(f.MyScroll.Position(), f.DiskNoBox.TopIndex());
  // Where the list stands after the Load is left open; what has to hold is that the bar and the
  // columns agree about it.
  EXPECT_EQ(tops()[1], f.DiskNoBox.TopIndex());
}

TEST_F(Form1Test, AFailedLoadLeavesThePreviousProjectAsItWas) {
  TForm1& f = start();
  addFiles({10, 20});
  f.TitleBox.userSetText("Before");
  // Title, index and paths all differ from what the window shows, so a Load that applied the first
  // two files before failing at the third would be seen in one of the checks below.
  writeFile("C:\\DIST\\NEW.DPK", "After\r\nF\r\n1");
  writeFile("C:\\DIST\\NEW.BL1", "C:\\DIST\\F0.DAT\r\nC:\\DIST\\F1.DAT\r\nC:\\DIST\\F0.DAT\r\n");
  // no NEW.BL2
  const Strings disks = col(f.DiskNoBox), paths = col(f.FileNameBox), sizes = col(f.FileSizeBox);
  load("C:\\DIST\\NEW.DPK", 1);
  EXPECT_EQ(boxes().back().text, "Cannot open file C:\\DIST\\NEW.BL2.");
  EXPECT_EQ(f.TitleBox.Text(), "Before");
  EXPECT_EQ(col(f.DiskNoBox), disks);
  EXPECT_EQ(col(f.FileNameBox), paths);
  EXPECT_EQ(col(f.FileSizeBox), sizes);
  expectEqualColumns();
  EXPECT_EQ(f.projectFileName(), "C:\\DIST\\NEW.DPK");  // the name is set before the files are read

  struct Failure {
    const char* chosen;
    const char* text;
  };
  writeFile("C:\\DIST\\BADNUM.DPK", "T\r\nF\r\nminus one");
  // (the missing directory last: it becomes the load/save directory)
  for (Failure c : {Failure{"C:\\DIST\\NONE.DPK", "File not found."},
                    Failure{"C:\\DIST\\BADNUM.DPK", "Invalid numeric input."},
                    Failure{"C:\\NODIR\\NONE.DPK", "Invalid filename."}}) {
    // Each of these stops at a different step: no such file, a third line that is no number, and
    // no such directory. The list must be the same after all of them.
    load(c.chosen, 1);
    EXPECT_EQ(boxes().back().text, c.text);
    EXPECT_EQ(col(f.FileNameBox), paths);
  }
}

TEST_F(Form1Test, ProjectFilesOfAnyBytesLoadByTheReadingRules) {
  using namespace std::string_literals;
  std::string longLine(3000, 'L');
  // The s suffix makes a std::string of the whole literal; as a plain C string it would end at the
  // NUL and the rest would not reach the file.
  writeFile("C:\\DIST\\JUNK.DPK", "\x01\xff\0title\nstill\r\n\x1a rest"s);
  // A lone CR and a lone LF each end a path here, so this gives three rows. A\0B shows as A,
  // because the control stops at the NUL, and the line of 3000 characters is cut to 255.
  writeFile("C:\\DIST\\JUNK.BL1", "A\0B\rC:\\DIST\\X.DAT\n"s + longLine);
  writeFile("C:\\DIST\\JUNK.BL2", "\x1a"s);
  TForm1& f = start();
  load("C:\\DIST\\JUNK.DPK", 1);  // none of the files can be opened
  EXPECT_EQ(f.TitleBox.Text(), "\x01\xff");  // the control keeps what stands before the NUL
  // The Ctrl-Z ends the file: line 2 is empty and the index 0 selects entry 0.
  EXPECT_EQ(f.FlopFmtComb.ItemIndex(), 0);
  EXPECT_EQ(f.FlopFmtComb.Text(), "5.25\" -  360K");
  expectEqualColumns();
  EXPECT_EQ(col(f.FileNameBox), (Strings{"A", "C:\\DIST\\X.DAT", longLine.substr(0, 255)}));
  EXPECT_EQ(col(f.InstYNBox), (Strings{"N", "N", "N"}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"", "", ""}));
}

TEST_F(Form1Test, LoadEntersTheLoadSaveDirectoryFirst) {
  writeFile("C:\\WINDOWS\\DISKPACK.INI", "[Directories]\r\nLoad Save Directory=C:\\\r\n");
  std::filesystem::create_directories(temp / "c" / "DEEP");
  TForm1& f = start();
  machine.chDir("C:\\DEEP");
  machine.chDir("C:\\WINDOWS");
  machine.setCurrentDrive('C');
  dialogs.cancelOpen();
  f.LoadBtn.userClick();
  // The backslash at the end of the stored directory is taken off before it is entered. For a root
  // this leaves the drive alone, and entering that does not change the drive's current directory.
  EXPECT_EQ(f.loadSaveDirectory(), "C:");
  EXPECT_EQ(machine.currentDir(), "C:\\WINDOWS");  // "C:" keeps drive C's directory
}

TEST_F(Form1Test, ALoadSaveDirectoryThatCannotBeEnteredStopsBeforeTheDialog) {
  writeFile("C:\\WINDOWS\\DISKPACK.INI", "[Directories]\r\nLoad Save Directory=C:\\GONE\\\r\n");
  TForm1& f = start();
  dialogs.answerMessageBox(ui::IDOK);
  f.LoadBtn.userClick();
  EXPECT_EQ(boxes().back().text, "Invalid filename.");
  EXPECT_EQ(f.loadSaveDirectory(), "C:\\GONE");
  // The directory is entered before the dialog is shown, so the error ends the Load and no Open
  // dialog may have been asked for.
  EXPECT_TRUE(std::none_of(dialogs.asked().begin(), dialogs.asked().end(),
                           [](const auto& a) { return a.kind == Kind::Open; }));
}

TEST_F(Form1Test, AFailedSaveLeavesTheFilesThatWereThere) {
  TForm1& f = start();
  addFiles({10});
  save("C:\\DIST\\PROJ");
  const std::string dpk = readFile("C:\\DIST\\PROJ.DPK"), bl1 = readFile("C:\\DIST\\PROJ.BL1"),
                    bl2 = readFile("C:\\DIST\\PROJ.BL2");
  // The added row and the new title make the new PROJ.DPK and PROJ.BL1 differ from the old ones.
  // Otherwise a save that replaced them before failing at PROJ.BL2 would go unnoticed.
  makeFile("C:\\MORE\\G.DAT", 20);
  openDir("C:\\MORE");
  pick("g.dat");
  f.TitleBox.userSetText("new title");
  machine.fileSetAttr("C:\\DIST\\PROJ.BL2", dos::faReadOnly);
  save("C:\\DIST\\PROJ", 1);
  EXPECT_EQ(boxes().back().text, "Cannot create file C:\\DIST\\PROJ.BL2.");
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.DPK"), dpk);
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.BL1"), bl1);
  EXPECT_EQ(readFile("C:\\DIST\\PROJ.BL2"), bl2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "c" / "DIST"), {}), 4);  // F0.DAT and the three

  // A full disk: nothing fits beside, so the old files stay as they were.
  std::filesystem::create_directories(temp / "full");
  std::ofstream(temp / "full" / "PROJ.DPK") << "old";
  std::ofstream(temp / "full" / "PROJ.BL1") << "old1";
  machine.mount('F', std::make_shared<ui::testing::FullDrive>(temp / "full", ""));
  save("F:\\PROJ", 1);
  EXPECT_EQ(boxes().back().text, "Disk full.");
  // As with Load, the new project name is taken before any file is touched, and a failed save does
  // not bring the old one back.
  EXPECT_EQ(f.projectFileName(), "F:\\PROJ.DPK");
  std::ifstream in(temp / "full" / "PROJ.DPK");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  // The two old files and nothing else: no part-written file may be left behind on the full drive.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "full"), {}), 2);
}

TEST_F(Form1Test, ANameCutSoThatItsFilesWouldBeOneIsRefused) {
  TForm1& f = start();
  addFiles({10});
  // The first 50 characters end in "LONGNAME.O": the extension rule gives
  // "LONGNAMDPK",
  // and the drive cuts the lists and the batch to one name, "LONGNAMB".
  const std::string chosen = "C:\\DIST\\" + std::string(31, 'A') + "\\LONGNAME.OLD";
  ASSERT_EQ(chosen.substr(40, 10), "LONGNAME.O");
  // The drive cuts each part of a path to eight characters, so the directory of 31 letters is
  // reached under its first eight. It has to exist, or the save would fail for want of a directory
  // and not for the name.
  std::filesystem::create_directories(temp / "c" / "DIST" / std::string(8, 'A'));
  save(chosen, 1);
  ASSERT_FALSE(boxes().empty());
  EXPECT_EQ(boxes().back().caption, "Name Too Long");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "c" / "DIST" / std::string(8, 'A')), {}), 0);
  // MkBatch would overwrite the same file with the batch: refused as well.
  f.Timer1Timer(nullptr);
  expectBox();
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().caption, "Name Too Long");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / "c" / "DIST" / std::string(8, 'A')), {}), 0);
}

// --- MkBatch and Run ---

struct WorkedCase {
  // The major version is in the high byte and the minor in the low one, so 0x0616 is 6.22.
  std::uint16_t dosVersion;
  // 22 lines are common to both endings. The one with Choice, used from 6.0 on, adds four and
  // makes 26; the other adds two and makes 24.
  std::size_t lines;
};

class WorkedBatch : public Form1Test, public ::testing::WithParamInterface<WorkedCase> {};

TEST_P(WorkedBatch, TheViewerSetComesOutByteForByte) {
  TForm1& f = start(GetParam().dosVersion);
  addViewerProject();
  EXPECT_EQ(f.TotFileBox.Text(), "2900");
  EXPECT_EQ(f.NoDiskBox.Text(), "2");
  save("C:\\DIST\\VIEWER");
  clock.advance(1000);
  f.MakeBtn.userClick();
  // The label of disk 1 is the set's size in bytes without the installer, followed by the number
  // of disks in two digits. Here 2900 blocks less the installer's 150 are 2750, times 512 is
  // 1408000, and 02 follows. The other disks are labelled with their number alone. Flagged files
  // are marked by the read-only attribute on the floppy.
  std::string expected =
      "@Echo Off\r\n:Start\r\nEcho Insert Disk 1\r\nPause\r\nEcho Labelling the Disk.\r\n"
      "Label A: 140800002 > Nul\r\nEcho Copying install.exe\r\nCopy C:\\DIST\\install.exe A:\\install.exe > Nul\r\n"
      "Echo Copying viewer.exe\r\nCopy C:\\DIST\\viewer.exe A:\\viewer.exe > Nul\r\n"
      "Echo Marking viewer.exe as Installable.\r\nAttrib A:\\viewer.exe +R > Nul\r\n"
      "Echo Copying viewer.hlp\r\nCopy C:\\DIST\\viewer.hlp A:\\viewer.hlp > Nul\r\n"
      "Echo Insert Disk 2\r\nPause\r\nEcho Labelling the Disk.\r\nLabel A: 2 > Nul\r\n"
      "Echo Copying manual.wri\r\nCopy C:\\DIST\\manual.wri A:\\manual.wri > Nul\r\n"
      "Echo Marking manual.wri as Installable.\r\nAttrib A:\\manual.wri +R > Nul\r\n";
  expected += GetParam().lines == 26
                  ? "Choice Make more disks /tn,30\r\nIf ErrorLevel 2 Goto End\r\nGoto Start\r\n:End\r\n"
                  : "Echo Press <Ctrl> C to exit or...\r\nGoto Start\r\n";
  const std::string batch = readFile("C:\\DIST\\VIEWER.BAT");
  EXPECT_EQ(batch, expected);
  EXPECT_EQ(static_cast<std::size_t>(std::count(batch.begin(), batch.end(), '\n')), GetParam().lines);
  EXPECT_TRUE(boxes().empty());

  dialogs.cancelOpen();
  f.RunBatBtn.userClick();
  EXPECT_TRUE(starter.calls.empty());
  dialogs.answerOpen("C:\\DIST\\VIEWER.BAT");
  f.RunBatBtn.userClick();
  EXPECT_EQ(dialogs.last(Kind::Open).filter, "Batch Files (*.Bat)|*.Bat");
  ASSERT_EQ(starter.calls.size(), 1u);
  EXPECT_EQ(starter.calls[0].commandLine, "C:\\DIST\\VIEWER.BAT");
  EXPECT_EQ(starter.calls[0].showCommand, 3);
}

// MS-DOS 6.22, 5.0, and no version to ask (the ending every DOS runs).
INSTANTIATE_TEST_SUITE_P(Versions, WorkedBatch,
                         ::testing::Values(WorkedCase{0x0616, 26}, WorkedCase{0x0600, 26}, WorkedCase{0x0500, 24},
                                           WorkedCase{0x0000, 24}));

TEST_F(Form1Test, WithoutTheInstallerOnDiskOneTheUserIsAsked) {
  TForm1& f = start();
  addFiles({100, 200});
  save("C:\\DIST\\P");
  clock.advance(1000);
  // Answers the question with Cancel; the second box, which only reports the end, is provided for
  // by the next line. Both must be set up before the click, since the boxes come up during it.
  dialogs.answerMessageBox(ui::IDCANCEL);
  expectBox();
  f.MakeBtn.userClick();
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text, "Install.Exe is not on Disk 1, Continue?");
  EXPECT_EQ(boxes()[0].caption, "Install Absent");
  EXPECT_EQ(boxes()[0].icon, ui::MB_ICONQUESTION);
  EXPECT_EQ(boxes()[0].buttons, ui::MB_OKCANCEL);
  EXPECT_EQ(boxes()[1].text, "Diskpack Aborted");
  EXPECT_EQ(boxes()[1].caption, "Abort");
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));
  dialogs.answerMessageBox(ui::IDOK);
  f.MakeBtn.userClick();
  // With no installer in the list nothing is taken off: 100 + 200 blocks times 512 is 153600,
  // followed by 01.
  EXPECT_NE(readFile("C:\\DIST\\P.BAT").find("Label A: 15360001 > Nul\r\n"), std::string::npos);

  // An installer row on disk 2 is asked about too; its blocks still leave the total.
  makeFile("C:\\DIST\\INSTALL.EXE", 2600);
  f.FileListBox1.refresh();
  pick("install.exe");
  // 300 + 2600 is over 2847, so the installer begins disk 2. The label expected below still starts
  // with 153600, because its 2600 blocks are left out wherever the row lies, and only the disk
  // count changes to 02.
  ASSERT_EQ(f.DiskNoBox.Items()[2], "2");
  dialogs.answerMessageBox(ui::IDOK);
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().caption, "Install Absent");
  EXPECT_NE(readFile("C:\\DIST\\P.BAT").find("Label A: 15360002 > Nul\r\n"), std::string::npos);
}

TEST_F(Form1Test, ABatchFileThatCannotBeReplacedIsReported) {
  TForm1& f = start();
  makeFile("C:\\DIST\\INSTALL.EXE", 1);
  openDir("C:\\DIST");
  pick("install.exe");
  save("C:\\DIST\\P");
  writeFile("C:\\DIST\\P.BAT", "old");
  machine.fileSetAttr("C:\\DIST\\P.BAT", dos::faReadOnly);
  clock.advance(1000);
  dialogs.answerMessageBox(ui::IDOK);
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().text, "File access denied.");
  EXPECT_EQ(readFile("C:\\DIST\\P.BAT"), "old");
  machine.fileSetAttr("C:\\DIST\\P.BAT", 0);
  f.MakeBtn.userClick();  // pressed twice: the second replaces the first
  f.MakeBtn.userClick();
  // The installer is the only file, so the size is 0, followed by 01 for the one disk.
  EXPECT_NE(readFile("C:\\DIST\\P.BAT").find("Label A: 001 > Nul\r\n"), std::string::npos);
}

TEST_F(Form1Test, MkBatchWithEmptyTotalsStopsWithTheConversionError) {
  TForm1& f = start();
  // A save works with an empty list and gives the name MkBatch needs. The total box is still empty
  // text, since no row was ever added, and that cannot be turned into a number; after the last row
  // is deleted it would read "0" instead.
  save("C:\\DIST\\P");
  clock.advance(1000);
  dialogs.answerMessageBox(ui::IDOK);
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().text, "'' is not a valid integer value.");
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));
}

// One list that MkBatch must refuse, with the caption and a piece of the text of the single box it
// may show.
struct RefuseCase {
  const char* what;
  // Files picked after a one-block installer, which is row 1 and lies on disk 1. The first of
  // these is therefore row 2 in the messages, though its name is f0.dat.
  std::vector<std::int64_t> blocks;
  const char* caption;
  // A part of the expected text, not the whole; it covers the rows, disks and numbers that depend
  // on the case.
  const char* names;
};

class MkBatchRefusal : public Form1Test, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(MkBatchRefusal, NamesTheProblemAndWritesNothing) {
  const RefuseCase& c = GetParam();
  TForm1& f = start();
  makeFile("C:\\DIST\\INSTALL.EXE", 1);
  openDir("C:\\DIST");
  pick("install.exe");
  addFiles(c.blocks, "C:\\SRC");
  save("C:\\DIST\\P");
  clock.advance(1000);
  expectBox();
  f.MakeBtn.userClick();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, c.caption);
  EXPECT_NE(boxes()[0].text.find(c.names), std::string::npos) << boxes()[0].text;
  EXPECT_EQ(boxes()[0].icon, ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(dialogs.beeps().back(), ui::MB_ICONEXCLAMATION);
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));
}

// The installer takes one block of disk 1, which decides the counts. In the first case 6000, 10
// and 3000 each begin a disk, so the messages name disks 2 and 4. A hundred files of 2847 cannot
// join it, as 2848 is too many, and need 101 disks. Of the 120 files of 1500, no two neighbours
// fit together, so list order needs 120 disks; the 64 is the total of 180001 blocks divided by
// 2847 and rounded up. Fifteen files of 2847 are 42705 blocks, or 21864960 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MkBatchRefusal,
    ::testing::Values(
        RefuseCase{"files_larger_than_a_disk", {6000, 10, 3000}, "Disk Too Full",
                   "Disk 2 holds Row 2 (C:\\SRC\\f0.dat) alone: the file is 3071999 bytes, more than the 1457664 "
                   "a 1.44M floppy holds. Split the file or delete the row.\nDisk 4 holds Row 4 (C:\\SRC\\f2.dat) "
                   "alone: the file is 1535999 bytes"},
        RefuseCase{"one_cluster_over", {2848}, "Disk Too Full", "Row 2 (C:\\SRC\\f0.dat) alone: the file is 1458175"},
        RefuseCase{"old_installer_for_a_large_set", std::vector<std::int64_t>(15, 2847), "Installer Too Old",
                   "21474816"},
        RefuseCase{"more_than_99_disks", std::vector<std::int64_t>(100, 2847), "Too Many Disks",
                   "needs 101 disks of 1.44M. The label of disk 1 can tell the installer at most 99 disks, so the "
                   "copy batch is not written. Its files need 101 disks of 1.44M even in the best order"},
        RefuseCase{"more_than_99_disks_in_this_order", std::vector<std::int64_t>(120, 1500), "Too Many Disks",
                   "needs 120 disks of 1.44M. The label of disk 1 can tell the installer at most 99 disks, so the "
                   "copy batch is not written. In another order its files could go on as few as 64 disks of 1.44M: "
                   "\"Arrange for fewest disks\""}),
    [](const auto& info) { return std::string(info.param.what); });

// Load measures each file by its entry alone: a file that is there but
// cannot be opened (no read permission) gets its size and disk, and MkBatch,
// which opens every file the set copies, refuses it by its row.
TEST_F(Form1Test, AFileThatCannotBeOpenedIsMeasuredAndRefusedByMkBatch) {
  struct Unreadable : dos::HostDrive {
    using HostDrive::HostDrive;
    std::unique_ptr<dos::DriveFile> open(const dos::DrivePath& path, dos::OpenAccess access) override {
      // The last part of the path is the file's name. The root has no parts, so the empty path is
      // tested first, as back() on it would be undefined.
      if (!path.empty() && path.back() == "LOCKED.DAT") throw dos::EInOutError(dos::kAccessDenied);
      return HostDrive::open(path, access);
    }
  };
  std::filesystem::create_directories(temp / "e");
  std::ofstream(temp / "e" / "LOCKED.DAT") << std::string(1000, 'x');
  machine.mount('E', std::make_shared<Unreadable>(temp / "e", ""));
  makeFile("C:\\DIST\\INSTALL.EXE", 100);
  writeFile("C:\\DIST\\P.DPK", "T\r\n3.5\"  - 1.44M\r\n3");
  writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\INSTALL.EXE\r\nE:\\LOCKED.DAT\r\n");
  writeFile("C:\\DIST\\P.BL2", "N\r\nN\r\n");
  TForm1& f = start();
  load("C:\\DIST\\P.DPK", 0);
  // 1000 bytes are 1000 / 512 + 1 = 2 blocks, so the locked file was measured like any other.
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"100", "2"}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "1"}));
  clock.advance(1000);
  expectBox();
  f.MakeBtn.userClick();
  ASSERT_FALSE(boxes().empty());
  EXPECT_EQ(boxes().back().caption, "Invalid Files");
  EXPECT_NE(boxes().back().text.find("Row 2 (E:\\LOCKED.DAT)"), std::string::npos) << boxes().back().text;
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));
}

// A project loaded over a fuller window keeps the old cells of a file that
// is gone; the batch would copy a file that is not there.
TEST_F(Form1Test, MkBatchRefusesARowWhoseFileIsGoneOrHasChanged) {
  TForm1& f = start();
  makeFile("C:\\DIST\\INSTALL.EXE", 100);
  openDir("C:\\DIST");
  pick("install.exe");
  addFiles({1000, 2000, 500}, "C:\\SRC");
  save("C:\\DIST\\P");
  clock.advance(1000);
  // Removed after the save and before the Load. With the file there the disks were 1, 1, 2, 2;
  // without it 100 + 1000 + 500 fit on disk 1 and the last row moves there, while the missing row
  // still says 2.
  std::filesystem::remove(host("C:\\SRC\\F1.DAT"));
  load("C:\\DIST\\P.DPK", 1);  // the invalid-files warning
  ASSERT_EQ(col(f.DiskNoBox), (Strings{"1", "1", "2", "1"}));  // the row of the missing file kept its cells
  expectBox();
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().caption, "Invalid Files");
  EXPECT_NE(boxes().back().text.find("Row 3 (C:\\SRC\\f1.dat)"), std::string::npos) << boxes().back().text;
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));

  // Back, but grown by a block since it was measured: re-pack first.
  makeFile("C:\\SRC\\F1.DAT", 2001);
  expectBox();
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().caption, "Files Changed");
  // The 2000 is the old size cell that the missing row kept. MkBatch measures the file anew and
  // compares, because a file that has grown may no longer fit on the disk its row shows.
  EXPECT_NE(boxes().back().text.find("Row 3 (C:\\SRC\\f1.dat) now takes 2001 blocks, not the 2000"), std::string::npos)
      << boxes().back().text;
  EXPECT_NE(boxes().back().text.find("Re-pack first"), std::string::npos);
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));

  // A click on a row re-packs; then the batch is written with every file.
  clickRow(f.FileNameBox, 0);
  f.MakeBtn.userClick();
  EXPECT_NE(readFile("C:\\DIST\\P.BAT").find("Copy C:\\SRC\\f1.dat A:\\f1.dat > Nul"), std::string::npos);
}

// The largest files a floppy takes: one of exactly its 2847 clusters, and
// 200 files of whole clusters adding up to them (each one block more in
// the window, whose figures stay as they are).
TEST_F(Form1Test, MkBatchTakesDisksFilledToTheirLastCluster) {
  TForm1& f = start();
  writeFile("C:\\DIST\\INSTALL.EXE", "MZ");
  openDir("C:\\DIST");
  pick("install.exe");
  std::filesystem::create_directories(host("C:\\ONE"));
  // The temporary stream creates an empty file, and the comma passes its path on to resize_file,
  // which brings it to 2847 * 512 = 1457664 bytes. That is exactly what a 1.44M floppy holds, yet
  // the window counts 2848 blocks and shows one too many. MkBatch has to judge by the true size
  // here, whereas the file of 1458175 bytes in the cases above also shows as 2848 and is refused.
  std::filesystem::resize_file((std::ofstream(host("C:\\ONE\\FULL.DAT")), host("C:\\ONE\\FULL.DAT")), 1457664);
  openDir("C:\\ONE");
  pick("full.dat");
  EXPECT_EQ(col(f.FileSizeBox), (Strings{"1", "2848"}));
  EXPECT_EQ(col(f.DiskNoBox), (Strings{"1", "2"}));
  save("C:\\DIST\\P");
  clock.advance(1000);
  f.MakeBtn.userClick();
  EXPECT_TRUE(boxes().empty()) << boxes().back().text;
  // The label uses the window's block count and not the true size: 2848 * 512 = 1458176, followed
  // by 02.
  EXPECT_NE(readFile("C:\\DIST\\P.BAT").find("Label A: 145817602 > Nul"), std::string::npos);
}

TEST_F(Form1Test, MkBatchRefusesAPathThatWouldChangeTheCommand) {
  TForm1& f = start();
  makeFile("C:\\DIST\\INSTALL.EXE", 1);
  // In a batch file a percent sign begins a parameter or a variable, so the Copy line would not
  // name this file. The name itself is valid in DOS, so the window adds the row, and the refusal
  // comes when the batch is to be written.
  makeFile("C:\\DIST\\100%.TXT", 1);
  openDir("C:\\DIST");
  pick("install.exe");
  pick("100%.txt");
  save("C:\\DIST\\P");
  clock.advance(1000);
  expectBox();
  f.MakeBtn.userClick();
  EXPECT_EQ(boxes().back().caption, "Unusable Path");
  EXPECT_NE(boxes().back().text.find("Row 2 (C:\\DIST\\100%.txt)"), std::string::npos) << boxes().back().text;
  EXPECT_FALSE(exists("C:\\DIST\\P.BAT"));
}

}  // namespace
}  // namespace diskpack::testing

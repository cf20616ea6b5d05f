// The file browsers over the machine: drives, directories, files, filters.

#include <gtest/gtest.h>

#include "platform/ui/ui_test_support.h"

namespace ui {
namespace {

using Rows = std::vector<std::string>;

// Gives every test the same tree: four files and two directories in C:\DIST, and D:\WORK as the
// current directory of drive D.
class BrowsersTest : public testing::UiTest {
 protected:
  BrowsersTest() {
    hostWrite(c() / "DIST" / "README.TXT", "r");
    hostWrite(c() / "DIST" / "VIEWER.EXE", "v");
    hostWrite(c() / "DIST" / "SETUP.BAT", "s");
    hostWrite(c() / "DIST" / "INSTALL.EXE", "i");
    std::filesystem::create_directories(c() / "DIST" / "SAMPLE");
    std::filesystem::create_directories(c() / "DIST" / "ART");
    std::filesystem::create_directories(d() / "WORK");
    machine.chDir("D:\\WORK");
    // chDir to D:\WORK also made D the current drive. Going back to C leaves \WORK remembered as
    // D's own directory, which the directory list test relies on.
    machine.setCurrentDrive('C');
  }
};

TEST_F(BrowsersTest, FileListShowsLowerCaseNamesInDirectoryOrderThroughItsMasks) {
  std::filesystem::create_directories(temp / "r");
  for (const char* n : {"A.EXE", "B.TXT", "C.COM", "D.BAT"}) hostWrite(temp / "r" / n, "x");
  // ReversedDrive returns the entries backwards, so a list that sorted its names, a.exe first,
  // would not pass for one in directory order.
  machine.mount('R', std::make_shared<testing::ReversedDrive>(temp / "r", ""));
  TFileListBox files{&form, "FileListBox1"};
  files.setDirectory("R:\\");
  EXPECT_EQ(files.Items().items(), (Rows{"d.bat", "c.com", "b.txt", "a.exe"}));
  // The masks are separated by ";" and matched without regard to case. A file appears where the
  // directory has it, not grouped by mask, so only b.txt drops out.
  files.setMask("*.Bat;*.Com;*.Exe");
  EXPECT_EQ(files.Items().items(), (Rows{"d.bat", "c.com", "a.exe"}));
  EXPECT_EQ(files.GlyphAt(0), FileGlyph::Program);
  EXPECT_EQ(machine.currentDrive(), 'R');  // the browser moved the machine there
}

TEST_F(BrowsersTest, FileListClicksOnEveryChangeAndItsEditShowsTheNameOrTheMask) {
  TEdit edit{&form, "Edit1"};
  TFileListBox files{&form, "FileListBox1"};
  files.setBounds(16, 216, 177, 145);
  files.setFileEdit(&edit);
  files.setDirectory("C:\\DIST");
  EXPECT_EQ(edit.Text(), "*.*");
  ASSERT_EQ(files.Items().items(), (Rows{"install.exe", "readme.txt", "setup.bat", "viewer.exe"}));
  std::vector<std::string> picked;
  files.OnClick = [&](TComponent*) { picked.push_back(files.FileName()); };
  // Rows are 16 pixels high, so y = 20 falls in row 1 (20 / 16 = 1), readme.txt. The two Down keys
  // then move to rows 2 and 3, and each move runs OnClick just as the mouse does.
  files.userMouseDown(mbLeft, ssLeft, 5, 20);  // row 1
  files.userMouseUp(mbLeft, 0, 5, 20);
  files.userKeyDown(VK_DOWN, 0);
  files.userKeyDown(VK_DOWN, 0);
  EXPECT_EQ(picked, (Rows{"C:\\DIST\\readme.txt", "C:\\DIST\\setup.bat", "C:\\DIST\\viewer.exe"}));
  EXPECT_EQ(edit.Text(), "viewer.exe");
  // A new directory drops the selection, so the linked edit goes back from the file name to the
  // mask.
  files.setDirectory("C:\\");
  EXPECT_EQ(files.ItemIndex(), -1);
  EXPECT_EQ(edit.Text(), "*.*");
}

TEST_F(BrowsersTest, FilterComboGivesItsMaskToTheLinkedFileList) {
  TFileListBox files{&form, "FileListBox1"};
  TFilterComboBox filter{&form, "FilterComboBox1"};
  // The filter is a list of caption|mask pairs: the captions become the items, and the mask of the
  // selected pair goes to the file list.
  filter.setFilter("All files (*.*)|*.*|Executables (*.Bat;*.Com;*.Exe)|*.Bat;*.Com;*.Exe");
  files.setDirectory("C:\\DIST");
  filter.setFileList(&files);
  EXPECT_EQ(filter.Items().items(), (Rows{"All files (*.*)", "Executables (*.Bat;*.Com;*.Exe)"}));
  EXPECT_EQ(files.Mask(), "*.*");
  int changes = 0;
  filter.OnChange = [&](TComponent*) { ++changes; };
  filter.userSelect(1);
  EXPECT_EQ(files.Mask(), "*.Bat;*.Com;*.Exe");
  EXPECT_EQ(files.Items().items(), (Rows{"install.exe", "setup.bat", "viewer.exe"}));
  EXPECT_EQ(changes, 1);
}

TEST_F(BrowsersTest, DirectoryListOpensDirectoriesOnTheMachine) {
  TDirectoryListBox dirs{&form, "DirectoryListBox1"};
  int changes = 0;
  dirs.OnChange = [&](TComponent*) { ++changes; };
  dirs.setDirectory("C:\\DIST");
  EXPECT_EQ(dirs.Directory(), "C:\\DIST");
  EXPECT_EQ(machine.currentDir(), "C:\\DIST");
  // The list shows the path from the root down to the open directory, then its subdirectories. For
  // C:\DIST that is rows 0 and 1 as the path, with row 1 selected, and art and sample below.
  EXPECT_EQ(dirs.Items().items(), (Rows{"c:\\", "dist", "art", "sample"}));
  EXPECT_EQ(dirs.ItemIndex(), 1);
  EXPECT_TRUE(dirs.ItemIsOpen(1));
  EXPECT_FALSE(dirs.ItemIsOpen(2));
  dirs.setDirectory("C:\\DIST");  // the same: nothing
  EXPECT_EQ(changes, 1);

  dirs.setDirectory("\\");  // the root of the current drive
  EXPECT_EQ(dirs.Directory(), "C:\\");
  dirs.setDrive('d');       // that drive's current directory
  EXPECT_EQ(dirs.Directory(), "D:\\WORK");
  dirs.setDrive('D');
  // Three changes: C:\DIST, the root, and D:\WORK. Setting C:\DIST again and asking for 'D' while
  // already on D add none.
  EXPECT_EQ(changes, 3);

  // The error of the failed change reaches the caller, and the list keeps the directory it had.
  try {
    dirs.setDirectory("D:\\NONE");
    ADD_FAILURE() << "no error";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.errorCode, dos::kPathNotFound);
  }
  EXPECT_EQ(dirs.Directory(), "D:\\WORK");
}

TEST_F(BrowsersTest, DirectoryListOpensARowOnADoubleClickOnly) {
  TDirectoryListBox dirs{&form, "DirectoryListBox1"};
  dirs.setBounds(248, 48, 217, 105);
  dirs.setDirectory("C:\\DIST");
  std::vector<std::string> seen;
  dirs.OnMouseUp = [&](TComponent*, TMouseButton, TShiftState, int, int) {
    seen.push_back(dirs.Directory());
  };
  // y = 3 * 16 + 2 = 50 lies in row 3, after c:\, dist and art. The first press and release only
  // select the row; the double click stands in place of the second press.
  dirs.userMouseDown(mbLeft, ssLeft, 5, 3 * 16 + 2);  // "sample"
  dirs.userMouseUp(mbLeft, 0, 5, 3 * 16 + 2);
  dirs.userDoubleClick(ssLeft, 5, 3 * 16 + 2);
  dirs.userMouseUp(mbLeft, 0, 5, 3 * 16 + 2);
  // The handler runs at both releases. The second one already sees the new directory, because the
  // double click opens it before the button goes up.
  EXPECT_EQ(seen, (Rows{"C:\\DIST", "C:\\DIST\\SAMPLE"}));
}

TEST_F(BrowsersTest, DriveComboRaisesChangeOnlyForAnotherDriveOrNoSelection) {
  TDriveComboBox drives{&form, "DriveComboBox2"};
  drives.setTextCase(tcUpperCase);
  EXPECT_EQ(drives.Items().items(), (Rows{"C: SYSTEM", "D:"}));
  EXPECT_EQ(drives.Drive(), 'C');
  int changes = 0;
  drives.OnChange = [&](TComponent*) { ++changes; };
  drives.setDrive('c');  // the drive it has: no change
  EXPECT_EQ(changes, 0);
  drives.setDrive('d');
  EXPECT_EQ(drives.Drive(), 'D');
  EXPECT_EQ(drives.Text(), "D:");
  EXPECT_EQ(changes, 1);
  // The count goes to 2 here and to 3 on the repeat: with nothing selected there is no current
  // drive to compare with, so asking for A again still counts as a change.
  drives.setDrive('A');  // not mounted: nothing selected
  EXPECT_EQ(drives.ItemIndex(), -1);
  drives.setDrive('A');  // nothing was selected: a change again
  EXPECT_EQ(changes, 3);
  drives.userSelect(0);
  EXPECT_EQ(drives.Drive(), 'C');
  EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace ui

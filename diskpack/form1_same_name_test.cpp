// The same-name check of a picked file stays right after every way the
// project list's rows change: by the window's own steps (Load, a picked
// file, Delete, a drag, Arrange) and by changes made to the path column
// directly. After each, a file whose name the list now holds is refused
// and one whose name it no longer holds is added.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "diskpack/form1.h"
#include "diskpack/form1_test_support.h"

namespace diskpack::testing {
namespace {

class SameNameTest;

struct RowChange {
  const char* name;
  std::function<void(SameNameTest&, TForm1&)> change;
  const char* present;  // a name part the list holds after the change, at another row than before
  const char* gone;     // a name part the change took out of the list, or nullptr
};

void PrintTo(const RowChange& change, std::ostream* out) { *out << change.name; }

class SameNameTest : public Form1Test, public ::testing::WithParamInterface<RowChange> {
 public:
  using Form1Test::clickRow;
  using Form1Test::load;
  using Form1Test::moveTo;
  using Form1Test::press;
  using Form1Test::release;
  using Form1Test::writeFile;
  void pickFrom(const std::string& dir, const std::string& name) {
    openDir(dir);
    pick(name);
  }
  void arrange() { form->ArrangeItemClick(&form->FileNameBox); }
};

TEST_P(SameNameTest, AfterTheChangeTheListsNamesAreRefusedAndOnlyThose) {
  TForm1& f = start();
  // Five rows that "Arrange for fewest disks" reorders (the installer first).
  const std::vector<std::pair<const char*, int>> files{
      {"A.DAT", 2000}, {"B.DAT", 1950}, {"C.DAT", 800}, {"D.DAT", 790}, {"INSTALL.EXE", 100}};
  for (const auto& [name, blocks] : files) {
    makeFile(std::string("C:\\DIST\\") + name, blocks);
    makeFile(std::string("C:\\OTHER\\") + name, 1);
  }
  for (const char* name : {"E.DAT", "LOADED.DAT"}) {
    makeFile(std::string("C:\\DIST\\") + name, 1);
    makeFile(std::string("C:\\OTHER\\") + name, 1);
  }
  makeFile("C:\\X\\loaded.dat", 1);
  openDir("C:\\DIST");
  for (auto name : {"a.dat", "b.dat", "c.dat", "d.dat", "install.exe"}) pick(name);

  GetParam().change(*this, f);
  const std::vector<std::string> rows = col(f.FileNameBox);
  const std::size_t boxesBefore = boxes().size();

  expectBox();
  pickFrom("C:\\OTHER", GetParam().present);
  ASSERT_EQ(boxes().size(), boxesBefore + 1);
  EXPECT_EQ(boxes().back().text, "A file with that name is already selected");
  EXPECT_EQ(col(f.FileNameBox), rows);

  if (GetParam().gone) {
    pickFrom("C:\\OTHER", GetParam().gone);
    EXPECT_EQ(boxes().size(), boxesBefore + 1);
    ASSERT_EQ(f.FileNameBox.Items().Count(), static_cast<int>(rows.size()) + 1);
    EXPECT_EQ(col(f.FileNameBox).back(), std::string("C:\\OTHER\\") + GetParam().gone);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRowChange, SameNameTest,
    ::testing::Values(
        RowChange{"Load",
                  [](SameNameTest& t, TForm1&) {
                    t.writeFile("C:\\DIST\\P.DPK", "T\r\nF\r\n-1");
                    t.writeFile("C:\\DIST\\P.BL1", "C:\\DIST\\b.dat\r\nC:\\X\\loaded.dat\r\n");
                    t.writeFile("C:\\DIST\\P.BL2", "N\r\nN\r\n");
                    t.load("C:\\DIST\\P.DPK");
                  },
                  "loaded.dat", "a.dat"},
        RowChange{"PickedFile", [](SameNameTest& t, TForm1&) { t.pickFrom("C:\\DIST", "e.dat"); },
                  "e.dat", nullptr},
        RowChange{"Delete",
                  [](SameNameTest& t, TForm1& f) {
                    t.clickRow(f.FileNameBox, 0);
                    f.DeletBtn.userClick();
                  },
                  "install.exe", "a.dat"},
        RowChange{"DragBeforeRelease",
                  [](SameNameTest& t, TForm1& f) {
                    t.press(f.FileNameBox, 4);
                    t.moveTo(f.FileNameBox, 0);
                  },
                  "install.exe", nullptr},
        RowChange{"Drag",
                  [](SameNameTest& t, TForm1& f) {
                    t.press(f.FileNameBox, 4);
                    t.moveTo(f.FileNameBox, 0);
                    t.release(f.FileNameBox, 0);
                  },
                  "install.exe", nullptr},
        RowChange{"Arrange", [](SameNameTest& t, TForm1&) { t.arrange(); }, "c.dat",
                  nullptr},
        RowChange{"ReplacedPath",
                  [](SameNameTest&, TForm1& f) { f.FileNameBox.Items().setStrings(2, "C:\\X\\loaded.dat"); },
                  "loaded.dat", "c.dat"},
        RowChange{"MovedPath", [](SameNameTest&, TForm1& f) { f.FileNameBox.Items().Move(0, 4); }, "a.dat", nullptr},
        RowChange{"InsertedAndDeletedPaths",
                  [](SameNameTest&, TForm1& f) {
                    f.FileNameBox.Items().Insert(0, "C:\\X\\loaded.dat");
                    f.FileNameBox.Items().Delete(5);
                  },
                  "loaded.dat", "install.exe"},
        RowChange{"PathsAssigned",
                  [](SameNameTest&, TForm1& f) {
                    f.FileNameBox.Items().setText("C:\\DIST\\d.dat\r\nC:\\DIST\\c.dat\r\nC:\\DIST\\b.dat\r\n"
                                                  "C:\\DIST\\a.dat\r\nC:\\X\\loaded.dat\r\n");
                  },
                  "d.dat", "install.exe"}),
    [](const ::testing::TestParamInfo<RowChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace diskpack::testing

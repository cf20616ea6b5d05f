/*
 * Checks TStrings in two groups. The plain tests work on lists in memory: row operations, errors,
 * NUL cutting, line splitting and sorting. Those on StringsFileTest save and load through a
 * machine whose drives lie in a temporary folder, and compare the raw bytes on the host side, so
 * that line ends are seen exactly as written.
 */
#include "platform/ui/strings.h"

#include <gtest/gtest.h>

#include "platform/ui/ui_test_support.h"

namespace ui {
namespace {

using testing::UiTest;
using Rows = std::vector<std::string>;

// Builds the rows through Add on an unsorted list, so they keep the given order.
TStrings listOf(const Rows& rows) {
  TStrings s;
  for (const auto& r : rows) s.Add(r);
  return s;
}

TEST(StringsTest, AddReturnsTheNewRowAndDeleteOfAMissingRowDoesNothing) {
  TStrings s;
  EXPECT_EQ(s.Add("a"), 0);
  EXPECT_EQ(s.Add("b"), 1);
  EXPECT_EQ(s.Add("c"), 2);
  // Row 3 is the first one past the end, the nearest miss on that side.
  for (int missing : {-1, 3, 100}) s.Delete(missing);
  EXPECT_EQ(s.items(), (Rows{"a", "b", "c"}));
  s.Delete(1);
  EXPECT_EQ(s.items(), (Rows{"a", "c"}));
}

TEST(StringsTest, MoveTakesTheItemOutAndInsertsItAtTheNewRow) {
  struct Case {
    int from, to;
    Rows expected;
  } cases[] = {
      {1, 4, {"0", "2", "3", "4", "1"}},  // down: the rows between move up by one
      {4, 1, {"0", "4", "1", "2", "3"}},  // up: the rows between move down by one
      {2, 3, {"0", "1", "3", "2", "4"}},
      {2, 2, {"0", "1", "2", "3", "4"}},
      {5, 0, {"0", "1", "2", "3", "4"}},   // a missing row: nothing
      {0, 5, {"0", "1", "2", "3", "4"}},   // no item is lost to a bad target
      {-1, 2, {"0", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so that one move cannot affect the next.
    TStrings s = listOf({"0", "1", "2", "3", "4"});
    s.Move(c.from, c.to);
    EXPECT_EQ(s.items(), c.expected) << c.from << " -> " << c.to;
  }
}

// Room made for more rows changes no row and tells the owner nothing; the
// rows added into it then stay where they are in memory, none moved.
TEST(StringsTest, CapacityMakesRoomWithoutChangingARow) {
  TStrings s = listOf({"a", "b", "c"});
  int notices = 0;
  // The hook is set after the rows are added, so that only notices from setCapacity are counted.
  s.setChangeHook([&](const StringsChange&) { ++notices; });
  s.setCapacity(1000);
  s.setCapacity(2);  // less than there are: nothing
  EXPECT_EQ(s.items(), (Rows{"a", "b", "c"}));
  EXPECT_EQ(notices, 0);
  const std::string* first = &s.items()[0];
  // 3 rows and 997 more make exactly the 1000 reserved, so the vector must not reallocate and the
  // first item's address holds.
  for (int i = 0; i < 997; ++i) s.Add("x");
  EXPECT_EQ(&s.items()[0], first);
  EXPECT_EQ(s.Count(), 1000);
}

TEST(StringsTest, ReadingOrReplacingAMissingRowIsAnError) {
  TStrings s = listOf({"N"});
  s.setStrings(0, "Y");
  EXPECT_EQ(s[0], "Y");
  EXPECT_THROW(s[1], EStringListError);
  EXPECT_THROW(s.setStrings(-1, "x"), EStringListError);
  try {
    (void)s.Strings(5);
  } catch (const dos::Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds");
  }
}

TEST(StringsTest, ItemsKeepOnlyWhatStandsBeforeANul) {
  TStrings s;
  // The explicit length is needed: built from the literal alone, the string would end at the first
  // NUL and the cut would go untested.
  s.Add(std::string("Vela\0\0\0\0", 8));
  s.Insert(0, std::string("a\0b", 3));
  EXPECT_EQ(s.items(), (Rows{"a", "Vela"}));
  EXPECT_EQ(s.IndexOf("VELA"), 1);  // without regard to case
  EXPECT_EQ(s.IndexOf("Velo"), -1);
}

TEST(StringsTest, TextSplitsAtCrLfLoneCrAndLoneLfAndEndsAtNul) {
  TStrings s;
  // The length 27 takes in the NUL and "Lost" after it, which must not become a row.
  s.setText(std::string("Main\r\nGames\rTools\nLast\0Lost", 27));
  EXPECT_EQ(s.items(), (Rows{"Main", "Games", "Tools", "Last"}));
  // Text writes CR LF after every row, whatever line end came in, and also after the last, which
  // had none.
  EXPECT_EQ(s.Text(), "Main\r\nGames\r\nTools\r\nLast\r\n");
  s.setText("");
  EXPECT_EQ(s.Count(), 0);
}

TEST(StringsTest, SortedListPutsEachItemInItsPlaceAndKeepsDuplicates) {
  TStrings s;
  s.setSorted(true);
  // "accessories" must come first although its small 'a' has a higher byte value than 'G' or 'M'.
  s.setText("Main\r\naccessories\r\nGames\r\n");
  EXPECT_EQ(s.Add("Vela"), 3);
  // Equal to "Games" at row 1 without regard to case, so it goes to row 2 and pushes "Main" to 3.
  EXPECT_EQ(s.Add("games"), 2);  // after the equal one
  EXPECT_EQ(s.items(), (Rows{"accessories", "Games", "games", "Main", "Vela"}));
}

class StringsFileTest : public UiTest {};

TEST_F(StringsFileTest, SaveWritesEveryItemFollowedByCrLf) {
  // The empty item in the middle must still produce a CR LF of its own.
  listOf({"C:\\DIST\\A.EXE", "", "Y"}).SaveToFile(machine, "C:\\P.BL1");
  EXPECT_EQ(hostRead(c() / "P.BL1"), "C:\\DIST\\A.EXE\r\n\r\nY\r\n");
  TStrings().SaveToFile(machine, "C:\\E.BL1");
  EXPECT_EQ(hostRead(c() / "E.BL1"), "");
}

TEST_F(StringsFileTest, LoadFollowsTheLineRules) {
  std::string longLine(300, 'x');
  struct Case {
    std::string bytes;
    Rows expected;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},             // lone CR, lone LF, last line without end
      {"a\n\rb", {"a", "", "b"}},               // LF then CR: two line ends
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},  // Ctrl-Z ends the text
      {"\x1a" "a\r\n", {}},
      {longLine + "\r\nz", {std::string(255, 'x'), "z"}},
      {"", {}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) {
    // The loop variable c hides the fixture's c(), hence this->.
    hostWrite(this->c() / "L.BL1", c.bytes);
    // The old row shows that loading replaces the rows, even when the file is empty.
    TStrings s = listOf({"old"});
    s.LoadFromFile(machine, "C:\\L.BL1");
    EXPECT_EQ(s.items(), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(StringsFileTest, AFileThatCannotBeOpenedIsReportedBeforeTheRowsChange) {
  TStrings s = listOf({"kept"});
  try {
    s.LoadFromFile(machine, "C:\\NONE\\P.BL2");
    // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const dos::EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file C:\\NONE\\P.BL2");
  }
  // The first path lacks its folder, this one only the file; both must give the same error type
  // and keep the row.
  EXPECT_THROW(s.LoadFromFile(machine, "C:\\MISSING.BL1"), dos::EFOpenError);
  EXPECT_EQ(s.items(), (Rows{"kept"}));
}

TEST_F(StringsFileTest, AFileThatCannotBeCreatedOrFilledIsReported) {
  try {
    listOf({"a"}).SaveToFile(machine, "C:\\NONE\\P.BL1");
    ADD_FAILURE() << "no error";
  } catch (const dos::EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file C:\\NONE\\P.BL1");
  }
  std::filesystem::create_directories(temp / "full");
  // On this drive creating the file succeeds but every write moves 0 bytes, so the error must come
  // from the write, not from the creation.
  machine.mount('E', std::make_shared<testing::FullDrive>(temp / "full", ""));
  try {
    listOf({"a"}).SaveToFile(machine, "E:\\P.BL1");
    ADD_FAILURE() << "no error";
  } catch (const dos::EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

}  // namespace
}  // namespace ui

#include "platform/ui/list_box.h"

#include <gtest/gtest.h>

#include "platform/ui/ui_test_support.h"

namespace ui {
namespace {

class ListBoxTest : public testing::UiTest {
 protected:
  ListBoxTest() {
    list.setBounds(8, 72, 49, 98);  // 6 rows of 16 pixels
    for (int i = 0; i < 20; ++i) list.Items().Add(std::to_string(i));
  }
  TListBox list{&form, "DiskNoBox"};
};

TEST_F(ListBoxTest, VisibleRowsAreTheHeightDivTheRowHeight) {
  EXPECT_EQ(list.ItemHeight(), 16);
  EXPECT_EQ(list.VisibleRows(), 6);
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(ListBoxTest, SettingItemIndexScrollsJustFarEnoughToShowTheRow) {
  struct Step {
    int set, index, top;
  } steps[] = {
      {7, 7, 2},     // below the last visible row: it becomes the last visible
      {3, 3, 2},     // already visible: no scrolling
      {2, 2, 2},
      {1, 1, 1},     // above the top: it becomes the top row
      {19, 19, 14},
      {-1, -1, 14},  // no selection, no scrolling
      {25, -1, 14},  // a row that does not exist: no selection
  };
  for (const Step& s : steps) {
    list.setItemIndex(s.set);
    EXPECT_EQ(list.ItemIndex(), s.index) << "set " << s.set;
    EXPECT_EQ(list.TopIndex(), s.top) << "set " << s.set;
  }
}

TEST_F(ListBoxTest, TopIndexMakesTheRowTheFirstVisibleAsFarAsTheListReaches) {
  for (auto [set, top] : {std::pair{2, 2}, {14, 14}, {18, 14}, {-3, 0}}) {
    list.setTopIndex(set);
    EXPECT_EQ(list.TopIndex(), top) << "set " << set;
  }
  list.setTopIndex(14);
  list.Items().Delete(19);  // 19 rows now: the top follows to 13
  EXPECT_EQ(list.TopIndex(), 13);
  list.Items().Clear();
  EXPECT_EQ(list.TopIndex(), 0);
}

TEST_F(ListBoxTest, TheSelectionFollowsItsRowAndGoesWithADeletedOrReplacedRow) {
  list.setItemIndex(5);
  list.Items().Delete(2);
  EXPECT_EQ(list.ItemIndex(), 4);
  EXPECT_EQ(list.Items()[list.ItemIndex()], "5");
  list.Items().Insert(0, "new");
  EXPECT_EQ(list.ItemIndex(), 5);
  list.Items().setStrings(5, "Y");  // replacing the selected row drops the selection
  EXPECT_EQ(list.ItemIndex(), -1);
  list.setItemIndex(3);
  list.Items().Delete(3);
  EXPECT_EQ(list.ItemIndex(), -1);
}

// What the form's mouse handlers see of the selection, in order.
struct Seen {
  std::vector<std::string> events;
};

TEST_F(ListBoxTest, ALeftPressAndMovesWithTheButtonHeldMoveTheSelectionBeforeTheHandlers) {
  Seen seen;
  auto note = [&](const char* what) { seen.events.push_back(what + std::to_string(list.ItemIndex())); };
  list.OnClick = [&](TComponent*) { note("click"); };
  list.OnMouseDown = [&](TComponent* s, TMouseButton b, TShiftState, int, int) {
    EXPECT_EQ(s, &list);
    note(b == mbLeft ? "down" : "rdown");
  };
  list.OnMouseMove = [&](TComponent*, TShiftState, int, int) { note("move"); };
  list.OnMouseUp = [&](TComponent*, TMouseButton, TShiftState, int, int) { note("up"); };

  list.userMouseDown(mbLeft, ssLeft, 10, 35);  // row 2
  list.userMouseMove(ssLeft, 10, 40);          // still row 2: no click
  list.userMouseMove(ssLeft, 10, 85);          // row 5
  list.userMouseUp(mbLeft, 0, 10, 85);
  list.userMouseMove(0, 10, 5);                // button up: selection stays
  list.userMouseDown(mbRight, ssRight, 10, 5); // other buttons select nothing
  EXPECT_EQ(seen.events, (std::vector<std::string>{"click2", "down2", "move2", "click5", "move5",
                                                   "up5", "move5", "rdown5"}));
}

TEST_F(ListBoxTest, AnErrorInTheClickHandlerLeavesTheMouseHandlingGoing) {
  list.OnClick = [&](TComponent*) { throw dos::EInOutError(dos::kAccessDenied); };
  int downs = 0;
  list.OnMouseDown = [&](TComponent*, TMouseButton, TShiftState, int, int) { ++downs; };
  dialogs.answerMessageBox(IDOK);
  dialogs.answerMessageBox(IDOK);
  list.userMouseDown(mbLeft, ssLeft, 10, 20);
  list.userMouseMove(ssLeft, 10, 40);  // still tracking the held button
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(dialogs.last(ScriptedDialogs::Kind::MessageBox).text, "File access denied.");
}

TEST_F(ListBoxTest, DraggingPastTheLastVisibleRowScrollsTheList) {
  list.userMouseDown(mbLeft, ssLeft, 10, 90);  // row 5
  list.userMouseMove(ssLeft, 10, 130);         // two rows below the list
  EXPECT_EQ(list.ItemIndex(), 8);
  EXPECT_EQ(list.TopIndex(), 3);
  list.userMouseMove(ssLeft, 10, -20);         // above the list: row 3 + (-2)
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(list.TopIndex(), 1);
}

TEST_F(ListBoxTest, ArrowKeysMoveTheSelectionAndClickOnEveryStep) {
  int clicks = 0;
  list.OnClick = [&](TComponent*) { ++clicks; };
  list.userKeyDown(VK_DOWN, 0);  // no selection: the first row
  list.userKeyDown(VK_DOWN, 0);
  list.userKeyDown(VK_DOWN, 0);
  list.userKeyDown(VK_UP, 0);
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(clicks, 4);
  list.userKeyDown(VK_END, 0);
  EXPECT_EQ(list.ItemIndex(), 19);
  EXPECT_EQ(list.TopIndex(), 14);
  list.userKeyDown(VK_DOWN, 0);  // at the end: no change, no click
  EXPECT_EQ(clicks, 5);
}

TEST_F(ListBoxTest, SelectingByProgramRunsNoClickAndADisabledListIgnoresTheUser) {
  int clicks = 0;
  list.OnClick = [&](TComponent*) { ++clicks; };
  list.setItemIndex(4);
  EXPECT_EQ(clicks, 0);
  list.setEnabled(false);
  list.userMouseDown(mbLeft, ssLeft, 0, 0);
  EXPECT_EQ(list.ItemIndex(), 4);
  EXPECT_EQ(clicks, 0);
}

// While held, the list's own state follows every change (the selection goes
// with a replaced row, the top row stays in reach) and its observers hear
// nothing; the end of the hold tells each aspect that changed once, in the
// order rows, selection, top row, naming no rows. Holds nest, and an error
// leaving the scope still ends it.
TEST_F(ListBoxTest, AHeldListTellsItsObserversOnceWhenTheHoldEnds) {
  std::vector<Aspect> told;
  std::vector<int> rows;
  list.addObserver([&](TComponent&, const Change& c) {
    told.push_back(c.aspect);
    rows.push_back(c.row);
  });
  list.setItemIndex(9);
  list.setTopIndex(8);
  told.clear();
  rows.clear();
  {
    UpdateHold outer{&list};
    {
      UpdateHold inner{&list};
      list.Items().setStrings(9, "nine");  // the selected row: no row selected
      for (int i = 0; i < 15; ++i) list.Items().Delete(list.Items().Count() - 1);
      EXPECT_EQ(list.ItemIndex(), -1);
      EXPECT_EQ(list.TopIndex(), 0);  // 5 rows left: the top row follows
    }
    EXPECT_TRUE(told.empty());  // still held by the outer hold
    list.Items().Add("new");
  }
  EXPECT_EQ(told, (std::vector<Aspect>{Aspect::Items, Aspect::Selection, Aspect::Scroll}));
  EXPECT_EQ(rows, (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(list.Items().Count(), 6);

  told.clear();
  try {
    UpdateHold hold{&list};
    list.Items().Add("more");
    list.Items()[40];  // EStringListError
  } catch (const EStringListError&) {
  }
  EXPECT_EQ(told, std::vector<Aspect>{Aspect::Items});
  list.Items().Add("after");  // told at once again
  EXPECT_EQ(told.size(), 2u);
}

}  // namespace
}  // namespace ui

// Popup menus: popping up by the right button and the menu key, choosing
// an entry, and what the menu shows.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/ui_test_support.h"

namespace ui {
namespace {

using testing::chooseEntry;
using testing::menuEntry;
using testing::pressMenuKey;
using testing::rightClick;
using testing::shownMenu;
using testing::UiTest;
using Kind = ScriptedDialogs::Kind;
using Lines = std::vector<std::string>;

// A list of ten rows with a menu: an entry, a separator, a submenu of three
// formats, a hidden entry; every event the user's actions raise is logged.
class MenuTest : public UiTest {
 protected:
  // Builds the menu the tests share. The list is 96 pixels high with rows of 16, so six of its ten
  // rows show, and row 3 starts out selected in view.
  MenuTest() {
    list.setBounds(8, 8, 100, 96);  // six rows
    for (int i = 0; i < 10; ++i) list.Items().Add("row " + std::to_string(i));
    list.setItemIndex(3);
    list.setPopupMenu(&menu);
    arrange.setCaption("&Arrange for fewest disks");
    line.setCaption("-");
    format.setCaption("Floppy format");
    f144.setCaption("3.5\"  -  1.44M");
    f720.setCaption("3.5\"  -  720K");
    f360.setCaption("5.25\"  -  360K");
    hidden.setCaption("Hidden");
    hidden.setVisible(false);
    menu.Items().Add(&arrange);
    menu.Items().Add(&line);
    menu.Items().Add(&format);
    menu.Items().Add(&hidden);
    for (TMenuItem* item : {&f144, &f720, &f360}) {
      format.Add(item);
      // One handler serves all three formats and tells them apart by Sender, which userChoose
      // passes as the chosen item; that makes the cast to TMenuItem valid.
      item->OnClick = [this](TComponent* sender) {
        log.push_back("format " + static_cast<TMenuItem*>(sender)->Caption());
      };
    }
    arrange.OnClick = [this](TComponent* sender) {
      log.push_back(sender == &arrange ? "arrange" : "arrange from another sender");
    };
    menu.OnPopup = [this](TComponent* sender) {
      log.push_back(sender == &menu ? "popup" : "popup from another sender");
      // Set here and not in the constructor, so a mark seen in the shown menu proves that OnPopup
      // ran before it.
      f720.setChecked(true);
    };
    list.OnClick = [this](TComponent*) { log.push_back("list click"); };
    list.OnMouseDown = [this](TComponent*, TMouseButton button, TShiftState, int, int) {
      log.push_back("down " + std::to_string(button));
    };
    list.OnMouseUp = [this](TComponent*, TMouseButton button, TShiftState, int, int) {
      log.push_back("up " + std::to_string(button));
    };
  }

  // Members are destroyed in reverse order: the items leave their submenus first, then the menu
  // takes itself off the list, which still exists at that point.
  TListBox list{&form, "List"};
  TPopupMenu menu{&form, "ListMenu"};
  TMenuItem arrange{&form, "ArrangeItem"};
  TMenuItem line{&form, "N1"};
  TMenuItem format{&form, "FormatItem"};
  TMenuItem f144{&form, "Format144"};
  TMenuItem f720{&form, "Format720"};
  TMenuItem f360{&form, "Format360"};
  TMenuItem hidden{&form, "HiddenItem"};
  Lines log;
};

TEST_F(MenuTest, ARightClickKeepsTheSelectionAndPopsUpTheMenuAfterTheMouseEvents) {
  // 70 / 16 gives row 4, deliberately not the selected row 3, so a selection moved by the right
  // button would be noticed.
  TPopupMenu* open = rightClick(list, 20, 70);  // over row 4
  ASSERT_EQ(open, &menu);
  EXPECT_EQ(list.ItemIndex(), 3);
  EXPECT_EQ(list.TopIndex(), 0);
  EXPECT_FALSE(list.tracking());
  // The right button's own events, then OnPopup; no click of the list.
  EXPECT_EQ(log, (Lines{"down 1", "up 1", "popup"}));
  EXPECT_EQ(menu.PopupComponent(), &list);
  EXPECT_EQ(menu.PopupPoint(), (TPoint{20, 70}));
  // The marks OnPopup set are shown; the hidden entry is not.
  EXPECT_EQ(shownMenu(menu), (Lines{"&Arrange for fewest disks", "-", "Floppy format >", "  3.5\"  -  1.44M",
                                    "  [x] 3.5\"  -  720K", "  5.25\"  -  360K"}));

  log.clear();
  EXPECT_TRUE(chooseEntry(menu, {"Arrange for fewest disks"}));
  EXPECT_EQ(log, Lines{"arrange"});
  EXPECT_FALSE(menu.isOpen());
  EXPECT_EQ(menu.PopupComponent(), nullptr);
  EXPECT_TRUE(shownMenu(menu).empty());
  EXPECT_EQ(list.ItemIndex(), 3);
}

TEST_F(MenuTest, TheLeftAndMiddleButtonsPopUpNothing) {
  // Shows first that the menu does open at this spot, so its staying closed below is due to the
  // buttons alone.
  EXPECT_EQ(rightClick(list, 20, 70), &menu);
  menu.userDismiss();
  log.clear();
  list.userMouseDown(mbLeft, ssLeft, 20, 70);
  list.userMouseUp(mbLeft, 0, 20, 70);
  list.userMouseDown(mbMiddle, ssMiddle, 20, 40);
  list.userMouseUp(mbMiddle, 0, 20, 40);
  EXPECT_FALSE(menu.isOpen());
  EXPECT_EQ(list.ItemIndex(), 4);  // the left press moved the selection
  // The list's click comes before "down 0", as the left press moves the selection from 3 to 4
  // before OnMouseDown runs.
  EXPECT_EQ(log, (Lines{"list click", "down 0", "up 0", "down 2", "up 2"}));
}

TEST_F(MenuTest, TheMenuKeyAndShiftF10PopItUpOverTheSelectedRow) {
  ASSERT_EQ(pressMenuKey(list), &menu);
  // Half the width is 50, cut to 16 to stay near the row's text; row 3 starts at 48 and its middle
  // is 8 further down.
  EXPECT_EQ(menu.PopupPoint(), (TPoint{16, 3 * 16 + 8}));
  EXPECT_EQ(list.ItemIndex(), 3);
  EXPECT_EQ(log, Lines{"popup"});
  menu.userDismiss();
  EXPECT_FALSE(menu.isOpen());

  // F10 alone is no menu key; Shift+F10 is.
  list.userKeyDown(VK_F10, 0);
  EXPECT_FALSE(menu.isOpen());
  list.setTopIndex(2);
  ASSERT_EQ(pressMenuKey(list, true), &menu);
  // With the top index at 2, the selected item 3 is the second row shown, hence row 1.
  EXPECT_EQ(menu.PopupPoint(), (TPoint{16, 1 * 16 + 8}));
  EXPECT_TRUE(chooseEntry(menu, {"Floppy format", "5.25\"  -  360K"}));
  EXPECT_EQ(log, (Lines{"popup", "popup", "format 5.25\"  -  360K"}));

  // A selection out of view, and none at all: the middle of the list; an
  // empty list pops it up as well.
  list.setTopIndex(4);
  ASSERT_EQ(pressMenuKey(list), &menu);
  // The selected item 3 lies above top index 4, which makes the row -1; the point falls back to
  // half of 100 by 96.
  EXPECT_EQ(menu.PopupPoint(), (TPoint{50, 48}));
  list.Items().Clear();
  // The menu is still open from the key press before; userPopUp closes it and opens it anew.
  ASSERT_EQ(pressMenuKey(list), &menu);
  EXPECT_EQ(menu.PopupPoint(), (TPoint{50, 48}));
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(MenuTest, ADisabledListOrOneWithoutAMenuPopsUpNothing) {
  list.setEnabled(false);
  EXPECT_EQ(rightClick(list, 20, 20), nullptr);
  EXPECT_EQ(pressMenuKey(list), nullptr);
  list.setEnabled(true);
  list.setPopupMenu(nullptr);
  EXPECT_EQ(rightClick(list, 20, 20), nullptr);
  EXPECT_EQ(pressMenuKey(list), nullptr);
  EXPECT_FALSE(menu.isOpen());
  // The one pair comes from the click made while the list was enabled but had no menu; the
  // disabled list raised no mouse events.
  EXPECT_EQ(log, (Lines{"down 1", "up 1"}));
  // Other controls carry menus too.
  TButton button{&form, "Button1"};
  button.setBounds(0, 200, 60, 24);
  button.setPopupMenu(&menu);
  ASSERT_EQ(rightClick(button, 5, 6), &menu);
  EXPECT_EQ(menu.PopupPoint(), (TPoint{5, 6}));
  ASSERT_EQ(pressMenuKey(button), &menu);
  // A button has no rows, so the key takes the middle of its 60 by 24 pixels.
  EXPECT_EQ(menu.PopupPoint(), (TPoint{30, 12}));
}

TEST_F(MenuTest, OnlyAVisibleEnabledEntryOfTheOpenMenuIsChosen) {
  // Closed: nothing is chosen.
  EXPECT_FALSE(menu.userChoose(arrange));
  // chooseEntry reports a refused choice as a test failure of its own, so the macro catches that
  // failure and checks its text.
  EXPECT_NONFATAL_FAILURE(chooseEntry(menu, {"Arrange for fewest disks"}), "is not open");
  ASSERT_EQ(rightClick(list, 10, 10), &menu);
  // Disabled while the menu is already open: userChoose reads the state at the moment of the
  // choice, not at the pop-up.
  arrange.setEnabled(false);
  EXPECT_EQ(shownMenu(menu)[0], "&Arrange for fewest disks (grey)");
  EXPECT_FALSE(menu.userChoose(arrange));
  EXPECT_FALSE(menu.userChoose(hidden));
  EXPECT_FALSE(menu.userChoose(line));
  EXPECT_FALSE(menu.userChoose(format));  // a submenu opens, it is not chosen
  TMenuItem stray{&form, "Stray"};
  stray.setCaption("Not in the menu");
  // The stray item is visible and enabled, but has no parent, so the walk up never reaches this
  // menu's root.
  EXPECT_FALSE(menu.userChoose(stray));
  EXPECT_NONFATAL_FAILURE(chooseEntry(menu, {"Floppy format", "8\""}), "has no entry Floppy format > 8\"");
  EXPECT_NONFATAL_FAILURE(chooseEntry(menu, {"Arrange for fewest disks"}), "cannot be chosen");
  // An entry of a grey submenu is grey as well.
  format.setEnabled(false);
  // f144 itself is still enabled; the refusal comes from its parent, met on the walk up to the
  // root.
  EXPECT_FALSE(menu.userChoose(f144));
  EXPECT_TRUE(menu.isOpen());
  format.setEnabled(true);
  EXPECT_TRUE(menu.userChoose(f144));
  // The single format line shows that none of the refused choices ran a handler, and that they
  // left the menu open for the last one.
  EXPECT_EQ(log, (Lines{"down 1", "up 1", "popup", "format 3.5\"  -  1.44M"}));
}

TEST_F(MenuTest, AnErrorInOnClickOrOnPopupShowsTheExceptionBoxAndTheMenuIsClosed) {
  arrange.OnClick = [](TComponent*) { throw dos::EInOutError(dos::kFileNotFound); };
  ASSERT_EQ(rightClick(list, 10, 10), &menu);
  // Queued before the choice, because the box is asked for while the handler's error is being
  // dispatched; a question without an answer fails the test.
  dialogs.answerMessageBox(IDOK);
  // True in spite of the error: the menu was closed before the handler ran, and the entry counts
  // as chosen.
  EXPECT_TRUE(chooseEntry(menu, {"Arrange for fewest disks"}));
  EXPECT_EQ(dialogs.last(Kind::MessageBox).text, "File not found.");
  EXPECT_EQ(dialogs.last(Kind::MessageBox).icon, MB_ICONSTOP);
  EXPECT_FALSE(menu.isOpen());

  menu.OnPopup = [](TComponent*) { throw std::runtime_error("No project"); };
  dialogs.answerMessageBox(IDOK);
  // The failed dispatch makes userPopUp return before it sets the menu open.
  EXPECT_EQ(rightClick(list, 10, 10), nullptr);
  // The box shows the error's text with a full stop added.
  EXPECT_EQ(dialogs.last(Kind::MessageBox).text, "No project.");
  EXPECT_FALSE(menu.isOpen());
}

TEST_F(MenuTest, AMenuWithoutVisibleEntriesStaysClosed) {
  // Hides the last three visible entries during the pop-up itself, so this passes only if
  // visibility is looked at after OnPopup. The formats inside the hidden submenu do not count, as
  // only direct items are looked at.
  menu.OnPopup = [this](TComponent*) {
    for (TMenuItem* item : {&arrange, &line, &format}) item->setVisible(false);
  };
  EXPECT_EQ(rightClick(list, 10, 10), nullptr);
  EXPECT_EQ(pressMenuKey(list), nullptr);
  // A submenu of hidden entries is a plain entry.
  menu.OnPopup = nullptr;
  format.setVisible(true);
  for (TMenuItem* item : {&f144, &f720, &f360}) item->setVisible(false);
  ASSERT_EQ(rightClick(list, 10, 10), &menu);
  // No ">" follows the caption, as hasVisibleItems is false for the submenu now; for the same
  // reason userChoose accepts it below.
  EXPECT_EQ(shownMenu(menu), Lines{"Floppy format"});
  bool chosen = false;
  format.OnClick = [&](TComponent*) { chosen = true; };
  EXPECT_TRUE(chooseEntry(menu, {"Floppy format"}));
  EXPECT_TRUE(chosen);
}

TEST_F(MenuTest, ItemsAreTheFormsComponentsAndMoveBetweenSubmenus) {
  EXPECT_EQ(form.FindComponent("Format720"), &f720);
  EXPECT_EQ(form.FindComponent("ListMenu"), &menu);
  EXPECT_EQ(menu.asControl(), nullptr);
  EXPECT_EQ(f720.asControl(), nullptr);
  // The root item is no component of the form.
  for (TComponent* c : form.Components()) EXPECT_NE(c, &menu.Items());
  EXPECT_EQ(menu.Items().Count(), 4);
  EXPECT_EQ(format.Parent(), &menu.Items());
  EXPECT_EQ(f720.Parent(), &format);
  EXPECT_EQ(menu.Items().Find("arrange for fewest disks"), nullptr);  // the case counts
  EXPECT_EQ(menu.Items().Find("&Arrange for fewest disks"), &arrange);
  EXPECT_EQ(menu.Items().Find("Arrange for fewest disks"), &arrange);
  EXPECT_EQ(StripHotkey("A&&B &Cd&"), "A&B Cd");

  // Added elsewhere, an item leaves the submenu it was in.
  menu.Items().Insert(0, &f360);
  // Insert took f360 out of its old submenu first, leaving f144 and f720.
  EXPECT_EQ(format.Count(), 2);
  EXPECT_EQ(menu.Items().IndexOf(&f360), 0);
  EXPECT_EQ(f360.Parent(), &menu.Items());
  // An item never goes into itself or its own submenus.
  f144.Add(&format);
  format.Add(&format);
  EXPECT_EQ(format.Parent(), &menu.Items());
  EXPECT_EQ(f144.Count(), 0);
  {
    TMenuItem gone{&form, "Gone"};
    format.Add(&gone);
    EXPECT_EQ(format.Count(), 3);
  }
  // The destructor of the local item took it out of the submenu at the end of the block.
  EXPECT_EQ(format.Count(), 2);
  // With two items the valid indexes are 0 and 1, so the count itself is already outside.
  EXPECT_EQ(format.Items(2), nullptr);
  format.Remove(&f144);
  EXPECT_EQ(f144.Parent(), nullptr);
  ASSERT_EQ(rightClick(list, 10, 10), &menu);
  // f360 leads because it was inserted at 0, and f720 is all that is left in the submenu, its mark
  // set by OnPopup at this pop-up.
  EXPECT_EQ(shownMenu(menu), (Lines{"5.25\"  -  360K", "&Arrange for fewest disks", "-", "Floppy format >",
                                    "  [x] 3.5\"  -  720K"}));
}

TEST_F(MenuTest, AMenuThatGoesAwayLeavesTheControlsThatCarriedIt) {
  auto other = std::make_unique<TPopupMenu>(&form, "OtherMenu");
  TListBox second{&form, "Second"};
  second.setPopupMenu(other.get());
  // The destructor goes through the form's components and clears the menu only from controls that
  // carry this very one, so the first list keeps its own.
  other.reset();
  EXPECT_EQ(second.PopupMenu(), nullptr);
  EXPECT_EQ(list.PopupMenu(), &menu);
  EXPECT_EQ(rightClick(second, 5, 5), nullptr);
}

}  // namespace
}  // namespace ui

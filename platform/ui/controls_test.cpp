// The simple controls: edits, combo boxes, scroll bars, gauges, buttons,
// check boxes, timers and the look that controls inherit.

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/ui_test_support.h"

namespace ui {
namespace {

using testing::UiTest;
using namespace std::string_literals;

class ControlsTest : public UiTest {};

TEST_F(ControlsTest, EditKeepsTheTextBeforeItsFirstNulAndAtMostMaxLength) {
  TEdit edit{&form, "Edit1"};
  int changes = 0;
  edit.OnChange = [&](TComponent*) { ++changes; };
  // The s suffix keeps the NULs in the string, so setText gets all 15 characters and keeps the
  // seven before the first NUL.
  edit.setText("C:\\VELA\0\0\0\0\0\0\0\0"s);
  EXPECT_EQ(edit.Text(), "C:\\VELA");
  edit.setText("C:\\VELA\0other"s);  // the same kept text: no change
  EXPECT_EQ(changes, 1);

  edit.setMaxLength(4);
  EXPECT_EQ(edit.Text(), "C:\\V");
  edit.userSetText("ABCDEFG");
  EXPECT_EQ(edit.Text(), "ABCD");
  edit.setReadOnly(true);
  edit.userSetText("typed");
  EXPECT_EQ(edit.Text(), "ABCD");
}

class ComboTest : public UiTest {
 protected:
  ComboTest() {
    // Loaded before the handlers are bound, so both counters start at zero. Row 0 is the 720K
    // entry, row 1 the 360K and row 2 the 1.44M.
    combo.Items().setText("3.5\"  - 720K\r\n5.25\" - 360K\r\n3.5\"  - 1.44M\r\n");
    combo.OnClick = [&](TComponent*) { ++clicks; };
    combo.OnChange = [&](TComponent*) { ++changes; };
  }
  TComboBox combo{&form, "FlopFmtComb"};
  int clicks = 0, changes = 0;
};

TEST_F(ComboTest, SelectingByProgramShowsTheEntryWithoutRunningTheHandlers) {
  combo.setText("typed");
  // Setting the text above raised OnChange, so the count starts again for the selections by
  // program.
  changes = 0;
  combo.setItemIndex(2);
  EXPECT_EQ(combo.Text(), "3.5\"  - 1.44M");
  combo.setItemIndex(7);  // out of range: no entry, the text stays
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "3.5\"  - 1.44M");
  combo.setItemIndex(-1);  // -1: no entry and an empty text
  EXPECT_EQ(combo.Text(), "");
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(changes, 0);

  // The text is empty by now, so choosing row 0 changes it and runs OnChange as well as OnClick.
  combo.userSelect(0);
  EXPECT_EQ(combo.Text(), "3.5\"  - 720K");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ComboTest, ClearEmptiesTextAndItemsAndASortedComboSortsWhatIsAdded) {
  combo.setText("ComboBox1");
  combo.Clear();
  EXPECT_EQ(combo.Text(), "");
  EXPECT_EQ(combo.Items().Count(), 0);

  combo.setSorted(true);
  combo.Items().setText("Main\r\nGames\r\nAccessories");
  // The explicit length of 12 passes Vela and eight NULs; the list is expected to keep only the
  // four letters.
  combo.Items().Add(std::string("Vela\0\0\0\0\0\0\0\0", 12));
  combo.Items().Add("Games");
  combo.setText(std::string("Vela\0\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(combo.Items().items(),
            (std::vector<std::string>{"Accessories", "Games", "Games", "Main", "Vela"}));
  EXPECT_EQ(combo.Text(), "Vela");
}

TEST_F(ComboTest, ADropDownListShowsOnlyItsEntries) {
  combo.setStyle(csDropDownList);
  // The small k still matches row 1, and the text shown takes the item's own spelling with a
  // capital K.
  combo.setText("5.25\" - 360k");
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Text(), "5.25\" - 360K");
  combo.setText("nothing like it");
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "");
}

TEST_F(ControlsTest, ScrollBarDefaultsAndAMaximumBelowThePositionMovesIt) {
  TScrollBar bar{&form, "MyScroll"};
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.SmallChange(), 1);
  EXPECT_EQ(bar.LargeChange(), 1);
  bar.setMax(4);
  bar.setPosition(4);
  // Position 4 lies beyond the new maximum and is pulled down to 1.
  bar.setMax(1);
  EXPECT_EQ(bar.Position(), 1);
  bar.setPosition(9);
  EXPECT_EQ(bar.Position(), 1);
  bar.setMax(14);
  EXPECT_EQ(bar.Position(), 1);
}

TEST_F(ControlsTest, ScrollEventSeesTheNewPositionClampedIntoTheRange) {
  TScrollBar bar{&form, "MyScroll"};
  bar.SetParams(0, 0, 14);
  bar.setLargeChange(6);
  std::vector<std::pair<int, int>> seen;  // ScrollPos, Position
  // Records both values to show that Position has moved before the handler runs.
  bar.OnScroll = [&](TComponent*, TScrollCode, int& pos) { seen.emplace_back(pos, bar.Position()); };
  bar.userScroll(scLineDown);
  bar.userScroll(scPageDown);
  // From 7 the track to 30 stops at 14; a page of 6 up then gives 8.
  bar.userScroll(scTrack, 30);
  bar.userScroll(scPageUp);
  bar.userScroll(scTop);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {7, 7}, {14, 14}, {8, 8}, {0, 0}}));

  // pos is a reference, so the handler's 3 replaces the 14 that scBottom would give.
  bar.OnScroll = [](TComponent*, TScrollCode, int& pos) { pos = 3; };
  bar.userScroll(scBottom);
  EXPECT_EQ(bar.Position(), 3);
}

TEST_F(ControlsTest, GaugeIgnoresValuesOutsideItsRangeAndEqualValuesAndRepaintsAtOnce) {
  TGauge gauge{&form, "Gauge1"};
  std::vector<int> painted;
  gauge.addObserver([&](TComponent&, const Change& c) {
    if (c.aspect == Aspect::Value) painted.push_back(gauge.Progress());
  });
  // The second 8 and the second 100 are equal values, and 101 and -1 lie outside the range. Had
  // 101 been clamped, a 100 would be painted before the 16.
  for (int v : {8, 8, 101, -1, 16, 100, 100, 0}) gauge.setProgress(v);
  EXPECT_EQ(painted, (std::vector<int>{8, 16, 100, 0}));
  EXPECT_EQ(gauge.Progress(), 0);
  gauge.setProgress(99);
  EXPECT_EQ(gauge.PercentDone(), 99);
}

TEST_F(ControlsTest, ADisabledButtonIgnoresClicksAndACheckBoxTogglesBeforeItsClick) {
  TButton button{&form, "MakeBtn"};
  int clicks = 0;
  button.OnClick = [&](TComponent*) { ++clicks; };
  button.setEnabled(false);
  button.userClick();
  EXPECT_EQ(clicks, 0);
  button.setEnabled(true);
  button.userClick();
  EXPECT_EQ(clicks, 1);

  TCheckBox box{&form, "GInstBox"};
  box.setChecked(true);
  std::vector<bool> seen;
  // Reads the state inside the handler: the box starts checked, so the first click must show false
  // and the second true.
  box.OnClick = [&](TComponent*) { seen.push_back(box.Checked()); };
  box.setChecked(true);  // by program: no click
  box.userClick();
  box.userClick();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(ControlsTest, TimerTicksAfterItsIntervalAndANewIntervalCountsFromTheTick) {
  TTimer timer{&form, "Timer1"};
  std::vector<std::uint64_t> ticks;
  timer.OnTimer = [&](TComponent*) {
    ticks.push_back(clock.now());
    timer.setInterval(100);
  };
  clock.advance(999);
  EXPECT_TRUE(ticks.empty());
  // The clock goes from 999 to 1300. The tick at 1000 sets the interval to 100, so 1100, 1200 and
  // 1300 fall due within this one advance.
  clock.advance(301);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1000, 1100, 1200, 1300}));
  timer.setEnabled(false);
  clock.advance(1000);
  EXPECT_EQ(ticks.size(), 4u);
}

// A program without timers refuses a timer when it is made, rather than
// leaving it silent.
TEST_F(ControlsTest, ATimerInAProgramWithoutTimersIsRefused) {
  NoTimerClock none;
  TApplication timerless{machine, dialogs, none};
  TForm& other = timerless.CreateForm<TForm>();
  EXPECT_THROW(TTimer(&other, "Timer1"), std::logic_error);
  // A constructor that throws after its TComponent base is built runs the base's destructor, which
  // unregisters the component again.
  EXPECT_EQ(other.FindComponent("Timer1"), nullptr);
  TButton button{&other, "Button1"};  // the form goes on
  EXPECT_EQ(other.FindComponent("Button1"), &button);
}

TEST_F(ControlsTest, ControlsTakeTheirParentsColourAndFontUntilGivenTheirOwn) {
  TPanel panel{&form, "Panel1"};
  TLabel label{&form, "Advert"};
  // The label now looks up what it inherits through the panel, and the panel its font through the
  // form.
  label.setParent(&panel);
  form.setColor(rgb(1, 255, 255));
  panel.setColor(clAqua);
  TFont system;
  system.Name = "System";
  system.Height = 13;
  form.setFont(system);
  EXPECT_EQ(label.Color(), clAqua);
  EXPECT_EQ(panel.Font(), system);

  TComboBox combo{&form, "ComboBox1"};
  // Copies the font in effect, System at 13, and adds italic; from here the form's font no longer
  // reaches the combo.
  combo.setFontStyle(fsItalic);
  EXPECT_EQ(combo.Font().Style, unsigned(fsItalic));
  EXPECT_EQ(combo.Font().Name, "System");
  form.setFont(TFont{"Arial", 20});
  EXPECT_EQ(combo.Font().Name, "System");  // its own font now
  EXPECT_EQ(label.Font().Name, "Arial");
}

}  // namespace
}  // namespace ui

#include "platform/qt/renderer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_look.h"
#include "platform/qt/qt_test_support.h"

namespace vqt {
namespace {

// Two lists in the builder's arrangement (the second covers the first's
// right-hand 17 pixels), a third on its own, a gauge, a button, a hidden label.
class SampleForm : public ui::TForm {
 public:
  explicit SampleForm(ui::TApplication& app) : TForm(app, "SampleForm") {
    setCaption("Sample");
    setBounds(0, 0, 400, 300);
    setBorderStyle(ui::bsSingle);
    Left.setBounds(8, 8, 49, 98);
    Right.setBounds(40, 8, 100, 98);
    Alone.setBounds(200, 8, 65, 50);
    Gauge1.setBounds(8, 200, 200, 25);
    Go.setBounds(300, 200, 65, 25);
    Go.setCaption("Go");
    Hidden.setBounds(8, 250, 0, 0);
    Hidden.setCaption("Never shown");
    Hidden.setVisible(false);
    for (int i = 0; i < 10; ++i) {
      Left.Items().Add(std::to_string(i));
      Right.Items().Add("row " + std::to_string(i));
      Alone.Items().Add("x" + std::to_string(i));
    }
    Left.OnMouseMove = [this](ui::TComponent* sender, ui::TShiftState shift, int, int) {
      if (shift & ui::ssLeft) moves.push_back(static_cast<ui::TListBox*>(sender)->ItemIndex());
    };
    Left.OnMouseUp = [this](ui::TComponent*, ui::TMouseButton button, ui::TShiftState, int, int) {
      if (button == ui::mbLeft) ++releases;
    };
    Go.OnClick = [this](ui::TComponent*) {
      const int before = painted->count;
      Gauge1.setProgress(25);
      paintedDuringHandler = painted->count - before;
    };
  }
  ui::TListBox Left{this, "Left"};
  ui::TListBox Right{this, "Right"};
  ui::TListBox Alone{this, "Alone"};
  ui::TGauge Gauge1{this, "Gauge1"};
  ui::TButton Go{this, "Go"};
  ui::TLabel Hidden{this, "Hidden"};
  std::vector<int> moves;
  int releases = 0;
  PaintCounter* painted = nullptr;
  int paintedDuringHandler = 0;
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    machine.mount('C', std::make_shared<dos::HostDrive>(folder.path(), ""));
  }
  dos::TempFolder folder;
  dos::Machine machine;
  QtClock clock;
  QtDialogs dialogs{machine};
  ui::TApplication app{machine, dialogs, clock};
};

TEST_F(RendererTest, WidgetsStandAtTheControlsPlacesAndHiddenOnesStayHidden) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  FormWindow& window = renderer.windowOf(form);
  form.setVisible(true);
  ASSERT_TRUE(window.widget().isVisible());
  EXPECT_EQ(window.widget().windowTitle(), "Sample");
  EXPECT_EQ(window.widget().size(), QSize(398, 280));  // 400 x 300 less the fixed frame
  EXPECT_EQ(window.widgetOf(form.Right)->geometry(), QRect(40, 8, 100, 98));
  EXPECT_FALSE(window.widgetOf(form.Hidden)->isVisible());
  // The covered list shows no scroll bar of its own; the lone one does.
  auto* left = RowsList::of(window.widgetOf(form.Left));
  auto* alone = RowsList::of(window.widgetOf(form.Alone));
  EXPECT_EQ(left->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(alone->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_TRUE(alone->verticalScrollBar()->isVisible());
  form.Hidden.setVisible(true);
  EXPECT_TRUE(window.widgetOf(form.Hidden)->isVisible());
}

// The basic views, the installer's, have none for a plain list box: a form
// with one is refused by name rather than shown without it.
TEST_F(RendererTest, AControlWithoutAViewOfTheProgramsViewsIsRefusedByName) {
  auto& form = app.CreateForm<SampleForm>();
  try {
    Renderer renderer(app, makeBasicControlView);
    FAIL() << "rendered without a view for the list";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "no view for the control Left");
  }
  for (ui::TControl* control : std::initializer_list<ui::TControl*>{&form.Left, &form.Gauge1, &form.Go, &form.Hidden}) {
    QWidget parent;
    const bool basic = control->kind() != ui::ComponentKind::ListBox;
    EXPECT_EQ(makeBasicControlView(*control, &parent) != nullptr, basic) << control->Name();
    EXPECT_NE(makeControlView(*control, &parent), nullptr) << control->Name();
  }
}

// The dump's basic texts, the installer's, are those of every control the
// basic views show; scroll bars and timers, which only the builder's forms
// have, get theirs from the full texts alone.
TEST_F(RendererTest, TheDumpsBasicTextsLeaveOutOnlyScrollBarsAndTimers) {
  auto& form = app.CreateForm<SampleForm>();
  ui::TScrollBar bar{&form, "Bar"};
  bar.SetParams(3, 0, 10);
  ui::TTimer tick{&form, "Tick"};
  tick.setInterval(250);
  EXPECT_EQ(shownText(bar), "3 of 0..10 page 1");
  EXPECT_EQ(shownText(tick), "250 ms");
  EXPECT_EQ(basicShownText(bar), "");
  EXPECT_EQ(basicShownText(tick), "");
  for (const ui::TComponent* c : std::initializer_list<const ui::TComponent*>{&form, &form.Left, &form.Gauge1, &form.Go}) {
    EXPECT_EQ(basicShownText(*c), shownText(*c)) << c->Name();
  }
  EXPECT_NE(dumpForm(form).find("\nTick\tTimer\t-\t250 ms\t"), std::string::npos);
  EXPECT_NE(dumpForm(form, basicShownText).find("\nTick\tTimer\t-\t\t"), std::string::npos);
}

TEST_F(RendererTest, ListSelectionFollowsThePressedAndDraggedPointerBeforeTheHandlers) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  auto* left = RowsList::of(renderer.windowOf(form).widgetOf(form.Left));
  QWidget* viewport = left->viewport();
  // Rows are 16 pixels: row 2 spans y 32..47.
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 40));
  EXPECT_EQ(form.Left.ItemIndex(), 2);
  EXPECT_EQ(shownCurrentRow(left), 2);
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 72), viewport->mapToGlobal(QPointF(10, 72)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(form.moves, std::vector<int>{4});  // the handler saw the new row
  EXPECT_EQ(shownCurrentRow(left), 4);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(10, 72));
  EXPECT_EQ(form.releases, 1);
  // Selection set by program scrolls the list, and the widget shows it.
  form.Left.setItemIndex(9);
  EXPECT_EQ(shownCurrentRow(left), 9);
  EXPECT_EQ(left->verticalScrollBar()->value(), form.Left.TopIndex());
  EXPECT_EQ(form.Left.TopIndex(), 4);
}

TEST_F(RendererTest, GaugeShowsEachValueWhileTheHandlerStillRuns) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  QWidget* gauge = renderer.windowOf(form).widgetOf(form.Gauge1);
  PaintCounter counter(gauge);
  // Painting happens once the window is on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&renderer.windowOf(form).widget()));
  form.painted = &counter;
  form.Gauge1.setForeColor(ui::clNavy);
  QTest::mouseClick(renderer.windowOf(form).widgetOf(form.Go), Qt::LeftButton);
  EXPECT_GE(form.paintedDuringHandler, 1);  // repainted before the handler went on
  EXPECT_EQ(shownPercent(gauge, QColor(0, 0, 128)), 25);
  const QImage image = gauge->grab().toImage();
  EXPECT_EQ(image.pixelColor(20, 12), QColor(0, 0, 128));     // inside the bar
  EXPECT_NE(image.pixelColor(180, 12), QColor(0, 0, 128));    // beyond it
}

// The rows a list widget's changes touched: each row inserted, removed or
// replaced, two for a move (one taken out and put in), and every row a
// reset threw away.
struct ViewWork {
  explicit ViewWork(RowsList* list) : rows(list->rows()), forward(rows.changed), count(rows.count()) {
    rows.changed = [this](ListRows::Change kind, int row, int to) {
      switch (kind) {
        case ListRows::Change::Moved: touched += 2; break;
        case ListRows::Change::Reset: touched += count; ++resets; break;
        default: ++touched;
      }
      if (kind == ListRows::Change::Inserted || kind == ListRows::Change::Removed) ++shifts;
      count = rows.count();
      forward(kind, row, to);
    };
  }
  ~ViewWork() { rows.changed = forward; }
  ListRows& rows;
  std::function<void(ListRows::Change, int, int)> forward;
  int count;
  int touched = 0;
  int resets = 0;
  int shifts = 0;  // rows inserted or removed
};

// A change touches the rows it names: a row's new text replaces it in
// place, and the widget shows the list, its selection and its top row as
// the component holds them after each kind of change.
TEST_F(RendererTest, ARowChangeTouchesThatRowOnly) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  auto* list = RowsList::of(renderer.windowOf(form).widgetOf(form.Right));
  ViewWork work(list);
  ui::TStrings& items = form.Right.Items();
  items.setStrings(5, "five");
  // The row itself takes the text: no row taken out and put in again.
  EXPECT_EQ(work.shifts, 0);
  EXPECT_EQ(shownRow(list, 5), "five");
  EXPECT_EQ(work.touched, 1);

  form.Right.setItemIndex(7);
  items.Insert(2, "new");   // the selection moves down with its row
  items.Delete(0);
  items.Move(7, 1);         // the selected row moves: no row selected
  items.Add("last");
  EXPECT_EQ(work.resets, 0);
  EXPECT_EQ(work.touched, 1 + 1 + 1 + 2 + 1);  // a move takes one item out and puts it in
  QStringList expected;
  for (const std::string& item : items.items()) expected << QString::fromStdString(item);
  EXPECT_EQ(shownRows(list), expected);
  EXPECT_EQ(shownRow(list, 1), "row 7");
  EXPECT_EQ(shownCurrentRow(list), -1);
  EXPECT_EQ(shownSelectedRows(list), QList<int>{});

  form.Right.setItemIndex(9);
  EXPECT_EQ(shownCurrentRow(list), 9);
  EXPECT_EQ(shownSelectedRows(list), QList<int>{9});
  EXPECT_EQ(list->verticalScrollBar()->value(), form.Right.TopIndex());
  form.Right.setTopIndex(2);
  EXPECT_EQ(list->verticalScrollBar()->value(), 2);
  EXPECT_EQ(shownCurrentRow(list), 9);  // scrolling leaves the selection
  items.Clear();
  EXPECT_EQ(list->rows().count(), 0);
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

// Loading many rows and then rewriting a cell of each (the builder's Load
// and re-pack) costs the widget work in proportion to the rows changed, not
// a rebuild of the whole list per change.
TEST_F(RendererTest, ManyChangedRowsCostTheViewAsManyRowOperations) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  auto* list = RowsList::of(renderer.windowOf(form).widgetOf(form.Right));
  constexpr int kRows = 2000;
  ui::TStrings loaded;
  for (int i = 0; i < kRows; ++i) loaded.Add("F" + std::to_string(i));
  ui::TStrings& items = form.Right.Items();

  ViewWork work(list);
  items.Assign(loaded);  // all rows new: one reset
  EXPECT_EQ(work.resets, 1);
  EXPECT_LE(work.touched, 10 + kRows);
  const int afterLoad = work.touched;
  for (int i = 0; i < kRows; ++i) items.setStrings(i, std::to_string(i % 7));
  for (int i = 0; i < kRows / 2; ++i) items.Add("more");
  EXPECT_EQ(work.resets, 1);
  EXPECT_EQ(work.touched - afterLoad, kRows + kRows / 2);
  EXPECT_EQ(list->rows().count(), items.Count());
  EXPECT_EQ(shownRow(list, kRows - 1), QString::number((kRows - 1) % 7));
  form.Right.setItemIndex(items.Count() - 1);
  EXPECT_EQ(list->verticalScrollBar()->value(), form.Right.TopIndex());
  EXPECT_EQ(list->verticalScrollBar()->value(), items.Count() - form.Right.VisibleRows());
}

// Rows that come all at once (a Load) are laid out by the time the change
// returns, before any event is processed: the paint that ends the handler
// shows them with their scroll range and the list's whole interior, and
// the user's next step does not pay for their layout.
TEST_F(RendererTest, RowsLoadedAtOnceAreLaidOutBeforeTheHandlerEnds) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  auto* list = RowsList::of(renderer.windowOf(form).widgetOf(form.Right));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&renderer.windowOf(form).widget()));
  ui::TStrings loaded;
  for (int i = 0; i < 500; ++i) loaded.Add("F" + std::to_string(i));
  form.Right.Items().Assign(loaded);
  const int range = list->verticalScrollBar()->maximum();
  const QRect interior = list->viewport()->geometry();
  EXPECT_GE(range, loaded.Count() - form.Right.VisibleRows());
  EXPECT_EQ(interior.top(), list->frameWidth());
  // The events that follow find nothing left to do.
  QApplication::processEvents();
  EXPECT_EQ(list->verticalScrollBar()->maximum(), range);
  EXPECT_EQ(list->viewport()->geometry(), interior);
}

// A handler that holds a list (the builder's re-pack) leaves its widget
// alone until the hold ends; then the widget shows the rows, the selected
// row and the top row as the component holds them, built once.
TEST_F(RendererTest, AHeldListIsShownOnceWhenTheHoldEnds) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  auto* list = RowsList::of(renderer.windowOf(form).widgetOf(form.Right));
  ui::TStrings& items = form.Right.Items();
  form.Right.setItemIndex(2);
  ViewWork work(list);
  {
    ui::UpdateHold hold{&form.Right};
    for (int i = 0; i < 500; ++i) items.Add("added " + std::to_string(i));
    items.setStrings(0, "first");
    items.Delete(1);  // the selected row moves up with it
    form.Right.setTopIndex(300);
    EXPECT_EQ(work.touched, 0);
    EXPECT_EQ(shownRow(list, 0), "row 0");
  }
  EXPECT_EQ(work.resets, 1);
  EXPECT_LE(work.touched, 2 * items.Count() + 20);
  QStringList expected;
  for (const std::string& item : items.items()) expected << QString::fromStdString(item);
  EXPECT_EQ(shownRows(list), expected);
  EXPECT_EQ(form.Right.ItemIndex(), 1);
  EXPECT_EQ(shownCurrentRow(list), 1);
  EXPECT_EQ(shownSelectedRows(list), QList<int>{1});
  EXPECT_EQ(list->verticalScrollBar()->value(), 300);
}

// A directory browser's rows carry its folder icons, every closed folder
// the one icon (decoded once for the list, not once per row); a plain
// list's rows carry none at all, so that no room for one comes before the
// text, also after a row is replaced.
TEST_F(RendererTest, BrowserRowsShareTheirIconsAndPlainRowsHaveNone) {
  for (const char* name : {"ART", "DIST", "SAMPLE", "TOOLS"}) std::filesystem::create_directories(folder.path() / name);
  auto& form = app.CreateForm<SampleForm>();
  ui::TDirectoryListBox dirs{&form, "Dirs"};
  dirs.setBounds(200, 100, 150, 98);
  dirs.setDirectory("C:\\");
  Renderer renderer(app);
  form.setVisible(true);
  auto* browser = RowsList::of(renderer.windowOf(form).widgetOf(dirs));
  ASSERT_EQ(browser->rows().count(), 5);  // c:\ and its four folders
  auto icon = [&](int row) { return browser->rows().at(row).icon; };
  ASSERT_TRUE(dirs.ItemIsOpen(0));
  EXPECT_FALSE(icon(0).isNull());
  for (int row = 1; row < 5; ++row) {
    ASSERT_FALSE(dirs.ItemIsOpen(row));
    EXPECT_FALSE(icon(row).isNull()) << row;
    EXPECT_EQ(icon(row).cacheKey(), icon(1).cacheKey()) << row;
  }
  EXPECT_NE(icon(0).cacheKey(), icon(1).cacheKey());  // the open folder's own

  auto* plain = RowsList::of(renderer.windowOf(form).widgetOf(form.Right));
  form.Right.Items().setStrings(3, "three");
  for (int row = 0; row < plain->rows().count(); ++row) {
    EXPECT_FALSE(plain->rows().at(row).hasIcon) << row;
    EXPECT_TRUE(plain->rows().at(row).icon.isNull()) << row;
  }
  EXPECT_EQ(shownRow(plain, 3), "three");
}

// A list paints its rows itself: each row's text on the base colour, the
// selected row highlighted across its width, nothing below the last row.
TEST_F(RendererTest, AListPaintsItsRowsAndTheSelectedOneHighlighted) {
  auto& form = app.CreateForm<SampleForm>();
  ui::TListBox few{&form, "Few"};
  few.setBounds(200, 100, 100, 98);
  for (const char* row : {"WWWW", "WWWW", "WWWW"}) few.Items().Add(row);
  few.setItemIndex(1);
  Renderer renderer(app);
  form.setVisible(true);
  RowsList* list = RowsList::of(renderer.windowOf(form).widgetOf(few));
  ASSERT_NE(list, nullptr);
  const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor base = list->palette().color(QPalette::Base);
  const QColor highlight = list->palette().color(QPalette::Inactive, QPalette::Highlight);
  ASSERT_NE(base, highlight);
  auto pixelsOf = [&](QRect rect, QColor colour) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) n += shown.pixelColor(x, y) == colour;
    }
    return n;
  };
  const int width = list->viewport()->width();
  const QRect text(2, 2, 40, 12);  // where "WWWW" stands in a row
  for (int row : {0, 2}) {
    EXPECT_EQ(shown.pixelColor(width - 3, 16 * row + 8), base) << row;
    EXPECT_LT(pixelsOf(text.translated(0, 16 * row), base), text.width() * text.height()) << row;
  }
  EXPECT_EQ(shown.pixelColor(width - 3, 16 + 8), highlight);
  EXPECT_LT(pixelsOf(text.translated(0, 16), highlight), text.width() * text.height());
  const QRect below(0, 48, width, list->viewport()->height() - 48);
  EXPECT_EQ(pixelsOf(below, base), below.width() * below.height());

}

// The selected row shows whether the list has the focus: what the window
// holds after the focus comes and goes is what a fresh paint shows.
TEST_F(RendererTest, TheSelectedRowIsPaintedAgainWhenTheFocusComesAndGoes) {
  auto& form = app.CreateForm<SampleForm>();
  form.Alone.setItemIndex(1);
  Renderer renderer(app);
  form.setVisible(true);
  QWidget& w = renderer.windowOf(form).widget();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.windowHandle()));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto held = [&w] { return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32); };
  auto fresh = [&w] { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QWidget* list = renderer.windowOf(form).widgetOf(form.Alone);
  const QImage unfocused = fresh();
  list->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
  QApplication::processEvents();
  EXPECT_EQ(held(), fresh());
  EXPECT_NE(fresh(), unfocused);  // the focus shows
  renderer.windowOf(form).widgetOf(form.Go)->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list->hasFocus(); }));
  QApplication::processEvents();
  EXPECT_EQ(held(), fresh());
}

// A list's rows are as tall as its ItemHeight, also when it changes after
// the rows are there: the pressed row and the scroll range follow.
TEST_F(RendererTest, RowsTakeTheListsItemHeight) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  auto* list = RowsList::of(renderer.windowOf(form).widgetOf(form.Right));
  EXPECT_EQ(list->rowRect(1).top(), 16);
  form.Right.setItemHeight(12);
  QApplication::processEvents();
  for (int row : {0, 1, 5}) {
    const QRect rect = list->rowRect(row);
    EXPECT_EQ(rect.top(), 12 * row) << row;
    EXPECT_EQ(rect.height(), 12) << row;
  }
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(10, 12 * 3 + 6));
  EXPECT_EQ(form.Right.ItemIndex(), 3);
  EXPECT_EQ(shownCurrentRow(list), 3);
  form.Right.setTopIndex(form.Right.Items().Count() - form.Right.VisibleRows());
  EXPECT_EQ(list->verticalScrollBar()->value(), form.Right.TopIndex());
}

// The wheel scrolls a list that shows its own scroll bar; over a covered
// column (MyScroll's job in the builder) it scrolls nothing.
TEST_F(RendererTest, WheelScrollsOnlyAListWithItsOwnScrollBar) {
  auto& form = app.CreateForm<SampleForm>();
  Renderer renderer(app);
  form.setVisible(true);
  FormWindow& window = renderer.windowOf(form);
  auto wheel = [&](ui::TListBox& list) {
    QWidget* viewport = RowsList::of(window.widgetOf(list))->viewport();
    QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  };
  wheel(form.Left);
  EXPECT_EQ(form.Left.TopIndex(), 0);
  EXPECT_EQ(RowsList::of(window.widgetOf(form.Left))->verticalScrollBar()->value(), 0);
  wheel(form.Alone);
  EXPECT_GT(form.Alone.TopIndex(), 0);
}

// Enter and Escape press the form's default and cancel buttons, wherever
// the focus is; closing the window is the form's close, which ends the
// program for the main form.
TEST_F(RendererTest, EnterEscapeAndClosingTheWindowGoToTheForm) {
  auto& form = app.CreateForm<SampleForm>();
  form.Go.setDefault(true);
  ui::TButton stop{&form, "Stop"};
  stop.setBounds(300, 240, 65, 25);
  stop.setCancel(true);
  ui::TEdit name{&form, "Name"};
  name.setBounds(200, 100, 100, 24);
  std::vector<std::string> clicked;
  form.Go.OnClick = [&](ui::TComponent*) { clicked.push_back("Go"); };
  stop.OnClick = [&](ui::TComponent*) { clicked.push_back("Stop"); };
  Renderer renderer(app);
  form.setVisible(true);
  FormWindow& window = renderer.windowOf(form);
  window.widget().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget()));
  auto* list = RowsList::of(window.widgetOf(form.Alone));
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_EQ(form.Alone.ItemIndex(), -1);  // not a key of the list's
  QTest::keyClick(window.widgetOf(name), Qt::Key_Return);
  // Enter on a focused push button presses that one.
  window.widgetOf(stop)->setFocus();
  QTest::keyClick(window.widgetOf(stop), Qt::Key_Return);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Stop", "Go", "Stop"}));

  EXPECT_FALSE(window.widget().close());  // the form decides, not Qt
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(window.widget().isVisible());
  EXPECT_TRUE(app.Terminated());
}

// What a control takes from its form reaches its widget once the window is
// shown, whatever else of the form changed with it; hiding and showing the
// window again leaves the controls as they were.
TEST_F(RendererTest, TheFormsHintsAndFontReachItsControlsAfterTheWindowShows) {
  auto& form = app.CreateForm<SampleForm>();
  form.Go.setHint("Starts it");
  Renderer renderer(app);
  form.setVisible(true);
  QWidget* go = renderer.windowOf(form).widgetOf(form.Go);
  ui::TFont fixed;
  fixed.Name = "Courier";
  fixed.Height = 12;
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* toolTip;
    const char* family;
  };
  const Case cases[] = {
      {"hints on", [&] { form.setShowHint(true); }, "Starts it", kSansSerifFamily},
      {"hidden and shown", [&] { form.setVisible(false); form.setVisible(true); }, "Starts it", kSansSerifFamily},
      {"fixed font", [&] { form.setFont(fixed); }, "Starts it", kFixedFamily},
      {"disabled and enabled", [&] { form.setEnabled(false); form.setEnabled(true); }, "Starts it", kFixedFamily},
      {"hints off", [&] { form.setShowHint(false); }, "", kFixedFamily},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(go->toolTip(), QString::fromLatin1(c.toolTip)) << c.what;
    EXPECT_EQ(go->font().family(), QString::fromLatin1(c.family)) << c.what;
    EXPECT_TRUE(go->isVisible()) << c.what;
  }
}

// A combo's popup list is made when the user first reaches the combo, not
// while the window is built, and shows in the combo's font, also in one
// the control took before and after that.
TEST_F(RendererTest, AComboMakesItsPopupWhenFirstUsedInItsFont) {
  auto& form = app.CreateForm<SampleForm>();
  ui::TComboBox pick{&form, "Pick"};
  pick.setBounds(200, 100, 120, 22);
  pick.setStyle(ui::csDropDownList);
  pick.Items().Add("first");
  pick.Items().Add("second");
  ui::TFont fixed;
  fixed.Name = "Courier";
  fixed.Height = 12;
  pick.setFont(fixed);
  Renderer renderer(app);
  form.setVisible(true);
  auto* combo = static_cast<QComboBox*>(renderer.windowOf(form).widgetOf(pick));
  EXPECT_EQ(combo->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
  EXPECT_EQ(combo->font().family(), kFixedFamily);
  QTest::keyClick(combo, Qt::Key_F4);
  ASSERT_TRUE(combo->view()->isVisible());
  EXPECT_EQ(combo->view()->font(), combo->font());
  EXPECT_EQ(combo->view()->window()->font(), combo->font());
  combo->hidePopup();
  ui::TFont sans;
  sans.Name = "MS Sans Serif";
  sans.Height = 11;
  pick.setFont(sans);
  EXPECT_EQ(combo->font().family(), kSansSerifFamily);
  EXPECT_EQ(combo->font().pixelSize(), 10);
  EXPECT_EQ(combo->view()->font(), combo->font());
}

}  // namespace
}  // namespace vqt

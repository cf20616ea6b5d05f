// Popup menus on the desktop: a right click or the menu key over a list
// shows the list's menu as a QMenu; choosing runs the entry's OnClick;
// nothing of the lists changes meanwhile.

#include "platform/qt/popup_menus.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/overlapping_lists.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_test_support.h"
#include "platform/qt/renderer.h"

namespace vqt {
namespace {

// The middle of a row of a list at its top (rows are 16 pixels tall).
QPoint rowPoint(int row) { return {10, row * 16 + 8}; }

// Four lists that act as one table, in the builder's arrangement (each
// covers the right-hand strip of the one before), one menu on all four:
// an entry, a separator, a submenu of formats, a grey and a hidden entry.
class TableForm : public ui::TForm {
 public:
  explicit TableForm(ui::TApplication& app) : TForm(app, "TableForm") {
    setCaption("Table");
    setBounds(0, 0, 600, 260);
    setBorderStyle(ui::bsSingle);
    DiskNoBox.setBounds(8, 72, 49, 98);
    FileNameBox.setBounds(40, 72, 369, 98);
    FileSizeBox.setBounds(392, 72, 129, 98);
    InstYNBox.setBounds(504, 72, 41, 98);
    for (int i = 0; i < 10; ++i) {
      DiskNoBox.Items().Add("1");
      FileNameBox.Items().Add("C:\\SAMPLE\\FILE" + std::to_string(i) + ".DAT");
      FileSizeBox.Items().Add(std::to_string(100 + i));
      InstYNBox.Items().Add(i % 2 ? "Y" : "N");
    }
    ArrangeItem.setCaption("&Arrange for fewest disks");
    N1.setCaption("-");
    FormatItem.setCaption("Floppy format");
    Format144.setCaption("3.5\"  -  1.44M");
    Format720.setCaption("3.5\"  -  720K");
    GreyItem.setCaption("Grey");
    GreyItem.setEnabled(false);
    HiddenItem.setCaption("Hidden");
    HiddenItem.setVisible(false);
    for (ui::TMenuItem* item : {&ArrangeItem, &N1, &FormatItem, &GreyItem, &HiddenItem}) ListMenu.Items().Add(item);
    FormatItem.Add(&Format144);
    FormatItem.Add(&Format720);
    ListMenu.OnPopup = [this](ui::TComponent*) {
      log.push_back("popup");
      Format720.setChecked(true);
    };
    ArrangeItem.OnClick = [this](ui::TComponent* sender) {
      log.push_back("arrange");
      // A handler that changes the lists: the widgets show it after.
      if (sender == &ArrangeItem) FileNameBox.Items().setStrings(0, "C:\\SAMPLE\\ARRANGED.DAT");
    };
    for (ui::TMenuItem* item : {&Format144, &Format720}) {
      item->OnClick = [this](ui::TComponent* sender) {
        log.push_back("format " + static_cast<ui::TMenuItem*>(sender)->Caption());
      };
    }
    for (ui::TListBox* list : lists()) {
      list->setPopupMenu(&ListMenu);
      list->setItemIndex(2);
      list->OnClick = [this](ui::TComponent* sender) { log.push_back("click " + sender->Name()); };
      list->OnMouseDown = [this](ui::TComponent* sender, ui::TMouseButton button, ui::TShiftState, int, int) {
        log.push_back("down " + std::to_string(button) + " " + sender->Name());
      };
    }
  }
  std::vector<ui::TListBox*> lists() { return {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}; }

  ui::TListBox DiskNoBox{this, "DiskNoBox"};
  ui::TListBox FileNameBox{this, "FileNameBox"};
  ui::TListBox FileSizeBox{this, "FileSizeBox"};
  ui::TListBox InstYNBox{this, "InstYNBox"};
  ui::TPopupMenu ListMenu{this, "ListMenu"};
  ui::TMenuItem ArrangeItem{this, "ArrangeItem"};
  ui::TMenuItem N1{this, "N1"};
  ui::TMenuItem FormatItem{this, "FormatItem"};
  ui::TMenuItem Format144{this, "Format144"};
  ui::TMenuItem Format720{this, "Format720"};
  ui::TMenuItem GreyItem{this, "GreyItem"};
  ui::TMenuItem HiddenItem{this, "HiddenItem"};
  std::vector<std::string> log;
};

class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.mount('C', std::make_shared<dos::HostDrive>(folder.path(), ""));
    form.setVisible(true);
    window = &renderer.windowOf(form);
    letOverlappingListsScroll(window->widget());
    window->widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->widget()));
  }
  RowsList* view(ui::TListBox& list) { return RowsList::of(window->widgetOf(list)); }
  // Every list and its widget still show row 2 selected, at the top.
  void expectSelectionKept() {
    for (ui::TListBox* list : form.lists()) {
      EXPECT_EQ(list->ItemIndex(), 2) << list->Name();
      EXPECT_EQ(list->TopIndex(), 0) << list->Name();
      EXPECT_EQ(shownCurrentRow(view(*list)), 2) << list->Name();
      EXPECT_EQ(shownSelectedRows(view(*list)), QList<int>{2}) << list->Name();
    }
  }

  QApplication& qt = testApp();  // before any widget
  dos::TempFolder folder;
  dos::Machine machine;
  QtClock clock;
  QtDialogs dialogs{machine};
  ui::TApplication app{machine, dialogs, clock};
  TableForm& form = app.CreateForm<TableForm>();
  Renderer renderer{app};
  FormWindow* window = nullptr;
};

const QStringList kShown = {"&Arrange for fewest disks", "-", "Floppy format >", "  3.5\"  -  1.44M",
                            "  [x] 3.5\"  -  720K", "Grey (grey)"};

TEST_F(PopupMenuTest, ARightClickOnAnyOfTheListsShowsTheMenuAndChoosingRunsTheEntry) {
  for (ui::TListBox* list : form.lists()) {
    SCOPED_TRACE(list->Name());
    form.log.clear();
    QWidget* viewport = view(*list)->viewport();
    const QPoint at = rowPoint(5);
    QStringList shown;
    QPoint shownAt;
    whenPopup([&](QMenu* menu) {
      shown = shownMenu(menu);
      shownAt = menu->pos();
      clickMenuEntry(menu, menuAction(menu, "Arrange for fewest disks"));
    });
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    EXPECT_EQ(shown, kShown);
    // At the pointer (the offscreen screen leaves it where it is asked).
    EXPECT_EQ(shownAt, viewport->mapToGlobal(at));
    // The right button's press (the form's handler sees mbRight), OnPopup,
    // the entry; no click of a list.
    EXPECT_EQ(form.log, (std::vector<std::string>{"down 1 " + list->Name(), "popup", "arrange"}));
    EXPECT_FALSE(form.ListMenu.isOpen());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    expectSelectionKept();
  }
  // What the handler changed is shown.
  EXPECT_EQ(shownRow(view(form.FileNameBox), 0), "C:\\SAMPLE\\ARRANGED.DAT");
}

TEST_F(PopupMenuTest, TheMenuKeyAndShiftF10ShowItAtTheSelectedRowAndAnEntryOfASubmenuIsChosen) {
  RowsList* list = view(form.FileSizeBox);
  list->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(list->hasFocus());
  for (bool shiftF10 : {false, true}) {
    SCOPED_TRACE(shiftF10 ? "Shift+F10" : "menu key");
    form.log.clear();
    QPoint shownAt;
    whenPopup([&](QMenu* menu) {
      shownAt = menu->pos();
      // Into the submenu, as a click on its entry opens it, then its first entry.
      whenPopup(
          [&](QMenu* formats) {
            EXPECT_EQ(shownMenu(formats), (QStringList{"3.5\"  -  1.44M", "[x] 3.5\"  -  720K"}));
            clickMenuEntry(formats, menuAction(formats, "3.5\"  -  1.44M"));
          },
          menu);
      clickMenuEntry(menu, menuAction(menu, "Floppy format"));
    });
    if (shiftF10) {
      QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    } else {
      QTest::keyClick(list, Qt::Key_Menu);
    }
    EXPECT_EQ(form.log, (std::vector<std::string>{"popup", "format 3.5\"  -  1.44M"}));
    // The selected row's middle, 16 pixels in.
    EXPECT_EQ(shownAt, list->viewport()->mapToGlobal(QPoint(16, 2 * 16 + 8)));
    EXPECT_FALSE(form.ListMenu.isOpen());
    expectSelectionKept();
  }
  // F10 alone is no menu key.
  form.log.clear();
  QTest::keyClick(list, Qt::Key_F10);
  EXPECT_TRUE(form.log.empty());
  EXPECT_FALSE(form.ListMenu.isOpen());
}

TEST_F(PopupMenuTest, ClosingTheMenuChoosesNothingAndAGreyEntryCannotBeChosen) {
  QWidget* viewport = view(form.DiskNoBox)->viewport();
  bool shown = false;
  whenPopup([&](QMenu* menu) {
    shown = true;
    QAction* grey = menuAction(menu, "Grey");
    EXPECT_FALSE(grey->isEnabled());
    clickMenuEntry(menu, grey);  // the menu stays open
    EXPECT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QTest::mouseClick(viewport, Qt::RightButton, {}, rowPoint(0));
  EXPECT_TRUE(shown);
  EXPECT_EQ(form.log, (std::vector<std::string>{"down 1 DiskNoBox", "popup"}));
  EXPECT_FALSE(form.ListMenu.isOpen());
  EXPECT_EQ(form.ListMenu.PopupComponent(), nullptr);
  expectSelectionKept();
}

// The desktop's own context menu event (sent at the right press on X11,
// and with the menu key) pops up nothing more, and a double click of the
// right button moves no selection.
TEST_F(PopupMenuTest, TheDesktopsContextMenuEventAndARightDoubleClickChangeNothing) {
  QWidget* viewport = view(form.InstYNBox)->viewport();
  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, rowPoint(6), viewport->mapToGlobal(rowPoint(6)));
  QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(viewport, &byMouse);
  QApplication::sendEvent(view(form.InstYNBox), &byKey);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_FALSE(form.ListMenu.isOpen());
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(rowPoint(4)), viewport->mapToGlobal(QPointF(rowPoint(4))),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &twice);
  EXPECT_EQ(form.log, std::vector<std::string>{"down 1 InstYNBox"});
  EXPECT_FALSE(form.ListMenu.isOpen());
  expectSelectionKept();
  // The left button's double click is the list's, and moves it.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowPoint(4));
  EXPECT_EQ(form.InstYNBox.ItemIndex(), 4);
}

// The dump names the menu and its entries among the form's components,
// with no place of their own.
TEST_F(PopupMenuTest, TheDumpShowsTheMenuAndItsEntries) {
  const std::string dump = dumpForm(form);
  EXPECT_NE(dump.find("\nListMenu\tPopupMenu\t-\t\t-\t-\t-\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nGreyItem\tMenuItem\t-\tGrey (grey)\t-\t-\t-\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nHiddenItem\tMenuItem\t-\tHidden (hidden)\t-\t-\t-\n"), std::string::npos) << dump;
  form.Format720.setChecked(true);
  EXPECT_NE(dumpForm(form).find("\nFormat720\tMenuItem\t-\t3.5\"  -  720K [x]\t"), std::string::npos);
  EXPECT_EQ(basicShownText(form.ArrangeItem), "");
}

}  // namespace
}  // namespace vqt

// The builder's window on the desktop, driven through its real widgets.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "diskpack/form1.h"
#include "platform/qt/dos_file_dialog.h"
#include "platform/qt/focus_caret.h"
#include "platform/qt/overlapping_lists.h"
#include "programs/program_test_support.h"

namespace vqt {
namespace {

class DiskpackWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seven files: three of 1000 blocks, so that the third starts disk 2.
    for (const char* name : {"PROD/A.DAT", "PROD/B.DAT", "PROD/C.DAT"}) desk.file(name, 999 * 512);
    for (const char* name : {"PROD/INSTALL.EXE", "PROD/README.TXT", "PROD/X1.TXT", "PROD/X2.TXT"}) {
      desk.file(name, 100);
    }
    std::filesystem::create_directories(desk.folder / "c" / "DIST");
    form = &desk.app.CreateForm<diskpack::TForm1>(desk.win);
    desk.renderer = std::make_unique<Renderer>(desk.app);
    window = &desk.renderer->windowOf(*form);
    form->setVisible(true);
  }
  template <typename W = QWidget>
  W* widget(const ui::TComponent& c) {
    return static_cast<W*>(window->widgetOf(c));
  }
  QStringList rows(const ui::TListBox& list) {
    QStringList out;
    for (const auto& item : list.Items().items()) out << QString::fromStdString(item);
    return out;
  }
  // Opens C:\PROD in the directory browser (a double click on its row) and
  // picks all of its files: a click on the first, then the arrow key.
  void addProductFiles() {
    auto* dirs = widget<RowsList>(form->DirectoryListBox1);
    int row = -1;
    for (int i = 0; i < form->DirectoryListBox1.Items().Count(); ++i) {
      if (form->DirectoryListBox1.DirectoryAt(i) == "C:\\PROD") row = i;
    }
    ASSERT_GE(row, 0);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, rowPoint(row));
    ASSERT_EQ(form->DirectoryListBox1.Directory(), "C:\\PROD");
    auto* files = widget<RowsList>(form->FileListBox1);
    ASSERT_EQ(files->rows().count(), 7);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rowPoint(0));
    for (int i = 1; i < 7; ++i) QTest::keyClick(files, Qt::Key_Down);
  }

  TestDesktop desk;
  diskpack::TForm1* form = nullptr;
  FormWindow* window = nullptr;
};

TEST_F(DiskpackWindowTest, FrameIsFixedAtTheLayoutsSize) {
  QWidget& w = window->widget();
  // 721 x 452 outside, as the layout counts it: a single frame of 1 pixel
  // and a title bar of 18 around a client area of 719 x 432.
  EXPECT_EQ(w.minimumSize(), QSize(719, 432));
  EXPECT_EQ(w.maximumSize(), QSize(719, 432));
  w.resize(400, 250);
  EXPECT_EQ(w.size(), QSize(719, 432));
  EXPECT_TRUE(w.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(DiskpackWindowTest, EveryTabStopShowsWhenItHasTheFocus) {
  FocusCaret caret;  // as the builder's main installs it
  EXPECT_EQ(expectFocusShows(*window, *form), 21);  // MkBatch is disabled
}

TEST_F(DiskpackWindowTest, FileListAddsRowsAndOnlyTheSharedScrollBarShows) {
  EXPECT_EQ(window->widget().windowTitle(), "Diskpack");
  EXPECT_EQ(widget(form->FileNameBox)->geometry(), QRect(40, 72, 369, 98));
  EXPECT_FALSE(widget(form->FlopFmtComb)->isVisible());
  EXPECT_FALSE(widget(form->MyScroll)->isVisible());
  addProductFiles();
  EXPECT_EQ(rows(form->FileNameBox),
            QStringList({"C:\\PROD\\a.dat", "C:\\PROD\\b.dat", "C:\\PROD\\c.dat", "C:\\PROD\\install.exe",
                         "C:\\PROD\\readme.txt", "C:\\PROD\\x1.txt", "C:\\PROD\\x2.txt"}));
  EXPECT_EQ(rows(form->DiskNoBox), QStringList({"1", "1", "2", "2", "2", "2", "2"}));
  EXPECT_EQ(widget<QLineEdit>(form->NoFileBox)->text(), "7");
  EXPECT_EQ(widget<QLineEdit>(form->NoDiskBox)->text(), "2");
  // The seventh row shows MyScroll; the four columns show none of their own.
  auto* scroll = widget<QScrollBar>(form->MyScroll);
  EXPECT_TRUE(scroll->isVisible());
  EXPECT_EQ(scroll->maximum(), 1);
  EXPECT_EQ(scroll->value(), 1);
  for (const ui::TListBox* column : {&form->DiskNoBox, &form->FileNameBox, &form->FileSizeBox, &form->InstYNBox}) {
    auto* list = widget<RowsList>(*column);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << column->Name();
    EXPECT_EQ(list->verticalScrollBar()->value(), 1) << column->Name();  // scrolled to the new last row
    EXPECT_EQ(shownCurrentRow(list), 6) << column->Name();
  }
}

// The four columns overlap: each one's right-hand 17 pixels lie under the
// next, and MyScroll lies over the last. letOverlappingListsScroll, called
// as the builder's main calls it, lets a scroll step move the columns'
// pixels and paint only the row it brings in, where each column painted all its
// rows again. The window looks as it did (also the focus caret of the
// column with the focus), each column's own scroll bar lies wholly under its
// neighbour, and what the window's backing store holds after a step is what
// a fresh paint gives.
TEST_F(DiskpackWindowTest, OverlappingColumnsScrollByMovingTheirPixels) {
  FocusCaret caret;  // as the builder's main installs it
  addProductFiles();  // 7 rows, scrolled to the last
  QWidget& w = window->widget();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.windowHandle()));
  w.activateWindow();
  widget(form->FileNameBox)->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return widget(form->FileNameBox)->hasFocus(); }));
  auto image = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
  // The rows all put in anew, as a Load does: after it the rows keep their width too.
  const auto putAllAnew = [this] {
    for (ui::TListBox* column : {&form->DiskNoBox, &form->FileNameBox, &form->FileSizeBox, &form->InstYNBox}) {
      const ui::TStrings same = column->Items();
      column->Items().Assign(same);
    }
  };
  putAllAnew();
  const QImage before = settledImage(w);
  ASSERT_FALSE(before.isNull());
  letOverlappingListsScroll(w);
  putAllAnew();
  EXPECT_EQ(settledImage(w), before);
  const ui::TListBox* columns[] = {&form->DiskNoBox, &form->FileNameBox, &form->FileSizeBox, &form->InstYNBox};
  const ui::TControl* neighbours[] = {&form->FileNameBox, &form->FileSizeBox, &form->InstYNBox, &form->MyScroll};
  for (int i = 0; i < 4; ++i) {
    QScrollBar* own = widget<RowsList>(*columns[i])->verticalScrollBar();
    ASSERT_TRUE(own->isVisible()) << columns[i]->Name();
    const QRect shown(own->mapTo(&w, QPoint(0, 0)), own->size());
    EXPECT_TRUE(widget(*neighbours[i])->geometry().contains(shown)) << columns[i]->Name();
  }

  // Their rows put in anew took the columns back to the top: MyScroll too.
  while (form->MyScroll.Position() > form->DiskNoBox.TopIndex()) form->MyScroll.userScroll(ui::scLineUp);
  ASSERT_FALSE(settledImage(w).isNull());  // its paints over before the step's are counted

  struct Paints : QObject {
    std::map<QObject*, QRegion> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted[watched] += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
  } paints;
  for (const ui::TListBox* column : columns) widget<RowsList>(*column)->viewport()->installEventFilter(&paints);
  // One step, up or down (7 rows, 6 shown).
  const int from = form->MyScroll.Position();
  ASSERT_EQ(form->DiskNoBox.TopIndex(), from);
  form->MyScroll.userScroll(from == 0 ? ui::scLineDown : ui::scLineUp);
  QCoreApplication::processEvents();
  const int to = form->MyScroll.Position();
  ASSERT_NE(to, from);
  for (const ui::TListBox* column : columns) {
    auto* list = widget<RowsList>(*column);
    EXPECT_EQ(list->verticalScrollBar()->value(), to) << column->Name();
    EXPECT_LE(paints.painted[list->viewport()].boundingRect().height(), 16) << column->Name();
  }
  EXPECT_EQ(image(w.screen()->grabWindow(w.winId())), image(w.grab()));
}

TEST_F(DiskpackWindowTest, DraggingARowMovesItInAllColumnsAndRepacksOnRelease) {
  addProductFiles();
  auto* scroll = widget<QScrollBar>(form->MyScroll);
  scroll->triggerAction(QAbstractSlider::SliderToMinimum);  // the four lists follow to the top
  ASSERT_EQ(form->FileNameBox.TopIndex(), 0);
  QWidget* names = widget<RowsList>(form->FileNameBox)->viewport();
  // Press on C.DAT (row 2), drag it over row 1 to row 0, release.
  QTest::mousePress(names, Qt::LeftButton, {}, rowPoint(2));
  EXPECT_EQ(form->DiskNoBox.ItemIndex(), 2);
  dragTo(names, rowPoint(1));
  dragTo(names, rowPoint(0));
  EXPECT_EQ(rows(form->DiskNoBox), QStringList({"2", "1", "1", "2", "2", "2", "2"}));  // not yet re-packed
  QTest::mouseRelease(names, Qt::LeftButton, {}, rowPoint(0));
  EXPECT_EQ(rows(form->FileNameBox).mid(0, 3),
            QStringList({"C:\\PROD\\c.dat", "C:\\PROD\\a.dat", "C:\\PROD\\b.dat"}));
  EXPECT_EQ(rows(form->DiskNoBox), QStringList({"1", "1", "2", "2", "2", "2", "2"}));
  auto* disks = widget<RowsList>(form->DiskNoBox);
  EXPECT_EQ(shownRow(disks, 2), "2");
  EXPECT_EQ(shownCurrentRow(disks), 0);
  // A right-button click opens the list's menu and changes nothing else;
  // closed without a choice, nothing is re-packed.
  QStringList shown;
  whenPopup([&](QMenu* menu) {
    shown = shownMenu(menu);
    menu->close();
  });
  QTest::mouseClick(names, Qt::RightButton, {}, rowPoint(4));
  EXPECT_EQ(shown, (QStringList{"Arrange for fewest disks", "-", "Floppy format >", "  5.25\" -  360K",
                                "  5.25\" -  1.2M", "  3.5\"  -  720K", "  [x] 3.5\"  - 1.44M",
                                "  3.5\"  - 2.88M"}));
  EXPECT_EQ(form->FileNameBox.ItemIndex(), 0);
  EXPECT_EQ(rows(form->FileNameBox).mid(0, 3), QStringList({"C:\\PROD\\c.dat", "C:\\PROD\\a.dat", "C:\\PROD\\b.dat"}));
}

// The list's menu, as the user works it with the mouse: "Floppy format",
// then 360K, re-packs the list for 360K disks at once, and the next time
// the menu opens the check mark is there.
TEST_F(DiskpackWindowTest, AFloppyFormatChosenInTheMenuRepacksTheList) {
  addProductFiles();
  ASSERT_EQ(widget<QLineEdit>(form->NoDiskBox)->text(), "2");
  QWidget* names = widget<RowsList>(form->FileNameBox)->viewport();
  whenPopup([&](QMenu* menu) {
    whenPopup([&](QMenu* formats) { clickMenuEntry(formats, menuAction(formats, "5.25\" -  360K")); }, menu);
    clickMenuEntry(menu, menuAction(menu, "Floppy format"));
  });
  QTest::mouseClick(names, Qt::RightButton, {}, rowPoint(1));
  EXPECT_EQ(form->diskCapacity(), 708);
  // a.dat, b.dat and c.dat of 1000 blocks are each larger than a 360K disk
  // and go alone; the four small files share the fourth.
  EXPECT_EQ(widget<QLineEdit>(form->NoDiskBox)->text(), "4");
  EXPECT_EQ(shownRows(widget<RowsList>(form->DiskNoBox)), rows(form->DiskNoBox));
  EXPECT_EQ(shownRows(widget<RowsList>(form->UsedBox)), rows(form->UsedBox));
  QStringList shown;
  whenPopup([&](QMenu* menu) {
    for (QAction* a : menu->actions())
      if (a->menu()) shown = shownMenu(a->menu());
    menu->close();
  });
  QTest::mouseClick(names, Qt::RightButton, {}, rowPoint(1));
  EXPECT_EQ(shown, (QStringList{"[x] 5.25\" -  360K", "5.25\" -  1.2M", "3.5\"  -  720K", "3.5\"  - 1.44M",
                                "3.5\"  - 2.88M"}));
}

TEST_F(DiskpackWindowTest, SaveAndLoadGoThroughTheDosFileDialogs) {
  addProductFiles();
  desk.machine.chDir("C:\\DIST");
  std::string saveTitle, saveDir;
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DosFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    saveTitle = dialog->windowTitle().toStdString();
    saveDir = desk.machine.currentDir();
    dialog->fileNameBox()->setText("proj");
    dialog->accept();
  });
  QTest::mouseClick(widget(form->SaveBtn), Qt::LeftButton);
  EXPECT_EQ(saveTitle, "Save As");
  EXPECT_EQ(saveDir, "C:\\DIST");  // the dialog opened where the machine was
  EXPECT_EQ(form->projectFileName(), "C:\\DIST\\PROJ.DPK");
  EXPECT_NE(desk.hostText("DIST/PROJ.BL1").find("C:\\PROD\\x2.txt\r\n"), std::string::npos);

  QTest::mouseClick(widget(form->DeletBtn), Qt::LeftButton);
  ASSERT_EQ(form->FileNameBox.Items().Count(), 6);
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DosFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->filterCombo()->currentText(), "Diskpack Files (*.Dpk)");
    ASSERT_EQ(dialog->fileList()->count(), 1);
    EXPECT_EQ(dialog->fileList()->item(0)->text(), "proj.dpk");
    dialog->fileList()->setCurrentRow(0);
    dialog->accept();
  });
  QTest::mouseClick(widget(form->LoadBtn), Qt::LeftButton);
  EXPECT_EQ(form->FileNameBox.Items().Count(), 7);
  EXPECT_EQ(widget<QLineEdit>(form->NoFileBox)->text(), "7");
  EXPECT_EQ(form->loadSaveDirectory(), "C:\\DIST\\");
}

TEST_F(DiskpackWindowTest, MkBatchWritesTheBatchOnceTheTimerHasEnabledIt) {
  addProductFiles();
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DosFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->fileNameBox()->setText("C:\\DIST\\VIEWER");
    dialog->accept();
  });
  QTest::mouseClick(widget(form->SaveBtn), Qt::LeftButton);
  auto* make = widget<QPushButton>(form->MakeBtn);
  EXPECT_FALSE(make->isEnabled());
  // The housekeeping timer ticks on the real clock: first after a second.
  ASSERT_TRUE(QTest::qWaitFor([&] { return make->isEnabled(); }, 3000));
  // install.exe was packed onto disk 2: the builder asks before it goes on.
  std::string question;
  whenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    question = (box->windowTitle() + ": " + box->text()).toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    box->findChild<QPushButton*>("OK")->click();
  });
  QTest::mouseClick(make, Qt::LeftButton);
  EXPECT_EQ(question, "Install Absent: Install.Exe is not on Disk 1, Continue?");
  const std::string batch = desk.hostText("DIST/VIEWER.BAT");
  EXPECT_EQ(batch.rfind("@Echo Off\r\n:Start\r\nEcho Insert Disk 1\r\nPause\r\n", 0), 0u);
  EXPECT_NE(batch.find("Copy C:\\PROD\\c.dat A:\\c.dat > Nul\r\n"), std::string::npos);
  EXPECT_NE(batch.find("Echo Insert Disk 2\r\n"), std::string::npos);
  // Run starts the chosen batch maximised through the program starter; its
  // dialog opens where the file browser left the machine.
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DosFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(desk.machine.currentDir(), "C:\\PROD");
    EXPECT_EQ(dialog->filterCombo()->currentText(), "Batch Files (*.Bat)");
    dialog->fileNameBox()->setText("C:\\DIST\\VIEWER.BAT");
    dialog->accept();
  });
  QTest::mouseClick(widget(form->RunBatBtn), Qt::LeftButton);
  ASSERT_EQ(desk.starter.calls.size(), 1u);
  EXPECT_EQ(desk.starter.calls[0].commandLine, "C:\\DIST\\VIEWER.BAT");
  EXPECT_EQ(desk.starter.calls[0].showCommand, win::SW_SHOWMAXIMIZED);
}

TEST_F(DiskpackWindowTest, ErrorsOfAHandlerShowTheExceptionBoxAndTheWindowStays) {
  // MkBatch is enabled only with a project name; empty totals then fail
  // as numbers. Here: a Load of a project that does not exist.
  std::string text, caption;
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DosFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->fileNameBox()->setText("C:\\DIST\\NONE.DPK");
    whenModal(
        [&](QWidget* box) {
          auto* message = qobject_cast<QMessageBox*>(box);
          ASSERT_NE(message, nullptr);
          text = message->text().toStdString();
          caption = message->windowTitle().toStdString();
          EXPECT_EQ(message->icon(), QMessageBox::Critical);
          message->buttons().front()->click();
        },
        dialog);
    dialog->accept();
  });
  QTest::mouseClick(widget(form->LoadBtn), Qt::LeftButton);
  EXPECT_EQ(text, "File not found.");
  EXPECT_EQ(caption, "Diskpack");
  EXPECT_TRUE(window->widget().isVisible());
}

}  // namespace
}  // namespace vqt

/*
 * Drives DosFileDialog without exec(): the tests set its widgets, emit the signals a user's action
 * would cause and call accept() directly, then read the result from the dialog and from the
 * machine. Each test starts in C:\DIST of a temporary folder mounted as C:. Dialog and machine
 * share the current directory, so moving in the dialog shows in machine.currentDir(), and names
 * typed afterwards are completed from there.
 */
#include "platform/qt/dos_file_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/qt/qt_test_support.h"

namespace vqt {
namespace {

class DosFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    std::filesystem::create_directories(folder / "DIST" / "SUB");
    // Two names match *.Dpk and one does not, so a filter shows its effect; ROOT.DPK lies one
    // level up, so a listing tells which directory it came from.
    for (const char* name : {"DIST/VIEWER.DPK", "DIST/OLD.DPK", "DIST/README.TXT", "ROOT.DPK"}) {
      std::ofstream(folder.path() / name) << "x";
    }
    machine.mount('C', std::make_shared<dos::HostDrive>(folder.path(), "HOSTC"));
    machine.setCurrentDrive('C');
    machine.chDir("C:\\DIST");
  }
  QStringList rows(QListWidget* list) {
    QStringList out;
    // Trimmed so that the comparisons do not depend on blanks that indent a row.
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text().trimmed();
    return out;
  }
  dos::TempFolder folder;
  dos::Machine machine;
};

TEST_F(DosFileDialogTest, OpensInTheMachinesDirectoryAndListsWhatTheFilterShows) {
  // Two text and mask pairs; the first is in force, as filterIndex starts at 1.
  DosFileDialog dialog(machine, {.filter = "Diskpack Files (*.Dpk)|*.Dpk|All files (*.*)|*.*"});
  EXPECT_EQ(rows(dialog.fileList()), QStringList({"old.dpk", "viewer.dpk"}));
  // The path from the root down to the current directory comes first, then its subdirectories.
  EXPECT_EQ(rows(dialog.directoryList()), QStringList({"c:\\", "dist", "sub"}));
  EXPECT_EQ(dialog.driveCombo()->currentText(), "c:");
  EXPECT_EQ(dialog.fileNameBox()->text(), "*.Dpk");
  dialog.filterCombo()->setCurrentIndex(1);
  // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the test emits it
  // itself.
  emit dialog.filterCombo()->activated(1);
  EXPECT_EQ(rows(dialog.fileList()), QStringList({"old.dpk", "readme.txt", "viewer.dpk"}));
  // The combo's row 1 is filter 2, since filters are counted from 1.
  EXPECT_EQ(dialog.chosenFilterIndex(), 2);
}

TEST_F(DosFileDialogTest, ChoosingAFileGivesItsFullUpperCaseName) {
  DosFileDialog dialog(machine, {.filter = "Diskpack Files (*.Dpk)|*.Dpk"});
  dialog.fileList()->setCurrentRow(1);  // a click on a row fills the name box
  EXPECT_EQ(dialog.fileNameBox()->text(), "viewer.dpk");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.chosenName(), "C:\\DIST\\VIEWER.DPK");
}

TEST_F(DosFileDialogTest, TypedNamesTakeTheDefaultExtensionAndDirectoriesAreEntered) {
  DosFileDialog dialog(machine, {.save = true, .filter = "DiskPack Files (*.Dpk)|*.Dpk", .defaultExt = "DPK"});
  EXPECT_EQ(dialog.windowTitle(), "Save As");
  // An existing directory wins over the default extension: "sub" is entered and does not become
  // SUB.DPK. The dialog stays unaccepted, so the next name can be typed into it.
  dialog.fileNameBox()->setText("sub");  // a directory's name opens it
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(machine.currentDir(), "C:\\DIST\\SUB");
  dialog.fileNameBox()->setText("new");
  dialog.accept();
  // "new" has no extension, so it gains DPK, and it is completed with the directory just entered.
  EXPECT_EQ(dialog.chosenName(), "C:\\DIST\\SUB\\NEW.DPK");
}

TEST_F(DosFileDialogTest, DirectoryListMovesTheCurrentDirectory) {
  DosFileDialog dialog(machine, {});
  QListWidget* dirs = dialog.directoryList();
  // Stands for a double click on the root row; both lists are then filled again for C:\.
  emit dirs->itemActivated(dirs->item(0));  // "c:\"
  EXPECT_EQ(machine.currentDir(), "C:\\");
  EXPECT_EQ(rows(dialog.fileList()), QStringList({"root.dpk"}));
  EXPECT_EQ(rows(dirs), QStringList({"c:\\", "dist"}));
}

TEST_F(DosFileDialogTest, SaveAsksBeforeReplacingAndNoKeepsTheDialogOpen) {
  DosFileDialog dialog(machine, {.save = true, .defaultExt = "DPK", .overwritePrompt = true});
  dialog.show();
  QString asked;
  // Makes a handler that notes the question and presses the given button. The text is read before
  // the click, which ends the box.
  auto answer = [&asked](QMessageBox::StandardButton button) {
    return [&asked, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      asked = box->text();
      box->button(button)->click();
    };
  };
  dialog.fileNameBox()->setText("viewer");
  // Arranged before accept(), because the question box runs its own modal loop inside that call
  // and nothing after it would run until the box is answered.
  whenModal(answer(QMessageBox::No), &dialog);
  dialog.accept();
  EXPECT_EQ(asked, "C:\\DIST\\VIEWER.DPK already exists.\nDo you want to replace it?");
  // No leaves no chosen name behind, so the same dialog can ask again and take Yes.
  EXPECT_TRUE(dialog.chosenName().empty());
  whenModal(answer(QMessageBox::Yes), &dialog);
  dialog.accept();
  EXPECT_EQ(dialog.chosenName(), "C:\\DIST\\VIEWER.DPK");
  // The open dialog returns a name that does not exist: the caller reports it.
  DosFileDialog open(machine, {});
  open.fileNameBox()->setText("missing.dpk");
  open.accept();
  EXPECT_EQ(open.chosenName(), "C:\\DIST\\MISSING.DPK");
}

}  // namespace
}  // namespace vqt

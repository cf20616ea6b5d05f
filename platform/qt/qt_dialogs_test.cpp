#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <fstream>

#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/qt/disk_image_chooser.h"
#include "platform/qt/dos_file_dialog.h"
#include "platform/qt/qt_test_support.h"

namespace vqt {
namespace {

// What a box showed, and which of its buttons the answer pressed.
struct Shown {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton;
  Qt::WindowFlags flags;
};

class QtDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    machine.mount('C', std::make_shared<dos::HostDrive>(folder.path(), ""));
  }
  // Runs ask() and presses the button with this caption (none such: closes
  // the box); what the box showed comes back in `shown`.
  template <typename F>
  int ask(const QString& press, Shown& shown, F ask) {
    auto seen = std::make_shared<Shown>();
    whenModal([seen, press](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      seen->caption = box->windowTitle();
      seen->text = box->text();
      seen->icon = box->icon();
      seen->flags = box->windowFlags();
      for (QAbstractButton* b : box->buttons()) {
        if (!b->isHidden()) seen->buttons << b->text();
      }
      if (box->defaultButton()) seen->defaultButton = box->defaultButton()->text();
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == press) return b->click();
      }
      box->close();
    });
    const int result = ask();
    shown = *seen;
    return result;
  }
  dos::TempFolder folder;
  dos::Machine machine;
  QtDialogs dialogs{machine};
};

TEST_F(QtDialogsTest, MessageBoxShowsTheButtonsAndIconOfItsFlags) {
  struct Case {
    unsigned flags;
    QString press;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon;
    int result;
  };
  const Case cases[] = {
      {ui::MB_OK | ui::MB_ICONSTOP, "OK", {"OK"}, "OK", QMessageBox::Critical, ui::IDOK},
      {ui::MB_OKCANCEL | ui::MB_ICONQUESTION, "Cancel", {"OK", "Cancel"}, "OK", QMessageBox::Question, ui::IDCANCEL},
      {ui::MB_OKCANCEL | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, "OK", {"OK", "Cancel"}, "Cancel",
       QMessageBox::Question, ui::IDOK},
      {ui::MB_YESNO | ui::MB_ICONEXCLAMATION, "&No", {"&Yes", "&No"}, "&Yes", QMessageBox::Warning, ui::IDNO},
      {ui::MB_OK | ui::MB_ICONINFORMATION, "", {"OK"}, "OK", QMessageBox::Information, ui::IDOK},  // closed
  };
  for (const Case& c : cases) {
    Shown shown;
    const int result = ask(c.press, shown, [&] { return dialogs.MessageBox("Text", "Caption", c.flags); });
    EXPECT_EQ(result, c.result) << c.flags;
    EXPECT_EQ(shown.buttons, c.buttons) << c.flags;
    EXPECT_EQ(shown.defaultButton, c.defaultButton) << c.flags;
    EXPECT_EQ(shown.icon, c.icon) << c.flags;
    EXPECT_EQ(shown.caption, "Caption");
    // The frame is the box's own choice: a title and a close button, no
    // maximise or minimise button for a window manager to add.
    EXPECT_TRUE(shown.flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(shown.flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(shown.flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  }
}

TEST_F(QtDialogsTest, MessageDlgTakesCaptionAndButtonsFromTheComponentLayer) {
  Shown shown;
  int result = ask("Abort", shown, [&] {
    return dialogs.MessageDlg("Insert Disk 2 of 3", ui::mtInformation, {ui::mbOK, ui::mbAbort}, "Vela Install");
  });
  EXPECT_EQ(result, ui::mrAbort);
  EXPECT_EQ(shown.caption, "Information");
  EXPECT_EQ(shown.icon, QMessageBox::Information);
  EXPECT_EQ(shown.buttons, QStringList({"&OK", "Abort"}));  // no floppy drive: no image chooser
  EXPECT_EQ(shown.defaultButton, "&OK");
  result = ask("&OK", shown, [&] { return dialogs.MessageDlg("Installation aborted.", ui::mtError, {ui::mbOK}, ""); });
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(shown.caption, "Error");
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
  // With a floppy drive of images the disk prompt offers them.
  std::filesystem::create_directories(folder / "a");
  machine.mount('A', std::make_shared<dos::FloppyDrive>(folder / "a"));
  ask("&OK", shown, [&] {
    return dialogs.MessageDlg("Insert Disk 2 of 3", ui::mtInformation, {ui::mbOK, ui::mbAbort}, "");
  });
  EXPECT_TRUE(shown.buttons.contains("Disk &image...")) << shown.buttons.join(",").toStdString();
}

TEST_F(QtDialogsTest, EveryBoxClosesFromItsFrameAndWithEscape) {
  // The disk prompt has no Cancel button; closing it answers as closed.
  for (const char* how : {"frame", "Escape"}) {
    SCOPED_TRACE(how);
    bool stayedOpen = false;
    whenModal([&](QWidget* modal) {
      if (std::string(how) == "frame") {
        modal->close();
      } else {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
      }
      QApplication::processEvents();
      if (modal->isVisible()) {  // refused: end it so that the test goes on
        stayedOpen = true;
        modal->findChild<QPushButton*>("Abort")->click();
      }
    });
    const ui::TModalResult result =
        dialogs.MessageDlg("Insert Disk 2 of 3", ui::mtInformation, {ui::mbOK, ui::mbAbort}, "Vela Install");
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(result, ui::kMsgDlgClosed);
  }
}

// The chooser shows each image by its name and label or its damage, never
// a host path, in the font of the file dialogs.
TEST_F(QtDialogsTest, DiskImageChooserListsImagesWithTheirLabels) {
  std::filesystem::create_directories(folder / "a");
  dos::formatFloppyImage(folder / "a" / "DISK01.IMG", "100002");
  dos::formatFloppyImage(folder / "a" / "DISK02.IMG", "2");
  dos::formatFloppyImage(folder / "a" / "DISK03.IMG");
  std::ofstream(folder / "a" / "A_NOTES.IMG") << "notes";
  dos::FloppyDrive floppy(folder / "a");
  floppy.insert("DISK01.IMG");
  QStringList rows, texts;
  QString font, fileDialogFont = DosFileDialog(machine, {}).font().toString();
  auto choose = [&](int row) {
    whenModal([&, row](QWidget* dialog) {
      auto* list = dialog->findChild<QListWidget*>("Images");
      ASSERT_NE(list, nullptr);
      rows.clear();
      for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
      texts.clear();
      for (auto* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisible()) texts << label->text();
      }
      font = list->font().toString();
      list->setCurrentRow(row);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    return chooseDiskImage(floppy, 'A', nullptr);
  };
  EXPECT_TRUE(choose(2));
  EXPECT_EQ(rows, QStringList({"A_NOTES.IMG \u2014 damaged: its size is 5 bytes, not the size of a floppy image",
                               "DISK01.IMG \u2014 100002", "DISK02.IMG \u2014 2", "DISK03.IMG"}));
  EXPECT_EQ(texts, QStringList({"Disk images:"}));
  EXPECT_EQ(font, fileDialogFont);
  EXPECT_EQ(floppy.inserted(), "DISK02.IMG");
  EXPECT_EQ(floppy.label(), "2");
  // A damaged image goes in as a damaged floppy does: DOS's error at its use.
  EXPECT_TRUE(choose(0));
  EXPECT_EQ(floppy.inserted(), "A_NOTES.IMG");
  EXPECT_THROW(floppy.label(), dos::EInOutError);
}

// A reason is wider than the list: while a damaged image is current, its
// row stands whole, word-wrapped, under the list (and as the row's tool
// tip); a good image shows no such line.
TEST_F(QtDialogsTest, DiskImageChooserShowsTheWholeReasonOfADamagedImage) {
  std::filesystem::create_directories(folder / "a");
  dos::formatFloppyImage(folder / "a" / "DISK01.IMG", "100002");
  std::ofstream(folder / "a" / "A_NOTES.IMG") << "notes";
  dos::FloppyDrive floppy(folder / "a");
  floppy.insert("DISK01.IMG");
  const QString damaged = "A_NOTES.IMG \u2014 damaged: its size is 5 bytes, not the size of a floppy image";
  struct Case {
    int row;
    QString line, tip;
  };
  // Opened on the good image; then the damaged one, then back.
  const std::vector<Case> cases = {{-1, "", ""}, {0, damaged, damaged}, {1, "", ""}};
  auto look = [&](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("Images");
    auto* line = dialog->findChild<QLabel*>("Damage");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(line, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.row);
      if (c.row >= 0) list->setCurrentRow(c.row);
      QCoreApplication::processEvents();
      EXPECT_EQ(line->isVisible() ? line->text() : QString(), c.line);
      EXPECT_EQ(list->currentItem()->toolTip(), c.tip);
      if (!line->isVisible()) continue;
      // Whole: the wrapped text fits the label's place inside the dialog.
      const QRect place = line->contentsRect();
      const QRect needed = line->fontMetrics().boundingRect(place, Qt::TextWordWrap, line->text());
      EXPECT_LE(needed.height(), place.height());
      EXPECT_LE(needed.width(), place.width());
      EXPECT_LE(line->geometry().right(), dialog->contentsRect().right());
      // ...which the list's row is not.
      EXPECT_GT(list->fontMetrics().horizontalAdvance(damaged), list->viewport()->width());
    }
  };
  // Closed whatever the look found, so that a failure leaves no dialog open.
  whenModal([&](QWidget* dialog) {
    look(dialog);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(chooseDiskImage(floppy, 'A', nullptr));
  EXPECT_EQ(floppy.inserted(), "DISK01.IMG");
}

}  // namespace
}  // namespace vqt

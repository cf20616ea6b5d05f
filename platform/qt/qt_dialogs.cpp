/*
 * Turns the component layer's dialog requests into modal Qt windows and their answers back into
 * its result codes. MessageBox and MessageDlg each build a row of buttons, one from flags and the
 * other from a button set, and hand it to showMessageBox; file dialogs go to the supplied
 * function. showModal instead runs the form's own window in a nested event loop, which an observer
 * on the form ends.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include "platform/dos/fat12/floppy_drive.h"
#include "platform/qt/disk_image_chooser.h"
#include "platform/qt/message_boxes.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/form.h"

namespace vqt {

namespace {

QString q(const std::string& text) { return QString::fromLatin1(text.c_str()); }

BoxIcon iconOf(unsigned flags) {
  switch (flags & ui::MB_ICONMASK) {
    case ui::MB_ICONHAND: return BoxIcon::Stop;
    case ui::MB_ICONQUESTION: return BoxIcon::Question;
    case ui::MB_ICONEXCLAMATION: return BoxIcon::Exclamation;
    case ui::MB_ICONASTERISK: return BoxIcon::Information;
    default: return BoxIcon::None;
  }
}

}  // namespace

QtDialogs::QtDialogs(dos::Machine& machine, std::function<QWidget*(ui::TForm&)> windowOf, FileDialogs fileDialogs)
    : machine_(machine), windowOf_(std::move(windowOf)), fileDialogs_(std::move(fileDialogs)) {}

// A modal widget comes first so that a box opened from a dialog lies over that dialog. With no
// active window, a visible top-level window that is not a dialog serves; nullptr makes
// showMessageBox block the whole application.
QWidget* QtDialogs::parentWindow() const {
  if (QWidget* active = QApplication::activeModalWidget()) return active;
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && !w->inherits("QDialog")) return w;
  }
  return nullptr;
}

int QtDialogs::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  // The buttons of each type (MB_OK ... MB_RETRYCANCEL, as numbered), and
  // what closing the box answers; other types show OK.
  struct B {
    const char* caption;
    int result;
  };
  struct Row {
    B buttons[3];
    std::size_t count;
    int closeResult;
  };
  // Indexed by the type bits of the flags, so the rows must stay in the numeric order of the MB_
  // types.
  static const Row rows[] = {
      {{{"OK", ui::IDOK}}, 1, ui::IDOK},
      {{{"OK", ui::IDOK}, {"Cancel", ui::IDCANCEL}}, 2, ui::IDCANCEL},
      {{{"&Abort", ui::IDABORT}, {"&Retry", ui::IDRETRY}, {"&Ignore", ui::IDIGNORE}}, 3, ui::IDABORT},
      {{{"&Yes", ui::IDYES}, {"&No", ui::IDNO}, {"Cancel", ui::IDCANCEL}}, 3, ui::IDCANCEL},
      {{{"&Yes", ui::IDYES}, {"&No", ui::IDNO}}, 2, ui::IDNO},
      {{{"&Retry", ui::IDRETRY}, {"Cancel", ui::IDCANCEL}}, 2, ui::IDCANCEL},
  };
  const unsigned type = flags & ui::MB_TYPEMASK;
  const Row& row = rows[type <= ui::MB_RETRYCANCEL ? type : ui::MB_OK];
  // The default button's number sits in bits 8 and up: MB_DEFBUTTON2 (0x100) gives index 1. A
  // number past the row falls on its last button, so 0x200 with OK and Cancel gives 1, Cancel.
  const std::size_t defaultIndex = std::min<std::size_t>((flags & ui::MB_DEFMASK) >> 8, row.count - 1);
  std::vector<BoxButton> buttons;
  for (std::size_t i = 0; i < row.count; ++i) {
    const B& b = row.buttons[i];
    buttons.push_back({b.caption, b.result, i == defaultIndex, b.result == row.closeResult});
  }
  return showMessageBox(parentWindow(), q(text), q(caption), iconOf(flags), buttons, row.closeResult);
}

ui::TModalResult QtDialogs::MessageDlg(const std::string& text, ui::TMsgDlgType type, ui::TMsgDlgButtons buttons,
                                       const std::string& title) {
  std::vector<BoxButton> row;
  const ui::TMsgDlgBtn defaultButton = ui::msgDlgDefaultButton(buttons);
  // Buttons appear in enum order, whatever order the caller named them in.
  for (int b = ui::mbYes; b <= ui::mbHelp; ++b) {
    const auto button = static_cast<ui::TMsgDlgBtn>(b);
    if (!buttons.contains(button)) continue;
    row.push_back({q(ui::msgDlgButtonCaption(button)), ui::msgDlgButtonResult(button), button == defaultButton,
                   button == ui::mbCancel});
  }
  // The disk prompt (OK and Abort) offers the images of a floppy drive: on
  // the desktop that is how another disk goes into the drive.
  std::vector<BoxAction> actions;
  // The first floppy drive found gets the button; further ones are not offered.
  if (buttons.contains(ui::mbOK) && buttons.contains(ui::mbAbort)) {
    for (char letter : machine_.driveLetters()) {
      if (dos::FloppyDrive* floppy = machine_.drive(letter).asFloppy()) {
        actions.push_back({"Disk &image...", [floppy, letter](QWidget* box) { chooseDiskImage(*floppy, letter, box); }});
        break;
      }
    }
  }
  return showMessageBox(parentWindow(), q(text), q(ui::msgDlgCaption(type, title)),
                        iconOf(ui::msgDlgIcon(type)), row, ui::kMsgDlgClosed, actions);
}

void QtDialogs::MessageBeep(unsigned) { exclamationSound(); }

bool QtDialogs::executeOpen(ui::TOpenDialog& dialog) {
  return fileDialogs_ && fileDialogs_(machine_, dialog, false, parentWindow());
}
bool QtDialogs::executeSave(ui::TSaveDialog& dialog) {
  return fileDialogs_ && fileDialogs_(machine_, dialog, true, parentWindow());
}

void QtDialogs::showModal(ui::TForm& form) {
  // Without a window to show, the call returns at once and leaves the form's modal result as it
  // was.
  QWidget* window = windowOf_ ? windowOf_(form) : nullptr;
  if (!window) return;
  // Qt applies a new modality when a window is shown, so one already visible is hidden first.
  window->hide();
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  QEventLoop loop;
  auto done = [&form] { return form.ModalResult() != ui::mrNone || !form.showingModal() || !form.Visible(); };
  const int id = form.addObserver([&](ui::TComponent&, const ui::Change& change) {
    if ((change.aspect == ui::Aspect::Modal || change.aspect == ui::Aspect::Look) && done()) loop.quit();
  });
  // The form may have finished while its window was being shown, and a quit before exec is lost,
  // so the loop would then never end.
  if (!done()) loop.exec();
  // The observer refers to this call's loop and done, so it must go before they do.
  form.removeObserver(id);
  window->hide();
  window->setWindowModality(Qt::NonModal);
}

}  // namespace vqt

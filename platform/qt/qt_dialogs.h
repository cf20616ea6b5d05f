#pragma once
// The desktop backend of the component layer's dialogs: real, modal Qt
// dialogs over the program's active window. Message boxes and MessageDlg
// show their text, caption, icon and buttons; the file dialogs are the DOS
// file dialogs over the machine (dos_file_dialog.h); a form shown modally
// runs a nested event loop until it has a modal result or is closed.
//
// The installer's disk prompt (a MessageDlg with OK and Abort) also offers
// "Disk image..." when the machine has a floppy drive of images: the
// desktop has no floppy slot, so this is how the user changes the disk.

#include <functional>

#include "platform/dos/machine.h"
#include "platform/ui/dialogs.h"

class QWidget;

namespace vqt {

class QtDialogs : public ui::IDialogs {
 public:
  // The file dialogs, separate so that a program without them (the
  // installer) does not carry them: setFileDialogs(dosFileDialogs()).
  using FileDialogs = std::function<bool(dos::Machine&, ui::TOpenDialog&, bool save, QWidget* parent)>;

  // windowOf: the widget that shows a form (the renderer's); used to parent
  // the dialogs and to show forms modally. The active window is the parent
  // where there is one. Without file dialogs, Execute is never confirmed.
  QtDialogs(dos::Machine& machine, std::function<QWidget*(ui::TForm&)> windowOf = {},
            FileDialogs fileDialogs = {});
  void setFileDialogs(FileDialogs fileDialogs) { fileDialogs_ = std::move(fileDialogs); }

  void setWindowOf(std::function<QWidget*(ui::TForm&)> windowOf) { windowOf_ = std::move(windowOf); }

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  ui::TModalResult MessageDlg(const std::string& text, ui::TMsgDlgType type, ui::TMsgDlgButtons buttons,
                              const std::string& title) override;
  void MessageBeep(unsigned type) override;
  bool executeOpen(ui::TOpenDialog& dialog) override;
  bool executeSave(ui::TSaveDialog& dialog) override;
  void showModal(ui::TForm& form) override;

 private:
  QWidget* parentWindow() const;

  dos::Machine& machine_;
  std::function<QWidget*(ui::TForm&)> windowOf_;
  FileDialogs fileDialogs_;
};

// The DOS file dialogs (dos_file_dialog.h) as QtDialogs shows them: opened
// in the dialog's InitialDir or the machine's current directory, the
// chosen name stored in the dialog component.
QtDialogs::FileDialogs dosFileDialogs();

}  // namespace vqt

#pragma once
// IDialogs: the one interface for every modal question the programs ask:
// the system's message box, the class library's MessageDlg and MessageBeep,
// the file dialogs and the modal showing of a form. The desktop backend shows
// real dialogs; ScriptedDialogs (scripted_dialogs.h) answers from a script.
// The constants carry the platform's names and values.

#include <initializer_list>
#include <string>

#include "platform/ui/ui_types.h"

namespace ui {

class TForm;
class TOpenDialog;
class TSaveDialog;

// Message box flags: buttons in the low nibble, icon in the next.
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
constexpr unsigned MB_YESNOCANCEL = 0x0003;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_RETRYCANCEL = 0x0005;
constexpr unsigned MB_TYPEMASK = 0x000F;
constexpr unsigned MB_ICONHAND = 0x0010;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
constexpr unsigned MB_ICONASTERISK = 0x0040;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0x00F0;
constexpr unsigned MB_DEFBUTTON1 = 0x0000;
constexpr unsigned MB_DEFBUTTON2 = 0x0100;
constexpr unsigned MB_DEFBUTTON3 = 0x0200;
constexpr unsigned MB_DEFMASK = 0x0F00;
constexpr unsigned MB_APPLMODAL = 0x0000;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;

// Results of a message box (the button pressed) ...
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// ... and the same numbers as modal results of MessageDlg and forms.
using TModalResult = int;
constexpr int mrNone = 0;
constexpr int mrOk = IDOK;
constexpr int mrCancel = IDCANCEL;
constexpr int mrAbort = IDABORT;
constexpr int mrRetry = IDRETRY;
constexpr int mrIgnore = IDIGNORE;
constexpr int mrYes = IDYES;
constexpr int mrNo = IDNO;
constexpr int mrAll = 8;

// MessageDlg: its type gives caption and icon, its buttons a set.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };

// A set of MessageDlg buttons; shown left to right in TMsgDlgBtn order.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) bits_ |= 1u << b;
  }
  constexpr bool contains(TMsgDlgBtn b) const { return (bits_ >> b) & 1u; }
  constexpr unsigned bits() const { return bits_; }
  constexpr bool operator==(const TMsgDlgButtons&) const = default;

 private:
  unsigned bits_ = 0;
};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The platform's texts, shared by the backends so that tests and the
// desktop agree: "Warning", "Error", "Information", "Confirmation" (and the
// application title for mtCustom); "&Yes", "&No", "&OK", "Cancel", "Abort",
// "&Retry", "&Ignore", "&All", "&Help".
std::string msgDlgCaption(TMsgDlgType type, const std::string& applicationTitle);
std::string msgDlgButtonCaption(TMsgDlgBtn button);
TModalResult msgDlgButtonResult(TMsgDlgBtn button);
// The default button: OK when present, else Yes, else the first one.
TMsgDlgBtn msgDlgDefaultButton(TMsgDlgButtons buttons);
// The message box icon of a dialog type (MB_ICONEXCLAMATION for mtWarning,
// MB_ICONSTOP for mtError, MB_ICONINFORMATION, MB_ICONQUESTION, 0).
unsigned msgDlgIcon(TMsgDlgType type);
// Closing a MessageDlg or pressing Escape answers mrCancel, whatever its
// buttons, so that a closed question never reads as OK.
constexpr TModalResult kMsgDlgClosed = mrCancel;

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // The system message box: modal; returns the button pressed (IDOK ...).
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // The class library's message dialog: caption from the type (title is the
  // application's, for mtCustom); returns the button's modal result.
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons, const std::string& title) = 0;
  // The system sound of a message box type (MB_ICONEXCLAMATION ...; 0 and
  // 0xFFFFFFFF for the default beep).
  virtual void MessageBeep(unsigned type) = 0;
  // The file dialogs: true when the user confirmed a name, which the backend
  // stores with TOpenDialog::setResult.
  virtual bool executeOpen(TOpenDialog& dialog) = 0;
  virtual bool executeSave(TSaveDialog& dialog) = 0;
  // Shows a form modally (it is already visible with ModalResult 0) and
  // returns once its ModalResult is set or it was closed (see TForm).
  virtual void showModal(TForm& form) = 0;
};

}  // namespace ui

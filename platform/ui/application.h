#pragma once
// TApplication: the program's application object. It holds the title, the
// DOS machine, the dialogs backend and the clock that everything of the
// program is given (no globals), makes the forms (the first is the main
// window), and runs every event handler through dispatch, which is the
// default error handling:
//
//   an exception that leaves a handler ends that handler (what it did before
//   stays done), the window stays open, and the exception message box is
//   shown: the error's text with "." appended (unless it ends in one), the
//   application's title as caption, the stop icon and an OK button
//   (MessageBox(text, Title, MB_OK | MB_ICONSTOP)).
//
// The components' user entry points go through dispatch, so a headless test
// drives a form exactly as a person does, and the desktop renderer calls the
// same entry points.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/machine.h"
#include "platform/ui/action.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace ui {

class TApplication {
 public:
  TApplication(dos::Machine& machine, IDialogs& dialogs, Clock& clock);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  const std::string& Title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }

  dos::Machine& machine() const { return machine_; }
  IDialogs& dialogs() const { return dialogs_; }
  Clock& clock() const { return clock_; }

  // Makes a form F(app, args...), keeps it, runs its OnCreate (through
  // dispatch: an error there shows the exception box and the form lives on)
  // and returns it. The first form made is the main form.
  template <typename F, typename... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& ref = *form;
    forms_.push_back(std::move(form));
    ref.doCreate();
    return ref;
  }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }

  // True once the main form was closed: the message loop ends.
  bool Terminated() const { return terminated_; }
  void Terminate();
  // Called when the application terminates (the desktop quits its loop).
  std::function<void()> onTerminate;

  // Runs a handler with the default error handling; true when it ended
  // without an error.
  bool dispatch(Action handler);
  // The exception message box for an error (a std::exception).
  void ShowException(std::exception_ptr error);
  // The error's whole text (a dos::Exception's Message(), NULs included)
  // with "." appended; the box shows it up to its first NUL.
  static std::string exceptionText(std::exception_ptr error);

  // The application's message box (caption given) and MessageDlg (caption by
  // type), through the dialogs backend.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
  void MessageBeep(unsigned type);

 private:
  dos::Machine& machine_;
  IDialogs& dialogs_;
  Clock& clock_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool terminated_ = false;
};

}  // namespace ui

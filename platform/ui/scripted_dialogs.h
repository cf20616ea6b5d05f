#pragma once
// ScriptedDialogs: the test backend of IDialogs. A test queues the answers
// the user would give, in order, then drives the form; every question the
// program asks takes the next answer and is recorded with everything it
// showed (text, caption, icon, buttons, file dialog settings), and so is
// every beep. A question with no answer queued, or of another kind than the
// answer, fails the running test (and is answered Cancel / not confirmed);
// answers left over when the backend goes away fail it as well.
//
// Library vela_ui_testing (needs GoogleTest).

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"

namespace ui {

class ScriptedDialogs : public IDialogs {
 public:
  enum class Kind { MessageBox, MessageDlg, Beep, Open, Save, Modal };

  // One question as the program asked it.
  struct Asked {
    Kind kind = Kind::MessageBox;
    std::string text;        // message text
    std::string caption;     // MessageBox caption, MessageDlg caption (by type), dialog title
    unsigned flags = 0;      // MessageBox flags; MessageBeep type
    unsigned icon = 0;       // MessageBox: flags & MB_ICONMASK; MessageDlg: msgDlgIcon(type)
    unsigned buttons = 0;    // MessageBox: flags & MB_TYPEMASK
    TMsgDlgType dlgType = mtCustom;
    TMsgDlgButtons dlgButtons;
    // file dialogs
    std::string filter;
    int filterIndex = 0;
    std::string defaultExt;
    std::string initialDir;
    std::string fileName;    // FileName when the dialog opened
    unsigned options = 0;
    // modal forms
    std::string formName;
    int answer = 0;          // what was answered (button / modal result / 1 confirmed)
  };

  ScriptedDialogs() = default;
  ~ScriptedDialogs() override;

  // --- the script ---
  void answerMessageBox(int button);                 // IDOK, IDCANCEL ...
  void answerMessageDlg(TModalResult result);        // mrOk, mrAbort ...
  void answerOpen(const std::string& fullName);      // confirms this name
  void cancelOpen();
  void answerSave(const std::string& fullName);
  void cancelSave();
  // While the form is shown modally, run what the user does (click its OK
  // button ...); the form must have a ModalResult afterwards.
  void answerModal(std::function<void(TForm& form)> whileShown);
  // Answers left unused.
  std::size_t pending() const { return script_.size(); }

  // --- the record ---
  const std::vector<Asked>& asked() const { return asked_; }
  // The last question of a kind; fails the test when there is none.
  const Asked& last(Kind kind) const;
  // Beep types in order.
  std::vector<unsigned> beeps() const;
  void clearRecord() { asked_.clear(); }

  // IDialogs
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const std::string& title) override;
  void MessageBeep(unsigned type) override;
  bool executeOpen(TOpenDialog& dialog) override;
  bool executeSave(TSaveDialog& dialog) override;
  void showModal(TForm& form) override;

 private:
  struct Answer {
    Kind kind = Kind::MessageBox;
    int value = 0;
    std::optional<std::string> name;  // file dialogs: nullopt = cancel
    std::function<void(TForm&)> modal;
  };
  void queue(Kind kind, int value, std::optional<std::string> name = std::nullopt,
             std::function<void(TForm&)> modal = {});
  // The next answer if it is of this kind; else fails the test.
  std::optional<Answer> take(Kind kind, const std::string& what);
  bool fileDialog(Kind kind, TOpenDialog& dialog);

  std::deque<Answer> script_;
  std::vector<Asked> asked_;
};

}  // namespace ui

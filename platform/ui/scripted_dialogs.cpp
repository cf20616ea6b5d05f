/*
 * Plays the user's part in tests from a queue of prepared answers. The answer and cancel methods
 * append to script_ through queue, and each dialog call takes its reply from the front through
 * take, then stores what it was shown in asked_. Failures are reported with ADD_FAILURE, which
 * lets the test run on, so every dialog call also has a fallback result to return.
 */
#include "platform/ui/scripted_dialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/file_dialogs.h"
#include "platform/ui/form.h"

namespace ui {

namespace {
const char* kindName(ScriptedDialogs::Kind kind) {
  switch (kind) {
    case ScriptedDialogs::Kind::MessageBox: return "MessageBox";
    case ScriptedDialogs::Kind::MessageDlg: return "MessageDlg";
    case ScriptedDialogs::Kind::Beep: return "MessageBeep";
    case ScriptedDialogs::Kind::Open: return "open dialog";
    case ScriptedDialogs::Kind::Save: return "save dialog";
    case ScriptedDialogs::Kind::Modal: return "modal form";
  }
  // Reached only by a value outside the enum. The switch has no default, which lets a compiler
  // warn when a new kind lacks its case.
  return "?";
}
}  // namespace

ScriptedDialogs::~ScriptedDialogs() {
  if (!script_.empty()) {
    ADD_FAILURE() << script_.size() << " scripted answer(s) never asked for, the first for a "
                  << kindName(script_.front().kind);
  }
}

void ScriptedDialogs::queue(Kind kind, int value, std::optional<std::string> name,
                            std::function<void(TForm&)> modal) {
  Answer a;
  a.kind = kind;
  a.value = value;
  a.name = std::move(name);
  a.modal = std::move(modal);
  script_.push_back(std::move(a));
}

void ScriptedDialogs::answerMessageBox(int button) { queue(Kind::MessageBox, button); }
void ScriptedDialogs::answerMessageDlg(TModalResult result) { queue(Kind::MessageDlg, result); }
// fileDialog decides by the presence of the name, not by the value 1, so even an empty name counts
// as confirmed. The cancel methods leave the name unset.
void ScriptedDialogs::answerOpen(const std::string& fullName) { queue(Kind::Open, 1, fullName); }
void ScriptedDialogs::cancelOpen() { queue(Kind::Open, 0); }
void ScriptedDialogs::answerSave(const std::string& fullName) { queue(Kind::Save, 1, fullName); }
void ScriptedDialogs::cancelSave() { queue(Kind::Save, 0); }
void ScriptedDialogs::answerModal(std::function<void(TForm&)> whileShown) {
  queue(Kind::Modal, 0, std::nullopt, std::move(whileShown));
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(Kind kind, const std::string& what) {
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected " << kindName(kind) << ": " << what;
    return std::nullopt;
  }
  // An answer of the wrong kind stays at the front of the queue, so a later question of its kind
  // can still take it.
  if (script_.front().kind != kind) {
    ADD_FAILURE() << "asked a " << kindName(kind) << " (" << what << ") where the script answers a "
                  << kindName(script_.front().kind);
    return std::nullopt;
  }
  Answer a = std::move(script_.front());
  script_.pop_front();
  return a;
}

// Searches from the newest entry back. The reference points into asked_, so it must not be kept
// across another question, a beep or clearRecord.
const ScriptedDialogs::Asked& ScriptedDialogs::last(Kind kind) const {
  for (auto it = asked_.rbegin(); it != asked_.rend(); ++it) {
    if (it->kind == kind) return *it;
  }
  ADD_FAILURE() << "no " << kindName(kind) << " was asked";
  // Static so that the returned reference outlives the call. The object is shared by all failed
  // lookups, hence the kind is set anew each time.
  static Asked none;
  none.kind = kind;
  return none;
}

std::vector<unsigned> ScriptedDialogs::beeps() const {
  std::vector<unsigned> types;
  for (const Asked& a : asked_) {
    if (a.kind == Kind::Beep) types.push_back(a.flags);
  }
  return types;
}

int ScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  Asked a;
  a.kind = Kind::MessageBox;
  a.text = text;
  a.caption = caption;
  a.flags = flags;
  a.icon = flags & MB_ICONMASK;
  a.buttons = flags & MB_TYPEMASK;
  auto answer = take(Kind::MessageBox, "\"" + text + "\" / \"" + caption + "\"");
  // Without a matching answer the program sees Cancel, and that reply is recorded too.
  a.answer = answer ? answer->value : IDCANCEL;
  asked_.push_back(a);
  return a.answer;
}

TModalResult ScriptedDialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons, const std::string& title) {
  Asked a;
  a.kind = Kind::MessageDlg;
  a.text = text;
  a.caption = msgDlgCaption(type, title);
  a.icon = msgDlgIcon(type);
  a.dlgType = type;
  a.dlgButtons = buttons;
  auto answer = take(Kind::MessageDlg, "\"" + text + "\"");
  a.answer = answer ? answer->value : kMsgDlgClosed;
  asked_.push_back(a);
  return a.answer;
}

// A beep expects no reply, so it is recorded without touching the script.
void ScriptedDialogs::MessageBeep(unsigned type) {
  Asked a;
  a.kind = Kind::Beep;
  a.flags = type;
  asked_.push_back(a);
}

// The settings are copied before setResult touches the dialog, so the record shows them as the
// program passed them in. Without a confirmed name the dialog is left as it was.
bool ScriptedDialogs::fileDialog(Kind kind, TOpenDialog& dialog) {
  Asked a;
  a.kind = kind;
  a.caption = dialog.Title;
  a.filter = dialog.Filter;
  a.filterIndex = dialog.FilterIndex;
  a.defaultExt = dialog.DefaultExt;
  a.initialDir = dialog.InitialDir;
  a.fileName = dialog.FileName;
  a.options = dialog.Options;
  auto answer = take(kind, "filter \"" + dialog.Filter + "\"");
  bool confirmed = answer && answer->name.has_value();
  if (confirmed) dialog.setResult(*answer->name);
  a.answer = confirmed ? 1 : 0;
  asked_.push_back(a);
  return confirmed;
}

bool ScriptedDialogs::executeOpen(TOpenDialog& dialog) { return fileDialog(Kind::Open, dialog); }
bool ScriptedDialogs::executeSave(TSaveDialog& dialog) { return fileDialog(Kind::Save, dialog); }

void ScriptedDialogs::showModal(TForm& form) {
  Asked a;
  a.kind = Kind::Modal;
  a.formName = form.Name();
  a.caption = form.Caption();
  auto answer = take(Kind::Modal, form.Name());
  // Recorded before the handler runs, so questions asked while the form is open follow it in
  // asked_. They may reallocate the vector, which is why an index is kept and not a reference. If
  // the form asks one message box, the form is entry 0, the box entry 1, and the form's result
  // still lands in entry 0.
  asked_.push_back(a);
  std::size_t index = asked_.size() - 1;
  if (!answer) {
    // take has already reported the failure; setting a result here keeps the check below from
    // reporting a second one.
    form.setModalResult(mrCancel);
  } else if (answer->modal) {
    answer->modal(form);
  }
  if (form.ModalResult() == mrNone) {
    ADD_FAILURE() << "modal form " << form.Name() << " was left open";
    form.setModalResult(mrCancel);
  }
  asked_[index].answer = form.ModalResult();
}

}  // namespace ui

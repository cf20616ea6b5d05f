#pragma once
// TOpenDialog and TSaveDialog: the file dialogs as components of a form. The
// form sets Filter ("Desc|mask|..."), FilterIndex, DefaultExt, Title,
// InitialDir, Options and FileName; Execute() shows the dialog through the
// application's dialogs backend and returns true when the user confirmed a
// name, which the backend stores with setResult: FileName and Files[0]
// then hold the full name. Cancelling leaves FileName and Files as they were.

#include <string>

#include "platform/ui/component.h"
#include "platform/ui/strings.h"

namespace ui {

enum TOpenOption : unsigned {
  ofReadOnly = 1u << 0,
  ofOverwritePrompt = 1u << 1,  // ask before returning the name of an existing file
  ofHideReadOnly = 1u << 2,
  ofNoChangeDir = 1u << 3,
  ofShowHelp = 1u << 4,
  ofNoValidate = 1u << 5,
  ofAllowMultiSelect = 1u << 6,
  ofExtensionDifferent = 1u << 7,
  ofPathMustExist = 1u << 8,
  ofFileMustExist = 1u << 9,
  ofCreatePrompt = 1u << 10,
  ofShareAware = 1u << 11,
  ofNoReadOnlyReturn = 1u << 12,
  ofNoTestFileCreate = 1u << 13,
};
using TOpenOptions = unsigned;

class TOpenDialog : public TComponent {
 public:
  TOpenDialog(TForm* owner, std::string_view name, ComponentKind kind = ComponentKind::OpenDialog);

  std::string Filter;
  int FilterIndex = 1;     // 1-based
  std::string DefaultExt;  // without the dot: "DPK"; added when the name has none
  std::string Title;       // empty: the backend's "Open" / "Save As"
  std::string InitialDir;  // empty: the current directory
  TOpenOptions Options = 0;
  std::string FileName;    // initial name in; the chosen full name out
  TStrings Files;          // the chosen names; Files[0] = FileName

  // Shows the dialog modally; true when a name was confirmed.
  virtual bool Execute();

  // For the backend: stores the confirmed name (cut to 79 characters, the
  // longest DOS path) in FileName and as the one entry of Files.
  void setResult(const std::string& fullName);
  static constexpr std::size_t kMaxName = 79;
};

class TSaveDialog : public TOpenDialog {
 public:
  TSaveDialog(TForm* owner, std::string_view name);
  bool Execute() override;
};

}  // namespace ui

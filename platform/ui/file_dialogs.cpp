/*
 * Hands each dialog to the application's dialogs backend, which gets the component itself and
 * reports a confirmed name through setResult().
 */
#include "platform/ui/file_dialogs.h"

#include "platform/ui/application.h"

namespace ui {

TOpenDialog::TOpenDialog(TForm* owner, std::string_view name, ComponentKind kind)
    : TComponent(owner, std::move(name), kind) {}

bool TOpenDialog::Execute() { return application().dialogs().executeOpen(*this); }

void TOpenDialog::setResult(const std::string& fullName) {
  FileName = fullName.substr(0, kMaxName);
  TStrings files;
  // Taken from the cut FileName, not from fullName, so that both hold the same name.
  files.Add(FileName);
  Files.Assign(files);
}

TSaveDialog::TSaveDialog(TForm* owner, std::string_view name)
    : TOpenDialog(owner, std::move(name), ComponentKind::SaveDialog) {}

bool TSaveDialog::Execute() { return application().dialogs().executeSave(*this); }

}  // namespace ui

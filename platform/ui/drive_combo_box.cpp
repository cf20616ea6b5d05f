/*
 * Fills a choice-only combo with one entry per drive letter of the machine and keeps track of the
 * chosen drive. letters_ runs parallel to the entries, so an index into one is an index into the
 * other. build() renews both and selects the entry of drive_ again; a user's pick goes through
 * setDrive(), as a program's does.
 */
#include "platform/ui/drive_combo_box.h"

#include <algorithm>

#include "platform/dos/dos_path.h"
#include "platform/dos/machine.h"

namespace ui {

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

TDriveComboBox::TDriveComboBox(TForm* owner, std::string_view name)
    : TComboBox(owner, std::move(name), ComponentKind::DriveComboBox) {
  setStyle(csDropDownList);
  drive_ = upper(machine().currentDrive());
  build();
}

void TDriveComboBox::build() {
  dos::Machine& m = machine();
  letters_ = m.driveLetters();
  TStrings texts;
  for (char letter : letters_) {
    std::string text(1, letter);
    text += ':';
    // A label shows only where it can be read without fuss: a floppy drive
    // without a disk, or a damaged image, just shows its letter.
    try {
      // The try stands inside the loop, so a drive that throws loses its label but still gets its
      // entry.
      dos::Drive& d = m.drive(letter);
      if (d.ready()) {
        std::string label = m.volumeLabel(letter);
        if (!label.empty()) text += " " + label;
      }
    } catch (const std::exception&) {
    }
    texts.Add(textCase_ == tcUpperCase ? dos::upperCase(text) : dos::lowerCase(text));
  }
  Items().Assign(texts);
  auto it = std::find(letters_.begin(), letters_.end(), drive_);
  // A drive_ that is no longer listed selects nothing but is kept, so a later build() can select
  // it again.
  select(it == letters_.end() ? -1 : static_cast<int>(it - letters_.begin()));
}

void TDriveComboBox::refresh() { build(); }

char TDriveComboBox::DriveAt(int index) const {
  if (index < 0 || index >= static_cast<int>(letters_.size())) return 0;
  return letters_[static_cast<std::size_t>(index)];
}

void TDriveComboBox::setDrive(char letter) {
  letter = upper(letter);
  // Read before select() moves the index: with drive_ 'C' and nothing selected, setDrive('c')
  // still raises OnChange.
  bool wasSelected = ItemIndex() >= 0;
  bool differs = letter != drive_;
  drive_ = letter;
  auto it = std::find(letters_.begin(), letters_.end(), letter);
  select(it == letters_.end() ? -1 : static_cast<int>(it - letters_.begin()));
  if ((differs || !wasSelected) && OnChange) OnChange(this);
}

void TDriveComboBox::setTextCase(TTextCase textCase) {
  if (textCase == textCase_) return;
  textCase_ = textCase;
  build();
}

void TDriveComboBox::userSelect(int index) {
  if (!acceptsUser() || index < 0 || index >= static_cast<int>(letters_.size())) return;
  userAction([&] {
    // OnClick runs before the change, so Drive() still gives the former drive there.
    if (OnClick) OnClick(this);
    setDrive(letters_[static_cast<std::size_t>(index)]);
  });
}

}  // namespace ui

#pragma once
// TDriveComboBox: the drive selector, one entry per drive letter of the
// machine ("c:" and, for a drive that is ready and has one, its volume
// label: "c: system"), in lower or upper case.
//
// Drive is the selected drive's letter in upper case. Setting it from a
// letter in either case selects that drive's entry and raises OnChange when
// the drive differs from the one it had, or when nothing was selected; a
// letter that is not mounted leaves no entry selected. The selector starts
// on the machine's current drive.

#include <string>

#include "platform/ui/combo_box.h"

namespace ui {

enum TTextCase { tcLowerCase, tcUpperCase };

class TDriveComboBox : public TComboBox {
 public:
  TDriveComboBox(TForm* owner, std::string_view name);

  char Drive() const { return drive_; }
  void setDrive(char letter);
  TTextCase TextCase() const { return textCase_; }
  void setTextCase(TTextCase textCase);
  // The drive letter of an entry (upper case), 0 for none.
  char DriveAt(int index) const;
  // Reads the drives and labels again, keeping the selected drive.
  void refresh();

  // The user picks an entry: its drive is set as by setDrive.
  void userSelect(int index) override;

 private:
  void build();
  char drive_ = 0;
  TTextCase textCase_ = tcLowerCase;
  std::vector<char> letters_;
};

}  // namespace ui

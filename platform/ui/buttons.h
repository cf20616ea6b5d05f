#pragma once
// Push buttons and check boxes.

#include <string>

#include "platform/ui/component.h"

namespace ui {

// A push button. A click by the user runs OnClick; a disabled or hidden
// button ignores it. A button with a ModalResult also ends the modal
// showing of its form with that result.
class TButton : public TControl {
 public:
  TButton(TForm* owner, std::string_view name);

  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);
  // The default button is pressed by Enter anywhere in its form.
  bool Default() const { return default_; }
  void setDefault(bool isDefault);
  // The cancel button is pressed by Escape anywhere in its form.
  bool Cancel() const { return cancel_; }
  void setCancel(bool isCancel);
  int ModalResult() const { return modalResult_; }
  void setModalResult(int result) { modalResult_ = result; }

  void userClick();
  // Runs OnClick as a click would, from program code (no dispatch).
  void Click();

 private:
  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
};

// A check box with its caption to the right. A click by the user toggles
// Checked, then runs OnClick. Setting Checked by program changes the box
// without running OnClick.
class TCheckBox : public TControl {
 public:
  TCheckBox(TForm* owner, std::string_view name);

  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);
  bool Checked() const { return checked_; }
  void setChecked(bool checked);

  void userClick();

 private:
  std::string caption_;
  bool checked_ = false;
};

}  // namespace ui

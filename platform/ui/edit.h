#pragma once
// TEdit: a one-line edit box. Like every window control it keeps a text
// only up to its first NUL, so padding bytes of a fixed-width field never
// reach the screen.

#include <string>

#include "platform/ui/component.h"

namespace ui {

class TEdit : public TControl {
 public:
  TEdit(TForm* owner, std::string_view name);

  const std::string& Text() const { return text_; }
  // Keeps what stands before the first NUL, then at most MaxLength
  // characters (0: no limit). Raises OnChange when the text changes.
  void setText(const std::string& text);

  // The most characters the box holds; 0 for no limit. Lowering it cuts
  // the present text.
  int MaxLength() const { return maxLength_; }
  void setMaxLength(int maxLength);

  // A read-only box shows its text and ignores the user's typing.
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);

  TNotifyEvent OnChange;

  // The user's typing, as the whole new text; ignored when read-only or
  // disabled.
  void userSetText(const std::string& text);

 private:
  std::string text_;
  int maxLength_ = 0;
  bool readOnly_ = false;
};

}  // namespace ui

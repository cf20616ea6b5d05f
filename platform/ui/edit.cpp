/*
 * Holds the box's text within two limits, the first NUL and MaxLength. User typing and a lowered
 * limit both end in setText(), so the same cutting and OnChange apply to them.
 */
#include "platform/ui/edit.h"

#include "platform/ui/strings.h"

namespace ui {

TEdit::TEdit(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Edit) {
  ownColor_ = clWindow;
}

void TEdit::setText(const std::string& text) {
  std::string kept = cutAtNul(text);
  if (maxLength_ > 0 && kept.size() > static_cast<std::size_t>(maxLength_)) kept.resize(maxLength_);
  // Compared after cutting: with MaxLength 3, setting "abcd" over "abc" raises nothing.
  if (kept == text_) return;
  text_ = std::move(kept);
  changed(Aspect::Text);
  if (OnChange) OnChange(this);
}

void TEdit::setMaxLength(int maxLength) {
  if (maxLength == maxLength_) return;
  maxLength_ = maxLength < 0 ? 0 : maxLength;
  changed(Aspect::Look);
  // Setting the text to itself cuts it to the new limit.
  if (maxLength_ > 0 && text_.size() > static_cast<std::size_t>(maxLength_)) setText(text_);
}

void TEdit::setReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  changed(Aspect::Look);
}

void TEdit::userSetText(const std::string& text) {
  if (!acceptsUser() || readOnly_) return;
  userAction([&] { setText(text); });
}

}  // namespace ui

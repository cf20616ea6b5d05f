/*
 * Implements push buttons and check boxes. The setters here compare first and report a change only
 * when the value differs. User clicks are dropped unless acceptsUser() holds, and otherwise run
 * inside userAction; Click() calls the handler directly, so its errors reach the calling code.
 */
#include "platform/ui/buttons.h"

#include "platform/ui/form.h"
#include "platform/ui/strings.h"

namespace ui {

TButton::TButton(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Button) {}

void TButton::setCaption(const std::string& caption) {
  // Cut before comparing, so that text differing only after a NUL counts as unchanged.
  std::string kept = cutAtNul(caption);
  if (kept == caption_) return;
  caption_ = std::move(kept);
  changed(Aspect::Text);
}

void TButton::setDefault(bool isDefault) {
  if (isDefault == default_) return;
  default_ = isDefault;
  changed(Aspect::Look);
}

void TButton::setCancel(bool isCancel) {
  if (isCancel == cancel_) return;
  cancel_ = isCancel;
  changed(Aspect::Look);
}

void TButton::Click() {
  // Set before OnClick, so the result is in place even if the handler throws.
  if (modalResult_ != mrNone) Owner().setModalResult(modalResult_);
  if (OnClick) OnClick(this);
}

void TButton::userClick() {
  if (!acceptsUser()) return;
  userAction([&] { Click(); });
}

TCheckBox::TCheckBox(TForm* owner, std::string_view name)
    : TControl(owner, std::move(name), ComponentKind::CheckBox) {
  setParentColor(true);
}

void TCheckBox::setCaption(const std::string& caption) {
  std::string kept = cutAtNul(caption);
  if (kept == caption_) return;
  caption_ = std::move(kept);
  changed(Aspect::Text);
}

void TCheckBox::setChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  changed(Aspect::Selection);
}

void TCheckBox::userClick() {
  if (!acceptsUser()) return;
  userAction([&] {
    // Toggled first so that OnClick reads the new state; an error in the handler leaves the box
    // toggled.
    setChecked(!checked_);
    if (OnClick) OnClick(this);
  });
}

}  // namespace ui

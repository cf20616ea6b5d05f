/*
 * Holds the state of the controls that only show something. Each setter passes its new value
 * through assign and, only when the stored value really differs, raises changed with an aspect:
 * Text for captions, Look for the rest. No drawing happens here; the notice is the only outward
 * effect.
 */
#include "platform/ui/static_controls.h"

#include "platform/ui/strings.h"

namespace ui {

namespace {
// Stores the value and tells whether it differed, so that a setter given the present value raises
// no notice.
template <typename T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

TLabel::TLabel(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Label) {
  setParentColor(true);
}
void TLabel::setCaption(const std::string& caption) {
  // The cut comes before the comparison: with "a" stored, a caption of 'a', NUL, 'b' counts as no
  // change.
  if (assign(caption_, cutAtNul(caption))) changed(Aspect::Text);
}
void TLabel::setTransparent(bool v) {
  if (assign(transparent_, v)) changed(Aspect::Look);
}
void TLabel::setAutoSize(bool v) {
  if (assign(autoSize_, v)) changed(Aspect::Look);
}
void TLabel::setWordWrap(bool v) {
  if (assign(wordWrap_, v)) changed(Aspect::Look);
}
void TLabel::setAlignment(TAlignment v) {
  if (assign(alignment_, v)) changed(Aspect::Look);
}

TBevel::TBevel(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Bevel) {
  setParentColor(true);
}
void TBevel::setShape(TBevelShape v) {
  if (assign(shape_, v)) changed(Aspect::Look);
}
void TBevel::setStyle(TBevelStyle v) {
  if (assign(style_, v)) changed(Aspect::Look);
}

// Unlike the other constructors here, this one does not turn the parent's colour on, as a panel
// has its own.
TPanel::TPanel(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Panel) {}
void TPanel::setBevelInner(TPanelBevel v) {
  if (assign(bevelInner_, v)) changed(Aspect::Look);
}
void TPanel::setBevelOuter(TPanelBevel v) {
  if (assign(bevelOuter_, v)) changed(Aspect::Look);
}
void TPanel::setBevelWidth(int v) {
  if (assign(bevelWidth_, v)) changed(Aspect::Look);
}
void TPanel::setCaption(const std::string& caption) {
  if (assign(caption_, cutAtNul(caption))) changed(Aspect::Text);
}

TImage::TImage(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Image) {
  setParentColor(true);
}
void TImage::setPicture(const std::string& pictureId) {
  if (assign(picture_, pictureId)) changed(Aspect::Look);
}
void TImage::setStretch(bool v) {
  if (assign(stretch_, v)) changed(Aspect::Look);
}

}  // namespace ui

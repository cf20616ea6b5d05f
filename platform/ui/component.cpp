/*
 * Registers components with their form, tells observers of state changes and resolves the look and
 * nesting of controls. A setter given a new value stores it and calls changed(), which calls the
 * observers at once or, while a hold is open, only marks the aspect for endUpdate(). User entry
 * points check acceptsUser(), then run the handler through the application's dispatch. Inherited
 * colours and fonts are read up the parent chain on demand, so a change is announced to the
 * children, not copied.
 */
#include "platform/ui/component.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"

namespace ui {

// --- TComponent ---

TComponent::TComponent(TForm* owner, std::string_view name, ComponentKind kind)
    : owner_(owner), name_(std::move(name)), kind_(kind) {
  if (owner_) owner_->registerComponent(this);
}

TComponent::TComponent(TForm* owner, std::string_view name, ComponentKind kind, Unlisted)
    : owner_(owner), name_(name), kind_(kind) {}

TComponent::~TComponent() {
  // A form is its own owner, and its TForm part is already destroyed when this runs, so it must
  // not call into itself.
  if (owner_ && owner_ != this) owner_->unregisterComponent(this);
}

TApplication& TComponent::application() const { return owner_->application(); }

dos::Machine& TComponent::machine() const { return application().machine(); }

int TComponent::addObserver(Observer observer) {
  int id = nextObserver_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void TComponent::removeObserver(int id) {
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void TComponent::changed(const Change& change) {
  if (held_ > 0) {
    heldAspects_ |= 1u << static_cast<unsigned>(change.aspect);
    return;
  }
  // Copied: an observer may add or remove observers.
  auto observers = observers_;
  // An observer added during this round first hears the next change; one removed during it is
  // still called now.
  for (auto& entry : observers) entry.second(*this, change);
}

void TComponent::changed(Aspect aspect) { changed(Change{aspect}); }

void TComponent::endUpdate() {
  // An endUpdate without a beginUpdate does nothing, and of nested holds only the outermost goes
  // on to tell the observers.
  if (held_ == 0 || --held_ > 0) return;
  // In the order of the aspects: the rows before the selection and top row.
  unsigned aspects = heldAspects_;
  // Cleared before the telling, so that aspects marked while an observer holds the component again
  // are kept for that hold's end.
  heldAspects_ = 0;
  for (unsigned a = 0; aspects != 0; ++a, aspects >>= 1) {
    if (aspects & 1u) changed(Change{static_cast<Aspect>(a)});
  }
}

UpdateHold::UpdateHold(std::initializer_list<TComponent*> components) : held_(components) {
  for (TComponent* c : held_) c->beginUpdate();
}

UpdateHold::~UpdateHold() {
  for (TComponent* c : held_) c->endUpdate();
}

void TComponent::changedRow(Aspect aspect, int row) { changed({aspect, StringsChange::Reset, row}); }

// The cast relies on kind_ alone: a new kind that does not derive from TControl must join the
// cases that return nullptr.
TControl* TComponent::asControl() {
  switch (kind_) {
    case ComponentKind::Timer:
    case ComponentKind::OpenDialog:
    case ComponentKind::SaveDialog:
    case ComponentKind::PopupMenu:
    case ComponentKind::MenuItem:
      return nullptr;
    default:
      return static_cast<TControl*>(this);
  }
}

// The entry points pass lambdas that capture their arguments by reference, so the dispatch has to
// run the action before it returns.
void TComponent::userAction(Action action) {
  application().dispatch(action);
}

// --- TControl ---

TControl::TControl(TForm* owner, std::string_view name, ComponentKind kind)
    : TComponent(owner, std::move(name), kind) {
  if (kind != ComponentKind::Form && owner) {
    parent_ = owner;
    owner->children_.push_back(this);
    // The TComponent constructor has already registered this control, so the form's third
    // component gets 2. Timers and dialogs count too and leave gaps.
    tabOrder_ = static_cast<int>(owner->Components().size()) - 1;
  }
}

TControl::~TControl() {
  if (parent_) std::erase(parent_->children_, this);
  // Without this, a child that outlives its parent would erase itself from a dead list in its own
  // destructor.
  for (TControl* child : children_) child->parent_ = nullptr;
}

void TControl::setBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  changed(Aspect::Bounds);
}

void TControl::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  changed(Aspect::Look);
}

void TControl::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  changed(Aspect::Look);
}

void TControl::setHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  changed(Aspect::Look);
}

TColor TControl::Color() const {
  if (parentColor_ && parent_) return parent_->Color();
  return ownColor_;
}

void TControl::setColor(TColor color) {
  // While the colour is inherited, even an equal one must go through, because the call also has to
  // clear ParentColor.
  if (!parentColor_ && color == ownColor_) return;
  ownColor_ = color;
  parentColor_ = false;
  lookChangedDown();
}

void TControl::setParentColor(bool parentColor) {
  if (parentColor == parentColor_) return;
  // Takes over the colour in effect so that the look stays the same; it must come before the flag
  // changes, since Color() reads the flag.
  if (!parentColor) ownColor_ = Color();
  parentColor_ = parentColor;
  lookChangedDown();
}

TFont TControl::Font() const {
  if (parentFont_ && parent_) return parent_->Font();
  return ownFont_;
}

void TControl::setFont(const TFont& font) {
  if (!parentFont_ && font == ownFont_) return;
  ownFont_ = font;
  parentFont_ = false;
  lookChangedDown();
}

void TControl::setFontStyle(TFontStyles style) {
  TFont font = Font();
  font.Style = style;
  setFont(font);
}

void TControl::setFontColor(TColor color) {
  TFont font = Font();
  font.Color = color;
  setFont(font);
}

void TControl::setParentFont(bool parentFont) {
  if (parentFont == parentFont_) return;
  if (!parentFont) ownFont_ = Font();
  parentFont_ = parentFont;
  lookChangedDown();
}

void TControl::lookChangedDown() {
  changed(Aspect::Look);
  for (TControl* child : children_) {
    // A child with its own colour and font ends the walk: whatever lies below it inherits from it
    // and so sees no change.
    if (child->parentColor_ || child->parentFont_) child->lookChangedDown();
  }
}

void TControl::setParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  changed(Aspect::Bounds);
  if (parentColor_ || parentFont_) lookChangedDown();
}

void TControl::setTabOrder(int order) {
  if (order == tabOrder_) return;
  tabOrder_ = order;
  changed(Aspect::Look);
}

void TControl::userMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  userAction([&] {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  });
}

void TControl::userMouseMove(TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  userAction([&] {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
  });
}

void TControl::userMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  userAction([&] {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  });
  // Comes after the dispatch, so a menu that OnMouseUp has just set is the one that pops up.
  popUpMenuAfterRelease(button, x, y);
}

void TControl::userDoubleClick(TShiftState, int, int) {
  if (!acceptsUser()) return;
  userAction([&] {
    if (OnDblClick) OnDblClick(this);
  });
}

void TControl::userKeyDown(int key, TShiftState shift) {
  if (acceptsUser()) popUpMenuByKey(key, shift);
}

// The menu's own code is reached through its virtual functions only, so
// that a program without menus carries none of it.
void TControl::popUpMenuAfterRelease(TMouseButton button, int x, int y) {
  if (button == mbRight && popupMenu_) popupMenu_->userPopUp(*this, x, y, false);
}

bool TControl::popUpMenuByKey(int key, TShiftState shift) {
  return popupMenu_ && popupMenu_->userMenuKey(*this, key, shift);
}

}  // namespace ui

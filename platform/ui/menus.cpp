/*
 * Keeps the tree of menu items behind a context menu and runs the menu's open, choose and close
 * cycle. An item and its parent point at each other without owning: Insert and Remove change both
 * ends together, and the destructors cut whatever links remain. A pop-up runs OnPopup before it
 * looks for visible entries, and a choice closes the menu before OnClick runs. Both handlers go
 * through the application's dispatch, while state changes are reported through changed().
 */
#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/list_box.h"

namespace ui {

// --- TMenuItem ---

TMenuItem::TMenuItem(TForm* owner, std::string_view name) : TComponent(owner, name, ComponentKind::MenuItem) {}

TMenuItem::TMenuItem(TForm* owner, Root) : TComponent(owner, "", ComponentKind::MenuItem, Unlisted{}) {}

// The children are not deleted, as they belong to whoever declared them; clearing their parent_
// keeps them from pointing at a destroyed item.
TMenuItem::~TMenuItem() {
  if (parent_) parent_->Remove(this);
  for (TMenuItem* item : items_) item->parent_ = nullptr;
}

void TMenuItem::setCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  changed(Aspect::Text);
}

void TMenuItem::setChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  changed(Aspect::Selection);
}

void TMenuItem::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  changed(Aspect::Look);
}

void TMenuItem::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  changed(Aspect::Look);
}

TMenuItem* TMenuItem::Items(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  // An item into itself or into one of its own submenus would make a ring.
  for (const TMenuItem* up = this; up; up = up->parent_) {
    if (up == item) return;
  }
  // Taken out before the clamp, because a move within the same item shortens the list. With A, B,
  // C, Add(A) passes index 3, the removal leaves two items, 3 becomes 2, and the order is B, C, A.
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  changed(Aspect::Items);
}

void TMenuItem::Remove(TMenuItem* item) {
  auto at = std::find(items_.begin(), items_.end(), item);
  if (at == items_.end()) return;
  items_.erase(at);
  item->parent_ = nullptr;
  changed(Aspect::Items);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto at = std::find(items_.begin(), items_.end(), item);
  return at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
  const std::string wanted = StripHotkey(caption);
  for (TMenuItem* item : items_) {
    if (StripHotkey(item->caption_) == wanted) return item;
  }
  return nullptr;
}

bool TMenuItem::hasVisibleItems() const {
  return std::any_of(items_.begin(), items_.end(), [](const TMenuItem* item) { return item->visible_; });
}

std::string StripHotkey(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 == caption.size()) break;
      // The character after a mark is copied unseen, so the second "&" of a pair survives, while a
      // mark at the very end is dropped.
      ++i;
    }
    out += caption[i];
  }
  return out;
}

// --- TPopupMenu ---

TPopupMenu::TPopupMenu(TForm* owner, std::string_view name)
    : TComponent(owner, name, ComponentKind::PopupMenu), items_(owner, TMenuItem::Root{}) {}

TPopupMenu::~TPopupMenu() {
  for (TComponent* component : Owner().Components()) {
    TControl* control = component->asControl();
    if (control && control->PopupMenu() == this) control->setPopupMenu(nullptr);
  }
}

void TPopupMenu::userPopUp(TControl& control, int x, int y, bool byKey) {
  if (open_) close();
  if (!application().dispatch([&] {
        if (OnPopup) OnPopup(this);
      })) {
    return;
  }
  // Tested after OnPopup, since the handler may show or hide entries.
  if (!items_.hasVisibleItems()) return;
  if (byKey) {
    // The middle of a list's selected row when it is in view (a little in
    // from the left, where the row's text is), else of the control.
    x = control.Width() / 2;
    y = control.Height() / 2;
    const ComponentKind kind = control.kind();
    if (kind == ComponentKind::ListBox || kind == ComponentKind::FileListBox ||
        kind == ComponentKind::DirectoryListBox) {
      const auto& list = static_cast<const TListBox&>(control);
      // Row counted from the top of the view. With item 3 selected, top index 2 and rows 16 high,
      // row is 1 and y is 1 * 16 + 8 = 24.
      const int row = list.ItemIndex() - list.TopIndex();
      if (list.ItemIndex() >= 0 && row >= 0 && row < list.VisibleRows()) {
        x = std::min(x, 16);
        y = row * list.ItemHeight() + list.ItemHeight() / 2;
      }
    }
  }
  open_ = true;
  popupComponent_ = &control;
  popupPoint_ = {x, y};
  changed(Aspect::Modal);
}

bool TPopupMenu::userMenuKey(TControl& control, int key, TShiftState shift) {
  if (key != VK_APPS && !(key == VK_F10 && (shift & ssShift))) return false;
  // The key counts as taken even if the menu stays closed, for lack of visible entries or after an
  // error in OnPopup.
  userPopUp(control, 0, 0, true);
  return true;
}

bool TPopupMenu::userChoose(TMenuItem& item) {
  if (!open_ || !item.visible_ || !item.enabled_ || item.IsLine() || item.hasVisibleItems()) return false;
  // The entry and every submenu it is in, up to this menu's root.
  const TMenuItem* up = item.parent_;
  while (up && up != &items_) {
    if (!up->visible_ || !up->enabled_) return false;
    up = up->parent_;
  }
  // The walk ran out of parents without meeting this menu's root, so the item is loose or in
  // another menu.
  if (!up) return false;
  close();
  // The result of the dispatch is not used: an entry whose handler throws still counts as chosen.
  application().dispatch([&] {
    if (item.OnClick) item.OnClick(&item);
  });
  return true;
}

void TPopupMenu::userDismiss() {
  if (open_) close();
}

void TPopupMenu::close() {
  open_ = false;
  popupComponent_ = nullptr;
  changed(Aspect::Modal);
}

}  // namespace ui

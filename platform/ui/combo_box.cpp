/*
 * Keeps a combo box's list, selected row and edit text in step. Changes to the list arrive through
 * the hook on items_, and choices of a row go through select(), which reports what changed but
 * never runs OnChange. The callers decide that: they compare the text before and after, or use
 * assignText, which runs OnChange itself.
 */
#include "platform/ui/combo_box.h"

namespace ui {

TComboBox::TComboBox(TForm* owner, std::string_view name, ComponentKind kind)
    : TControl(owner, std::move(name), kind) {
  ownColor_ = clWindow;
  items_.setChangeHook([this](const StringsChange& change) { itemsChanged(change); });
}

void TComboBox::itemsChanged(const StringsChange& change) {
  // The selected row may move when items are inserted, removed or reordered, so its index is
  // recomputed and reported only if it differs.
  int old = itemIndex_;
  itemIndex_ = selectionAfter(itemIndex_, change);
  // Emptying the list empties the edit text as well.
  if (change.kind == StringsChange::Reset && !text_.empty()) {
    text_.clear();
    changed(Aspect::Text);
  }
  changed({Aspect::Items, change.kind, change.index, change.to});
  if (old != itemIndex_) changedRow(Aspect::Selection, itemIndex_);
}

void TComboBox::select(int index) {
  if (index >= 0 && index < items_.Count()) {
    bool moved = index != itemIndex_;
    itemIndex_ = index;
    const std::string& item = items_[index];
    if (item != text_) {
      text_ = item;
      changed(Aspect::Text);
    }
    if (moved) changedRow(Aspect::Selection, itemIndex_);
    return;
  }
  bool moved = itemIndex_ != -1;
  itemIndex_ = -1;
  // Only -1 also clears the text. Another index out of range drops the selection and leaves the
  // text standing.
  if (index == -1 && !text_.empty()) {
    text_.clear();
    changed(Aspect::Text);
  }
  if (moved) changedRow(Aspect::Selection, itemIndex_);
}

void TComboBox::setItemIndex(int index) { select(index); }

void TComboBox::assignText(const std::string& text) {
  std::string kept = cutAtNul(text);
  // A limit of 0 means no limit. With a limit of 3, "abcd" is kept as "abc", and if that is
  // already the text, OnChange does not run.
  if (maxLength_ > 0 && kept.size() > static_cast<std::size_t>(maxLength_)) kept.resize(maxLength_);
  if (kept == text_) return;
  text_ = std::move(kept);
  changed(Aspect::Text);
  if (OnChange) OnChange(this);
}

void TComboBox::setText(const std::string& text) {
  if (style_ == csDropDownList) {
    std::string before = text_;
    // A drop-down list can show only its own items: text that is not among them selects nothing
    // and empties the box.
    select(items_.IndexOf(cutAtNul(text)));
    if (itemIndex_ == -1 && !text_.empty()) {
      text_.clear();
      changed(Aspect::Text);
    }
    if (text_ != before && OnChange) OnChange(this);
    return;
  }
  assignText(text);
}

void TComboBox::setStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  changed(Aspect::Look);
}

void TComboBox::setSorted(bool sorted) {
  if (sorted == items_.Sorted()) return;
  items_.setSorted(sorted);
  changed(Aspect::Look);
}

void TComboBox::setItemHeight(int height) {
  if (height == itemHeight_ || height <= 0) return;
  itemHeight_ = height;
  changed(Aspect::Look);
}

void TComboBox::setMaxLength(int maxLength) {
  if (maxLength == maxLength_) return;
  // A negative limit becomes 0. Text already in the box is not shortened; the limit applies to the
  // next assignment.
  maxLength_ = maxLength < 0 ? 0 : maxLength;
  changed(Aspect::Look);
}

void TComboBox::Clear() {
  items_.Clear();
  // Empties the text as well, including typed text that matches no item. OnChange does not run.
  select(-1);
}

void TComboBox::userSelect(int index) {
  if (!acceptsUser() || index < 0 || index >= items_.Count()) return;
  userAction([&] {
    std::string before = text_;
    select(index);
    // OnClick runs even when the same row is picked again; OnChange follows only if the text
    // differs from what it was before the pick.
    if (OnClick) OnClick(this);
    if (text_ != before && OnChange) OnChange(this);
  });
}

void TComboBox::userSetText(const std::string& text) {
  if (!acceptsUser() || style_ == csDropDownList) return;
  userAction([&] {
    std::string kept = cutAtNul(text);
    // Typing away from the selected item ends the selection first, so OnChange, run by assignText,
    // already sees ItemIndex -1.
    if (itemIndex_ >= 0 && items_[itemIndex_] != kept) {
      itemIndex_ = -1;
      changedRow(Aspect::Selection, itemIndex_);
    }
    assignText(kept);
  });
}

}  // namespace ui

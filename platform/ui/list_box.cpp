/*
 * Keeps a list's selected row and top row consistent while its rows, its size or the user's input
 * change. Row edits arrive through a hook on the string list, which adjusts the selection,
 * notifies observers and then brings the top row back within reach. Mouse and key input is turned
 * into a row index and passes through one selection routine, which scrolls as needed and runs the
 * click hook only on a real change. Setting the selection by program uses the same scrolling but
 * skips that hook.
 */
#include "platform/ui/list_box.h"

#include <algorithm>

namespace ui {

TListBox::TListBox(TForm* owner, std::string_view name, ComponentKind kind)
    : TControl(owner, std::move(name), kind) {
  ownColor_ = clWindow;
  items_.setChangeHook([this](const StringsChange& change) { itemsChanged(change); });
}

// A height of 98 with 16-pixel rows gives 6; a list lower than one row still counts 1.
int TListBox::VisibleRows() const { return std::max(1, Height() / itemHeight_); }

// Must run after whatever shrinks the row count or alters the visible rows. With 6 visible rows
// and top row 14, going from 20 rows to 19 lowers the limit to 13, and the top follows.
void TListBox::clampTop() {
  int maxTop = std::max(0, items_.Count() - VisibleRows());
  int top = std::clamp(topIndex_, 0, maxTop);
  if (top != topIndex_) {
    topIndex_ = top;
    changedRow(Aspect::Scroll, topIndex_);
  }
}

void TListBox::itemsChanged(const StringsChange& change) {
  int old = itemIndex_;
  itemIndex_ = selectionAfter(itemIndex_, change);
  if (change.kind == StringsChange::Reset && topIndex_ != 0) {
    topIndex_ = 0;
    changedRow(Aspect::Scroll, topIndex_);
  }
  // Observers hear of the rows before the selection, whose index refers to the changed list.
  changed({Aspect::Items, change.kind, change.index, change.to});
  if (old != itemIndex_) changedRow(Aspect::Selection, itemIndex_);
  clampTop();
}

void TListBox::setItemIndex(int index) {
  if (index < 0 || index >= items_.Count()) index = -1;
  if (index != itemIndex_) {
    itemIndex_ = index;
    changedRow(Aspect::Selection, itemIndex_);
  }
  // Clearing the selection leaves the scroll position alone.
  if (index < 0) return;
  // Scroll just far enough to show the row.
  int top = topIndex_;
  // With 6 visible rows and top 0, row 7 gives top 7 - 6 + 1 = 2, making it the last visible row.
  if (index < top) top = index;
  else if (index >= top + VisibleRows()) top = index - VisibleRows() + 1;
  if (top != topIndex_) {
    topIndex_ = top;
    changedRow(Aspect::Scroll, topIndex_);
  }
  clampTop();
}

void TListBox::setTopIndex(int index) {
  int maxTop = std::max(0, items_.Count() - VisibleRows());
  int top = std::clamp(index, 0, maxTop);
  if (top == topIndex_) return;
  topIndex_ = top;
  changedRow(Aspect::Scroll, topIndex_);
}

void TListBox::setItemHeight(int height) {
  // Zero must be refused because the row height is a divisor in VisibleRows and rowAt.
  if (height <= 0 || height == itemHeight_) return;
  itemHeight_ = height;
  changed(Aspect::Look);
  clampTop();
}

void TListBox::setHeight(int v) { setBounds(Left(), Top(), Width(), v); }

void TListBox::setBounds(int left, int top, int width, int height) {
  TControl::setBounds(left, top, width, height);
  clampTop();
}

void TListBox::setSorted(bool sorted) {
  if (sorted == items_.Sorted()) return;
  items_.setSorted(sorted);
  changed(Aspect::Look);
}

int TListBox::rowAt(int y) const {
  // Also keeps the clamp below from getting an upper bound of -1.
  if (items_.Count() == 0) return -1;
  // Floor division, so that a pointer above the list counts rows upward.
  int offset = y >= 0 ? y / itemHeight_ : -((-y + itemHeight_ - 1) / itemHeight_);
  return std::clamp(topIndex_ + offset, 0, items_.Count() - 1);
}

void TListBox::selectionChangedByUser() {
  if (OnClick) OnClick(this);
}

void TListBox::userMovesSelection(int index) {
  // Unlike setItemIndex, a bad index is ignored here and does not clear the selection.
  if (index < 0 || index >= items_.Count()) return;
  int old = itemIndex_;
  setItemIndex(index);
  if (itemIndex_ != old) selectionChangedByUser();
}

// The list's own handling of the mouse (moving the selection, the click
// notification) and the form's mouse event are separate messages: an error
// in one does not keep the other from running.
void TListBox::userMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  if (button == mbLeft) {
    // Set before the selection moves, so an error in OnClick still leaves dragging active.
    tracking_ = true;
    userAction([&] { userMovesSelection(rowAt(y)); });
  }
  userAction([&] {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  });
}

void TListBox::userMouseMove(TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  // A button pressed outside this list and dragged over it selects nothing.
  if (tracking_ && (shift & ssLeft)) userAction([&] { userMovesSelection(rowAt(y)); });
  userAction([&] {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
  });
}

void TListBox::userMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  if (button == mbLeft) tracking_ = false;
  // The mouse event, then the popup menu for the right button.
  TControl::userMouseUp(button, shift, x, y);
}

void TListBox::userDoubleClick(TShiftState shift, int x, int y) {
  if (!acceptsUser()) return;
  // The second press of a double click is a press as well.
  tracking_ = true;
  userAction([&] { userMovesSelection(rowAt(y)); });
  userAction([&] {
    if (OnMouseDown) OnMouseDown(this, mbLeft, shift | ssDouble, x, y);
  });
  userAction([&] {
    if (OnDblClick) OnDblClick(this);
    // The index is read after OnDblClick, so a selection changed by that handler decides which row
    // is activated; an error thrown there skips the activation.
    if (itemIndex_ >= 0) activateRow(itemIndex_);
  });
}

void TListBox::userKeyDown(int key, TShiftState shift) {
  // The menu key is tried before the empty check, so it works without rows.
  if (!acceptsUser() || popUpMenuByKey(key, shift) || items_.Count() == 0) return;
  userAction([&] {
    int last = items_.Count() - 1;
    int cur = itemIndex_;
    int page = VisibleRows();
    switch (key) {
      case VK_UP: userMovesSelection(cur < 0 ? 0 : std::max(0, cur - 1)); break;
      case VK_DOWN: userMovesSelection(cur < 0 ? 0 : std::min(last, cur + 1)); break;
      case VK_PRIOR: userMovesSelection(cur < 0 ? 0 : std::max(0, cur - page + 1)); break;
      // Paging keeps one row of overlap: from row 0 with 6 visible rows it goes to row 5.
      case VK_NEXT: userMovesSelection(cur < 0 ? 0 : std::min(last, cur + page - 1)); break;
      case VK_HOME: userMovesSelection(0); break;
      case VK_END: userMovesSelection(last); break;
      case VK_RETURN:
        if (cur >= 0) activateRow(cur);
        break;
      default: break;
    }
  });
}

void TListBox::userSelect(int index) {
  if (!acceptsUser()) return;
  userAction([&] { userMovesSelection(index); });
}

}  // namespace ui

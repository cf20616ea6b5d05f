#pragma once
// TListBox: a list of text rows with at most one selected row, the list
// controls' behaviour the programs build on:
//
// - ItemIndex is -1 for no selected row. Setting it by program selects the
//   row and scrolls the list just far enough to show it (a row above the
//   top becomes the top row; a row below the last visible becomes the last
//   visible); -1, or a row that does not exist, leaves no row selected. It
//   never runs OnClick.
// - TopIndex is the first visible row. Setting it scrolls so that row is the
//   first visible, as far as the list reaches: the top row stays within
//   0 .. Count - VisibleRows (never blank rows below the last item).
// - VisibleRows = Height div ItemHeight (ItemHeight 16 unless set).
// - A left press moves the selection to the row under the pointer, and while
//   the left button is held every mouse move moves it to the row under the
//   pointer (scrolling when the pointer leaves the rows), BEFORE the form's
//   OnMouseDown / OnMouseMove run. Each change of the selection by the user
//   (mouse or keys) runs OnClick, before the mouse event.
// - The right and middle buttons move nothing: their presses and releases
//   run only the mouse events, and a right release then pops up the list's
//   PopupMenu, as the menu key does, over the selection it has.

#include <string>

#include "platform/ui/component.h"
#include "platform/ui/strings.h"

namespace ui {

class TListBox : public TControl {
 public:
  TListBox(TForm* owner, std::string_view name, ComponentKind kind = ComponentKind::ListBox);

  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }

  int ItemIndex() const { return itemIndex_; }
  void setItemIndex(int index);
  int TopIndex() const { return topIndex_; }
  void setTopIndex(int index);
  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);
  // Height div ItemHeight, at least 1.
  int VisibleRows() const;
  // The row under a client y coordinate, as far as rows reach: rows above
  // or below the list give the first or last row; -1 for an empty list.
  int rowAt(int y) const;

  bool Sorted() const { return items_.Sorted(); }
  void setSorted(bool sorted);

  void setHeight(int v) override;
  // A list that grows or shrinks keeps its top row within reach.
  void setBounds(int left, int top, int width, int height) override;

  // The user's mouse and keys (see above). A double click (left button) is
  // a press with ssDouble, then OnDblClick, then the row's activation (a
  // directory list opens it). Keys: up, down, page up, page down, home and
  // end move the selection; Enter activates the selected row; the menu key
  // pops up the PopupMenu (also over an empty list).
  void userMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void userMouseMove(TShiftState shift, int x, int y) override;
  void userMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void userDoubleClick(TShiftState shift, int x, int y) override;
  void userKeyDown(int key, TShiftState shift) override;
  // The user selects a row directly (as a renderer's list widget reports a
  // click on a row); runs OnClick when the selection changed.
  void userSelect(int index);

  // True from a left press in this list until its release.
  bool tracking() const { return tracking_; }

 protected:
  // A selection change made by the user: select, scroll to show, OnClick
  // when it changed. Runs inside a user action.
  void userMovesSelection(int index);
  // Hook for subclasses: the user's selection changed (runs OnClick).
  virtual void selectionChangedByUser();
  // Hook for subclasses: a double click or Enter on the selected row.
  virtual void activateRow(int /*index*/) {}
  void clampTop();

 private:
  void itemsChanged(const StringsChange& change);

  TStrings items_;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  int itemHeight_ = 16;
  bool tracking_ = false;
};

}  // namespace ui

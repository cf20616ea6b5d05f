#pragma once
// TComboBox: an edit text with a drop-down item list, editable
// (csDropDown) or a pure choice (csDropDownList).
//
// The selection by program behaves as the combo box's select message does:
// setItemIndex(i) with a row selects it and shows its text; -1 selects no
// entry and empties the text; any other row selects no entry and leaves the
// text. None of that runs OnClick or OnChange; only the user's choice does.

#include <string>

#include "platform/ui/component.h"
#include "platform/ui/strings.h"

namespace ui {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TControl {
 public:
  TComboBox(TForm* owner, std::string_view name, ComponentKind kind = ComponentKind::ComboBox);

  // The items; changing them keeps the selection on its row where it can
  // (see TStrings) and tells the renderer.
  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }

  // The edit text. Setting it keeps what stands before the first NUL (and
  // at most MaxLength characters when set). In csDropDownList the text can
  // only be an item's: setting selects the first item equal to it without
  // regard to case, or none with an empty text. Raises OnChange when the
  // text changes.
  const std::string& Text() const { return text_; }
  void setText(const std::string& text);

  int ItemIndex() const { return itemIndex_; }
  void setItemIndex(int index);

  TComboBoxStyle Style() const { return style_; }
  void setStyle(TComboBoxStyle style);
  // A sorted combo keeps its items sorted without regard to case.
  bool Sorted() const { return items_.Sorted(); }
  void setSorted(bool sorted);
  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);
  int MaxLength() const { return maxLength_; }
  void setMaxLength(int maxLength);

  // Empties both the items and the text.
  void Clear();

  TNotifyEvent OnChange;  // the text changed
  // OnClick (TControl) runs when the user chooses an item from the list.

  // The user chooses item index from the drop-down list: the item is
  // selected, its text shown; OnClick, then OnChange (when the text changed).
  virtual void userSelect(int index);
  // The user types the whole new text (editable styles only): the selection
  // goes unless the text is the selected item's; OnChange.
  void userSetText(const std::string& text);

 protected:
  // Sets the selection and the text without raising events.
  void select(int index);
  void assignText(const std::string& text);  // raises OnChange when changed

 private:
  void itemsChanged(const StringsChange& change);

  TStrings items_;
  std::string text_;
  int itemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int itemHeight_ = 16;
  int maxLength_ = 0;
};

}  // namespace ui

#pragma once
// TPopupMenu and TMenuItem: the context menu of a control.
//
// A popup menu is a component without a window, owned by the form like a
// timer; its entries are menu items, components of the form as well,
// declared as its members and put into the menu in the form's constructor:
//
//   ui::TPopupMenu ListMenu{this, "ListMenu"};
//   ui::TMenuItem ArrangeItem{this, "ArrangeItem"};
//   ...
//   ListMenu.Items().Add(&ArrangeItem);
//   ArrangeItem.setCaption("Arrange for fewest disks");
//   ArrangeItem.OnClick = [this](ui::TComponent* s) { ArrangeItemClick(s); };
//   FileNameBox.setPopupMenu(&ListMenu);
//
// An item with items of its own is a submenu; an item captioned "-" is a
// separator line. Items() of the menu is its root item, which is no
// component of the form and is never shown itself.
//
// Popping up: a right-button release over a control that carries the menu
// (after the control's OnMouseUp), or its menu key (VK_APPS, or Shift+F10)
// while it has the focus, pops the menu up: OnPopup runs first (the place
// to set the Checked marks), then the menu opens over the control, unless
// it has no visible item left. Nothing else changes meanwhile: a list keeps
// its selection, as only the left button moves it. The open menu stays
// open until the user chooses an entry (userChoose: the menu closes, then
// the entry's OnClick runs, as a click does, through the application's
// dispatch) or closes it without a choice (userDismiss). The renderer
// shows the open menu and reports what the user did with it; a test
// chooses through the same calls (ui_test_support.h).

#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace ui {

class TPopupMenu;

class TMenuItem : public TComponent {
 public:
  TMenuItem(TForm* owner, std::string_view name);
  // Leaves the item it is in and lets go of its own items.
  ~TMenuItem() override;

  // The text of the entry; "&" marks the next letter as its hot key ("&&"
  // is an "&" itself); "-" makes the entry a separator line.
  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);
  // A check mark in front of the caption.
  bool Checked() const { return checked_; }
  void setChecked(bool checked);
  // A disabled entry is shown grey and cannot be chosen.
  bool Enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // A hidden entry is left out of the menu.
  bool Visible() const { return visible_; }
  void setVisible(bool visible);
  bool IsLine() const { return caption_ == "-"; }

  // Runs when the user chooses the entry; Sender is the item.
  TNotifyEvent OnClick;

  // The items of a submenu, in the order shown.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;  // nullptr outside 0 .. Count - 1
  // Puts an item at the end (out of the item it was in before).
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);
  int IndexOf(const TMenuItem* item) const;
  // The item this one is in (the menu's root for a first-level entry).
  TMenuItem* Parent() const { return parent_; }
  // The first of the items whose caption, hot-key marks left out, is this
  // caption (hot-key marks left out as well); nullptr for none.
  TMenuItem* Find(const std::string& caption) const;
  // Whether the entry opens a submenu: it has a visible item.
  bool hasVisibleItems() const;

 private:
  friend class TPopupMenu;
  struct Root {};
  TMenuItem(TForm* owner, Root);

  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

// A caption without its hot-key marks: "&Open" -> "Open", "A&&B" -> "A&B".
std::string StripHotkey(const std::string& caption);

// A point in a control's client pixels.
struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

class TPopupMenu : public TComponent {
 public:
  TPopupMenu(TForm* owner, std::string_view name);
  // The controls of its form that carry it carry none afterwards.
  ~TPopupMenu() override;

  // The root item: its items are the menu's entries.
  TMenuItem& Items() { return items_; }
  const TMenuItem& Items() const { return items_; }

  // Runs just before the menu opens (see above); Sender is the menu.
  TNotifyEvent OnPopup;

  // Whether the menu is open now, over which control and where (the
  // pointer's place for a right click; for the menu key, the middle of a
  // list's selected row, or of the control).
  bool isOpen() const { return open_; }
  TControl* PopupComponent() const { return popupComponent_; }
  TPoint PopupPoint() const { return popupPoint_; }

  // The user pops the menu up over a control: by a right-button release at
  // x, y, or by the menu key (byKey: x and y are not used). Runs OnPopup
  // through the dispatch; an error there shows the exception box and the
  // menu stays closed. Virtual, and so reached through the menu's own
  // table: a program without menus carries none of this code.
  virtual void userPopUp(TControl& control, int x, int y, bool byKey);
  // A key the user pressed over a control that carries the menu: the menu
  // key (VK_APPS, or VK_F10 with ssShift) pops it up and is taken (true);
  // the menu takes no other key.
  virtual bool userMenuKey(TControl& control, int key, TShiftState shift);
  // The user chooses an entry of the open menu: a visible, enabled entry
  // without a submenu, of this menu, whose submenus are visible and
  // enabled. The menu closes, then the entry's OnClick runs through the
  // dispatch. False (and nothing changes) when the menu is not open or the
  // entry cannot be chosen.
  virtual bool userChoose(TMenuItem& item);
  // The user closes the open menu without a choice.
  virtual void userDismiss();

 private:
  void close();

  TMenuItem items_;
  bool open_ = false;
  TControl* popupComponent_ = nullptr;
  TPoint popupPoint_;
};

}  // namespace ui

#pragma once
// TComponent: the base of everything a form owns (controls, timers, file
// dialogs); TControl: a component with a place on the form and a look.
//
// A component is created as a member of its form: `ui::TButton DeletBtn{this,
// "DeletBtn"};`. It registers with its owner in creation order, which is the
// order a renderer creates widgets in. A control's parent is its form unless
// set to a panel (setParent), for the nesting of panels.
//
// Every state change tells the component's observers synchronously what
// changed (see Change): the renderer's view applies just that to its widget;
// tests may observe too.
//
// User entry points (userClick, userSelect, userMouseDown ...) are what a
// person does to the control; they run through the application's dispatch,
// which catches an error that leaves a handler and shows the exception
// message box. Setting a property by program raises the events the property
// raises directly, so an error there travels up into the handler that set it.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/action.h"
#include "platform/ui/ui_types.h"

namespace dos {
class Machine;
}

namespace ui {

class TApplication;
class TForm;
class TControl;
class TPopupMenu;

class TComponent {
 public:
  // owner: the form this component belongs to; nullptr only for a form itself.
  TComponent(TForm* owner, std::string_view name, ComponentKind kind);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  ComponentKind kind() const { return kind_; }
  // The form that owns this component (the form itself for a form).
  TForm& Owner() const { return *owner_; }
  TApplication& application() const;
  dos::Machine& machine() const;

  // Observers: called after every change, with what changed.
  using Observer = std::function<void(TComponent& sender, const Change& change)>;
  int addObserver(Observer observer);
  void removeObserver(int id);

  // Holds the observers' notices from here to the matching endUpdate
  // (holds nest), as a list control stops drawing between BeginUpdate and
  // EndUpdate: the component's own state follows every change meanwhile,
  // and at the end each aspect that changed is told once, naming no rows
  // (a list view builds its rows again and reads the selection and top
  // row). For a handler that changes many rows of a list at once.
  void beginUpdate() { ++held_; }
  void endUpdate();

  // The component as a control: every kind but timers, the file dialogs,
  // popup menus and menu items; nullptr for those.
  TControl* asControl();
  const TControl* asControl() const { return const_cast<TComponent*>(this)->asControl(); }

  // Numeric tag free for the program's use.
  int Tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  void changed(const Change& change);
  void changed(Aspect aspect);  // a change that names only its aspect
  // A new selected row (Aspect::Selection) or top row (Aspect::Scroll).
  void changedRow(Aspect aspect, int row);
  // Runs a user action through the application's dispatch.
  void userAction(Action action);
  // A part of another component, not one of the form's own: its owner
  // does not list it among its Components (a popup menu's root item).
  struct Unlisted {};
  TComponent(TForm* owner, std::string_view name, ComponentKind kind, Unlisted);

 private:
  friend class TForm;
  TForm* owner_;
  std::string name_;
  ComponentKind kind_;
  int tag_ = 0;
  std::vector<std::pair<int, Observer>> observers_;
  int nextObserver_ = 1;
  int held_ = 0;
  unsigned heldAspects_ = 0;  // one bit per Aspect changed while held
};

// Holds the notices of some components for a scope (see beginUpdate); the
// end of the scope tells them, also when an error leaves it.
class UpdateHold {
 public:
  explicit UpdateHold(std::initializer_list<TComponent*> components);
  ~UpdateHold();
  UpdateHold(const UpdateHold&) = delete;
  UpdateHold& operator=(const UpdateHold&) = delete;

 private:
  std::vector<TComponent*> held_;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TComponent {
 public:
  TControl(TForm* owner, std::string_view name, ComponentKind kind);
  ~TControl() override;

  // Place in pixels, relative to the parent's client area.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void setBounds(int left, int top, int width, int height);
  void setLeft(int v) { setBounds(v, top_, width_, height_); }
  void setTop(int v) { setBounds(left_, v, width_, height_); }
  // Virtual so that a list box can keep its top row valid when it shrinks.
  virtual void setWidth(int v) { setBounds(left_, top_, v, height_); }
  virtual void setHeight(int v) { setBounds(left_, top_, width_, v); }

  bool Visible() const { return visible_; }
  void setVisible(bool visible);
  void Show() { setVisible(true); }
  void Hide() { setVisible(false); }
  // A disabled control ignores the user's actions (its user entry points do
  // nothing) and is drawn grey.
  bool Enabled() const { return enabled_; }
  void setEnabled(bool enabled);

  const std::string& Hint() const { return hint_; }
  void setHint(const std::string& hint);

  // The colour in effect: the parent's while ParentColor holds, else its own.
  TColor Color() const;
  void setColor(TColor color);  // also clears ParentColor
  bool ParentColor() const { return parentColor_; }
  void setParentColor(bool parentColor);

  // The font in effect: the parent's while ParentFont holds, else its own.
  TFont Font() const;
  void setFont(const TFont& font);  // also clears ParentFont
  // Changes only the style of the font in effect (clears ParentFont).
  void setFontStyle(TFontStyles style);
  void setFontColor(TColor color);
  bool ParentFont() const { return parentFont_; }
  void setParentFont(bool parentFont);

  // The parent control: the form, or a panel inside it.
  TControl* Parent() const { return parent_; }
  void setParent(TControl* parent);
  const std::vector<TControl*>& children() const { return children_; }

  // Position in the tab order among the form's controls (creation order
  // unless set).
  int TabOrder() const { return tabOrder_; }
  void setTabOrder(int order);

  // The control under the pointer at a press keeps the mouse until the
  // release; these are the mouse events a form may bind.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

  // The context menu of the control (menus.h), nullptr for none: a menu
  // of the same form. A right-button release over the control, after its
  // OnMouseUp, and the menu key (VK_APPS, or Shift+F10) while it has the
  // focus pop it up.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void setPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  // The user's mouse actions; x and y in the control's client pixels. The
  // base runs the mouse events only; list boxes first move their selection.
  virtual void userMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void userMouseMove(TShiftState shift, int x, int y);
  virtual void userMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void userDoubleClick(TShiftState shift, int x, int y);
  // A key pressed while the control has the focus: the base pops up the
  // popup menu for the menu key and takes no other key.
  virtual void userKeyDown(int key, TShiftState shift);

 protected:
  // The popup menu's part of the user's input, for the user entry points:
  // a right-button release at x, y pops it up; so does the menu key, for
  // which popUpMenuByKey is true (the key is taken).
  void popUpMenuAfterRelease(TMouseButton button, int x, int y);
  bool popUpMenuByKey(int key, TShiftState shift);

  // For changes of the look that children inheriting colour or font follow.
  void lookChangedDown();
  // Whether the user may act on the control now.
  bool acceptsUser() const { return enabled_ && visible_; }

  TColor ownColor_ = clBtnFace;
  TFont ownFont_;

 private:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string hint_;
  bool parentColor_ = false;
  bool parentFont_ = true;
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  int tabOrder_ = 0;
  TPopupMenu* popupMenu_ = nullptr;
};

}  // namespace ui

#pragma once
// The desktop's popup menus: a popup menu of the component layer that the
// user popped up over a control (TPopupMenu::isOpen) is shown as a QMenu
// of its visible entries (captions with their hot keys, check marks, grey
// entries, separator lines, submenus) at the menu's popup point over the
// control's widget; the user's choice, or closing it without one, goes
// back to the component (userChoose, which runs the entry's OnClick
// through the application's dispatch, or userDismiss). The component
// layer decides when a menu pops up (a right-button release, the menu
// key); a control's view calls showPopupMenu after handing it that input.

class QWidget;

namespace ui {
class TPopupMenu;
}  // namespace ui

namespace vqt {

// Shows the open menu over `over` (its popup point is in over's pixels)
// until the user chooses or closes it, then reports that to the menu.
void showPopupMenu(ui::TPopupMenu& menu, QWidget& over);

}  // namespace vqt

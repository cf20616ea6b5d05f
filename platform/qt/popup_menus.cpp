#include "platform/qt/popup_menus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/qt/qt_look.h"
#include "platform/ui/menus.h"

namespace vqt {

namespace {

using Entries = std::vector<std::pair<QAction*, ui::TMenuItem*>>;

// The visible items of `parent` into `shown`, each action with its item.
void addEntries(QMenu& shown, const ui::TMenuItem& parent, Entries& entries) {
  for (int i = 0; i < parent.Count(); ++i) {
    ui::TMenuItem* item = parent.Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      shown.addSeparator();
      continue;
    }
    // Captions mark their hot keys with "&" as Qt's texts do.
    const QString caption = QString::fromLatin1(item->Caption().c_str());
    QAction* action;
    if (item->hasVisibleItems()) {
      QMenu* sub = shown.addMenu(caption);
      sub->setFont(shown.font());
      addEntries(*sub, *item, entries);
      action = sub->menuAction();
    } else {
      action = shown.addAction(caption);
      entries.emplace_back(action, item);
    }
    // Only a checked entry shows a mark; the others show none, as on the
    // old desktop, where an unchecked entry looks like any other.
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    action->setEnabled(item->Enabled());
  }
}

}  // namespace

void showPopupMenu(ui::TPopupMenu& menu, QWidget& over) {
  if (!menu.isOpen()) return;
  // A child of the control's widget, for the desktop to place it over the
  // window; it goes with the widget should the window go while it is open.
  QPointer<QMenu> shown = new QMenu(&over);
  shown->setObjectName(QString::fromLatin1(menu.Name().c_str()));
  // Menus are drawn in the system font, whatever the control's.
  shown->setFont(windowsFont("System", 13));
  Entries entries;
  addEntries(*shown, menu.Items(), entries);
  const ui::TPoint at = menu.PopupPoint();
  QAction* chosen = shown->exec(over.mapToGlobal(QPoint(at.X, at.Y)));
  if (!shown) return;  // the window went, and its menu with it
  ui::TMenuItem* item = nullptr;
  for (const auto& [action, entry] : entries) {
    if (action == chosen) item = entry;
  }
  delete shown;
  if (item) {
    menu.userChoose(*item);
  } else {
    menu.userDismiss();
  }
}

}  // namespace vqt

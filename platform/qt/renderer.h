#pragma once
// The Qt Widgets rendering of the component layer. One renderer serves both
// programs: for every form of the application it makes a window, and in it
// a widget for every control of the form (the main form's window at once,
// another form's when the form is first shown or its window is asked for,
// so that a program's start builds only the window it shows), in creation order, at the
// control's exact place and size (controls of a panel inside the panel's
// widget). Each widget shows its control's state and follows every change
// notification at once; the widget's input goes to the control's user entry
// points, which run the form's handlers through the application's error
// handling.
//
// Windows: a form's caption, size (client size, or the outer size less the
// frame of its border style), colour and font; a fixed frame for bsSingle
// and bsDialog, a sizeable one for bsSizeable, with the title-bar buttons of
// its border icons; centred on the screen for poScreenCenter; Enter and
// Escape press the form's default and cancel buttons; closing the window is
// the user's close (TForm::userClose). Graphic controls (labels, bevels,
// images) lie beneath the windowed ones, as on the old desktop. A list box
// whose right-hand 17 pixels are covered by a later control of the same
// parent shows no scroll bar of its own (the builder's four columns, which
// share MyScroll); other lists show one when needed.

#include <QObject>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/control_views.h"
#include "platform/ui/ui.h"

namespace vqt {

// The window of a form. The window itself is a plain QWidget, as are its
// controls' widgets: this object is the event filter of all of them and
// takes what the form handles (closing, Enter and Escape, showing) and what
// each control's view takes (ControlView::takeInput). A QWidget subclass
// would carry a copy of Qt's whole virtual table, and the installer, which
// travels on the first disk, carries as little as it can.
class FormWindow : public QObject {
 public:
  // makeView makes the view of each control; a control it has no view for
  // is a fault of the program (std::logic_error).
  FormWindow(ui::TForm& form, ViewMaker makeView);
  ~FormWindow() override;

  ui::TForm& form() const { return form_; }
  // The window's widget (a top-level widget, owned by this object).
  QWidget& widget() const { return *window_; }
  // The widget of a control of this form, nullptr for none.
  QWidget* widgetOf(const ui::TComponent& component) const;
  // The client size the form asks for.
  QSize clientSize() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build(ViewMaker makeView);
  friend class Renderer;  // shows a window made for a form just shown
  void showFrame();
  void showLook();
  void followVisible();
  ui::TButton* buttonWith(bool isDefault) const;
  // The window's own events; true when taken.
  bool keyPress(QKeyEvent* event);

  // What of the form the controls' looks take: its font and colour (which
  // controls may share) and whether hints show.
  struct ControlsLook {
    ui::TFont font;
    ui::TColor color;
    bool showHint;
    bool operator==(const ControlsLook&) const = default;
  };
  ControlsLook controlsLook() const;

  ui::TForm& form_;
  std::unique_ptr<QWidget> window_;
  std::vector<std::unique_ptr<ControlView>> views_;
  int observer_ = 0;
  bool placed_ = false;
  // The form's look as the controls' views last showed it.
  ControlsLook shownControlsLook_{};
};

class Renderer {
 public:
  // Makes the main form's window, and those of the application's other
  // forms when each is first shown (or asked for by windowOf); of forms made
  // later, when renderAll() or windowOf is called for them. Their controls'
  // views are made by makeView. Keep the renderer alive shorter than the
  // application (declare it after).
  explicit Renderer(ui::TApplication& app, ViewMaker makeView = makeControlView);
  ~Renderer();

  // The window of a form, made on first use.
  FormWindow& windowOf(ui::TForm& form);
  FormWindow* mainWindow();
  // Makes windows for all forms of the application not yet rendered.
  void renderAll();

 private:
  ui::TApplication& app_;
  ViewMaker makeView_;
  // Each form's window, in the order made (a program has a few forms).
  std::vector<std::pair<ui::TForm*, std::unique_ptr<FormWindow>>> windows_;
  // The forms whose window waits for their first show, and the observer
  // that makes it then.
  std::vector<std::pair<ui::TForm*, int>> waiting_;
};

}  // namespace vqt

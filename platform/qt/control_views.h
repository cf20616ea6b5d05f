#pragma once
// One view per control of a form: the Qt widget that shows the control, kept
// in step with it through the control's change notifications, and the
// forwarding of the widget's input to the control's user entry points.
// Internal to the renderer (form_window.h).

#include <QWidget>
#include <memory>

#include "platform/ui/ui.h"

namespace vqt {

// The width of a list's right-hand strip, its frame and scroll bar, that a
// later sibling over it covers (the builder's columns each hide theirs so).
inline constexpr int kCoveredRightEdge = 17;

class ControlView {
 public:
  ControlView(ui::TControl& control, QWidget* widget);
  virtual ~ControlView();
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  ui::TControl& control() const { return control_; }
  QWidget* widget() const { return widget_; }
  // Shows everything of the control's state.
  void refreshAll();
  // Shows what the control's change notification names.
  void refresh(const ui::Change& change);
  // Graphic controls (labels, bevels, images) lie beneath the windowed ones.
  virtual bool isGraphic() const { return false; }
  // Called once the whole form is built: whether a later sibling covers the
  // control's right-hand kCoveredRightEdge pixels, where a list draws its
  // scroll bar.
  virtual void setRightEdgeCovered(bool /*covered*/) {}
  // Events the view takes before Qt handles them (its widgets are plain Qt
  // widgets): the form's window passes itself as filter once the form is
  // built, then hands every event of the watched widgets to takeInput. True
  // when the view took the event.
  virtual void watchWith(QObject* /*filter*/) {}
  virtual bool takeInput(QObject* /*watched*/, QEvent* /*event*/) { return false; }

 protected:
  virtual void showBounds();
  virtual void showLook();
  // Gives the widget the control's font (showLook's last step).
  virtual void showFont(const QFont& font) { widget_->setFont(font); }
  // Text, items, selection, scroll and value: just what the change names.
  virtual void showContent(const ui::Change& /*change*/) {}
  // The background colour role the control's Color paints.
  virtual QPalette::ColorRole backgroundRole() const { return QPalette::Window; }

 private:
  ui::TControl& control_;
  QWidget* widget_;
  int observer_ = 0;
};

// Makes the view of a control, its widget a child of parent; nullptr for a
// kind the maker has no view for. A program's renderer takes one maker:
// makeControlView knows every control of the component layer;
// makeBasicControlView all but plain list boxes, file lists and scroll
// bars, which only the builder's forms have, so that the installer, which
// takes the basic one, carries no code for them. The lists of the full
// maker show their popup menus (popup_menus.h); the basic maker's show
// none.
using ViewMaker = std::unique_ptr<ControlView> (*)(ui::TControl& control, QWidget* parent);
std::unique_ptr<ControlView> makeControlView(ui::TControl& control, QWidget* parent);
std::unique_ptr<ControlView> makeBasicControlView(ui::TControl& control, QWidget* parent);

// The QFont for a font of the component layer.
QFont qtFont(const ui::TFont& font);

// The picture for an image id ("PROGRAMICON": the program icon, 32 x 32).
QPixmap pictureFor(const std::string& id);

}  // namespace vqt

#include "platform/qt/renderer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "platform/qt/control_views.h"
#include "platform/qt/qt_look.h"
#include "platform/ui/program_fault.h"

namespace vqt {

namespace {

// The frame of the old desktop around a client area, for forms sized by
// their outer size: borders on both sides, and the caption bar.
QSize frameExtra(ui::TFormBorderStyle style) {
  switch (style) {
    case ui::bsNone: return {0, 0};
    case ui::bsSizeable: return {8, 8 + 18};
    case ui::bsDialog: return {10, 10 + 18};
    default: return {2, 2 + 18};
  }
}

bool isList(const ui::TComponent& c) {
  return c.kind() == ui::ComponentKind::ListBox || c.kind() == ui::ComponentKind::FileListBox ||
         c.kind() == ui::ComponentKind::DirectoryListBox;
}

}  // namespace

FormWindow::FormWindow(ui::TForm& form, ViewMaker makeView) : form_(form), window_(std::make_unique<QWidget>()) {
  window_->setObjectName(QString::fromLatin1(form.Name().c_str()));
  window_->setAttribute(Qt::WA_QuitOnClose, false);
  build(makeView);
  window_->installEventFilter(this);
  observer_ = form_.addObserver([this](ui::TComponent&, const ui::Change& change) {
    switch (change.aspect) {
      case ui::Aspect::Bounds: showFrame(); break;
      case ui::Aspect::Text: window_->setWindowTitle(QString::fromLatin1(form_.Caption().c_str())); break;
      case ui::Aspect::Look:
        showLook();
        // The form shown or hidden, enabled or disabled changes no
        // control's look: the views show theirs again only when what they
        // take from the form changed (showing the window would otherwise
        // set up every control a second time).
        if (const ControlsLook look = controlsLook(); look != shownControlsLook_) {
          shownControlsLook_ = look;
          for (auto& view : views_) view->refresh({ui::Aspect::Look});
        }
        followVisible();
        break;
      default: break;
    }
  });
}

FormWindow::~FormWindow() {
  // The observer goes first: it captures this object and would otherwise reach views and a window
  // being torn down.
  form_.removeObserver(observer_);
  // The views go before the window and its widgets: no event of their
  // deletion reaches a view.
  views_.clear();
  window_.reset();
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.get()) {
    switch (event->type()) {
      case QEvent::Close:
        // The form decides: it hides, ends its modal showing, or ends the
        // program.
        event->ignore();
        form_.userClose();
        // userClose() may have hidden the form; the ignored close left the widget open, so it is
        // brought into line here.
        followVisible();
        return true;
      case QEvent::KeyPress: return keyPress(static_cast<QKeyEvent*>(event));
      case QEvent::Show:
        if (ui::TControl* active = form_.ActiveControl()) {
          if (QWidget* w = widgetOf(*active)) w->setFocus(Qt::ActiveWindowFocusReason);
        }
        return false;
      default: return false;
    }
  }
  // The first view to take the event ends the search, and Qt then delivers it no further.
  for (auto& view : views_) {
    if (view->takeInput(watched, event)) return true;
  }
  return false;
}

// Kept out of line: inlined into the constructor (and so into the renderer's
// windowOf) its loops and clean-ups took more room in the installer.
[[gnu::noinline]] void FormWindow::build(ViewMaker makeView) {
  for (ui::TComponent* component : form_.Components()) {
    // Timers, file dialogs and menus have no widget of their own.
    if (!component->asControl() || component == &form_) continue;
    auto& control = *component->asControl();
    QWidget* parent = window_.get();
    if (control.Parent() && control.Parent() != &form_) {
      if (QWidget* p = widgetOf(*control.Parent())) parent = p;
    }
    auto view = makeView(control, parent);
    if (!view) ui::throwProgramFault("no view for the control ", control.Name());
    views_.push_back(std::move(view));
  }
  // A later sibling over a list's right-hand strip hides its scroll bar.
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const ui::TControl& list = views_[i]->control();
    if (!isList(list)) continue;
    const int right = list.Left() + list.Width();
    bool covered = false;
    for (std::size_t j = i + 1; j < views_.size() && !covered; ++j) {
      const ui::TControl& other = views_[j]->control();
      covered = other.Parent() == list.Parent() && other.Left() <= right - kCoveredRightEdge &&
                other.Left() + other.Width() >= right && other.Top() <= list.Top() &&
                other.Top() + other.Height() >= list.Top() + list.Height();
    }
    views_[i]->setRightEdgeCovered(covered);
  }
  shownControlsLook_ = controlsLook();
  for (auto& view : views_) {
    view->refreshAll();
    view->watchWith(this);
  }
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    if ((*it)->isGraphic()) (*it)->widget()->lower();
  }
  // Tab order as the form gives it.
  std::vector<ControlView*> order;
  for (auto& view : views_) {
    if (view->widget()->focusPolicy() != Qt::NoFocus) order.push_back(view.get());
  }
  // Stably by TabOrder: equal ones keep the form's order. An insertion sort,
  // for a form's handful of controls (the installer carries no merge sort).
  for (std::size_t i = 1; i < order.size(); ++i) {
    for (std::size_t j = i; j > 0 && order[j]->control().TabOrder() < order[j - 1]->control().TabOrder(); --j) {
      std::swap(order[j], order[j - 1]);
    }
  }
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
  window_->setWindowTitle(QString::fromLatin1(form_.Caption().c_str()));
  showFrame();
  showLook();
}

QWidget* FormWindow::widgetOf(const ui::TComponent& component) const {
  // A form has a handful of controls: a search of its views, no index.
  for (const auto& view : views_) {
    if (&view->control() == &component) return view->widget();
  }
  return nullptr;
}

QSize FormWindow::clientSize() const {
  if (form_.sizeIsClient()) return {form_.ClientWidth(), form_.ClientHeight()};
  const QSize extra = frameExtra(form_.BorderStyle());
  // A bsSingle form of 400 x 300 gives 398 x 280. The floor of 1 keeps a form smaller than its
  // frame from asking for an empty or negative size.
  return {std::max(1, form_.Width() - extra.width()), std::max(1, form_.Height() - extra.height())};
}

void FormWindow::showFrame() {
  // CustomizeWindowHint switches off Qt's default title-bar hints, so only the buttons added below
  // appear.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  const ui::TBorderIcons icons = form_.BorderIcons();
  const auto style = form_.BorderStyle();
  if (style == ui::bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    if (style == ui::bsDialog) flags = Qt::Dialog | Qt::CustomizeWindowHint;
    flags |= Qt::WindowTitleHint;
    if (icons & ui::biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style != ui::bsDialog) {
      if (icons & ui::biMinimize) flags |= Qt::WindowMinimizeButtonHint;
      if (icons & ui::biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  QWidget& w = *window_;
  // setWindowFlags() hides a visible widget, hence the remembered state and the show() at the end;
  // unchanged flags are skipped to avoid that.
  const bool wasVisible = w.isVisible();
  if (w.windowFlags() != flags) w.setWindowFlags(flags);
  const QSize size = clientSize();
  if (style == ui::bsSizeable) {
    // Lifts the limits an earlier setFixedSize() left, which would otherwise hold the window at
    // its old size.
    w.setMinimumSize(0, 0);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w.resize(size);
  } else {
    w.setFixedSize(size);
  }
  if (wasVisible && !w.isVisible()) w.show();
}

FormWindow::ControlsLook FormWindow::controlsLook() const {
  return {form_.Font(), form_.Color(), form_.ShowHint()};
}

void FormWindow::showLook() {
  QWidget& w = *window_;
  QPalette palette = w.palette();
  palette.setColor(QPalette::Window, toQColor(form_.Color()));
  w.setPalette(palette);
  w.setAutoFillBackground(true);
  w.setFont(qtFont(form_.Font()));
}

// Acts only when form and widget disagree, so repeated calls do nothing.
void FormWindow::followVisible() {
  QWidget& w = *window_;
  if (form_.Visible() && !w.isVisible()) {
    if (!placed_ && form_.Position() == ui::poScreenCenter) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the outer size, frame included: 400 x 300 is moved up and left of the screen's
        // centre by 200 and 150.
        const QSize outer = clientSize() + frameExtra(form_.BorderStyle());
        w.move(screen->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
      }
    }
    // Set on the first showing whatever the position, so a window hidden and shown again is not
    // centred anew.
    placed_ = true;
    w.show();
  } else if (!form_.Visible() && w.isVisible()) {
    w.hide();
  }
}

// The first match in the form's component order wins; hidden or disabled buttons are passed over.
ui::TButton* FormWindow::buttonWith(bool isDefault) const {
  for (ui::TComponent* c : form_.Components()) {
    if (c->kind() != ui::ComponentKind::Button) continue;
    auto* button = static_cast<ui::TButton*>(c);
    if ((isDefault ? button->Default() : button->Cancel()) && button->Visible() && button->Enabled()) return button;
  }
  return nullptr;
}

bool FormWindow::keyPress(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter || event->key() == Qt::Key_Escape) {
    // Enter on a focused push button presses that one.
    if (enter) {
      for (auto& view : views_) {
        if (view->widget()->hasFocus() && view->control().kind() == ui::ComponentKind::Button) {
          static_cast<ui::TButton&>(view->control()).userClick();
          return true;
        }
      }
    }
    // Enter asks for the default button, Escape for the cancel button. With neither found the key
    // is left to Qt.
    if (ui::TButton* button = buttonWith(enter)) {
      button->userClick();
      return true;
    }
  }
  return false;
}

Renderer::Renderer(ui::TApplication& app, ViewMaker makeView) : app_(app), makeView_(makeView) {
  // A window the start does not show (the About box) is made when its form
  // is first shown: its widgets, fonts and pictures cost the start nothing.
  for (const auto& form : app_.Forms()) {
    ui::TForm* f = form.get();
    if (f == app_.MainForm() || f->Visible()) {
      windowOf(*f);
      continue;
    }
    const int id = f->addObserver([this, f](ui::TComponent&, const ui::Change& change) {
      if (change.aspect != ui::Aspect::Look || !f->Visible()) return;
      // Made now, it missed this change: it follows it here.
      windowOf(*f).followVisible();
    });
    waiting_.emplace_back(f, id);
  }
}

Renderer::~Renderer() {
  for (auto& [form, id] : waiting_) form->removeObserver(id);
  windows_.clear();
}

FormWindow& Renderer::windowOf(ui::TForm& form) {
  for (auto& [shown, window] : windows_) {
    if (shown == &form) return *window;
  }
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->first != &form) continue;
    form.removeObserver(it->second);
    waiting_.erase(it);
    break;
  }
  auto window = std::make_unique<FormWindow>(form, makeView_);
  windows_.emplace_back(&form, std::move(window));
  return *windows_.back().second;
}

FormWindow* Renderer::mainWindow() {
  ui::TForm* main = app_.MainForm();
  return main ? &windowOf(*main) : nullptr;
}

void Renderer::renderAll() {
  // Forms that already have a window are just found again, so this can be called repeatedly.
  for (const auto& form : app_.Forms()) windowOf(*form);
}

}  // namespace vqt

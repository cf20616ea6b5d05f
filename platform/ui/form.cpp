/*
 * Keeps a form's components, window properties and modal state, and reports changes through
 * changed(). Components enter components_ as they are created; applyLayout() later finds them
 * there by name and sets them up from a table, so they must exist before it runs. ShowModal()
 * brackets a modal showing: it sets modal_, lets the application's dialogs run the form and hides
 * it again. Close() depends on modal_ to choose between ending that showing and hiding the form.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/program_fault.h"
#include "platform/ui/static_controls.h"

namespace ui {

TForm::TForm(TApplication& app, std::string_view name)
    : TControl(nullptr, std::move(name), ComponentKind::Form), app_(app) {
  // The base was built with a null owner, as the form cannot be passed as its own before it
  // exists; it is set here.
  owner_ = this;
  setVisible(false);
  setParentFont(false);
}

// Members of a derived form are destroyed before components_, so the list still exists while they
// go.
TForm::~TForm() = default;

// The list holds plain pointers and owns nothing, so a component has to be taken out before it is
// gone.
void TForm::registerComponent(TComponent* component) { components_.push_back(component); }

void TForm::unregisterComponent(TComponent* component) { std::erase(components_, component); }

TComponent* TForm::FindComponent(const std::string& name) const {
  for (TComponent* c : components_) {
    // The match is exact, case included; of two components with the same name, the one created
    // first is found.
    if (c->Name() == name) return c;
  }
  return nullptr;
}

void TForm::setCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  changed(Aspect::Text);
}

void TForm::setClientSize(int width, int height) {
  // The same numbers still count as a change if the outer frame was set last, because the window
  // is then sized by the other measure.
  if (sizeIsClient_ && width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  sizeIsClient_ = true;
  changed(Aspect::Bounds);
}

void TForm::setBounds(int left, int top, int width, int height) {
  bool wasClient = sizeIsClient_;
  sizeIsClient_ = false;
  // Going from client size to outer size matters even when the four numbers stay equal, so that
  // case is reported here instead of being left to the base.
  if (wasClient && left == Left() && top == Top() && width == Width() && height == Height()) {
    changed(Aspect::Bounds);
    return;
  }
  TControl::setBounds(left, top, width, height);
}

void TForm::setPosition(TPosition position) {
  if (position == position_) return;
  position_ = position;
  changed(Aspect::Bounds);
}

void TForm::setBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  changed(Aspect::Look);
}

void TForm::setBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  changed(Aspect::Look);
}

void TForm::setShowHint(bool show) {
  if (show == showHint_) return;
  showHint_ = show;
  changed(Aspect::Look);
}

void TForm::setActiveControl(TControl* control) {
  if (control == activeControl_) return;
  activeControl_ = control;
  changed(Aspect::Look);
}

// Rows are applied in table order. A faulty row throws at once, and the rows before it stay
// applied.
void TForm::applyLayout(std::span<const LayoutRow> rows) {
  for (const LayoutRow& row : rows) {
    TComponent* c = FindComponent(row.name);
    if (!c) throwProgramFault("layout names no component: ", row.name);
    // The static_casts in the switch below rely on this check.
    if (c->kind() != row.kind) throwProgramFault("layout kind differs: ", row.name);
    TControl* control = c->asControl();
    if (!control) continue;  // timers and dialogs have no place

    if (row.parent) {
      TComponent* named = FindComponent(row.parent);
      TControl* parent = named ? named->asControl() : nullptr;
      if (!parent) throwProgramFault("layout names no parent: ", row.parent);
      control->setParent(parent);
    }
    // A label of 65 x 13 with a row of 10, 20, 0, 0 moves to 10, 20 and keeps its 65 x 13.
    control->setBounds(row.left, row.top, row.width > 0 ? row.width : control->Width(),
                       row.height > 0 ? row.height : control->Height());
    if (row.hint) control->setHint(row.hint);
    // Set in both directions: a row without lfHidden or lfDisabled shows and enables its control,
    // whatever its state before.
    control->setVisible(!(row.flags & lfHidden));
    control->setEnabled(!(row.flags & lfDisabled));

    const char* caption = row.caption;
    switch (row.kind) {
      case ComponentKind::Label: {
        auto* label = static_cast<TLabel*>(control);
        if (caption) label->setCaption(caption);
        label->setTransparent(row.flags & lfTransparent);
        label->setAutoSize(!(row.flags & lfNoAutoSize));
        label->setWordWrap(row.flags & lfWordWrap);
        break;
      }
      case ComponentKind::Panel:
        if (caption) static_cast<TPanel*>(control)->setCaption(caption);
        break;
      case ComponentKind::Image: {
        auto* image = static_cast<TImage*>(control);
        if (caption) image->setPicture(caption);
        image->setStretch(row.flags & lfStretch);
        break;
      }
      case ComponentKind::Edit: {
        auto* edit = static_cast<TEdit*>(control);
        // This raises OnChange when the text differs, so a handler bound before the layout is
        // applied will run here.
        if (caption) edit->setText(caption);
        edit->setReadOnly(row.flags & lfReadOnly);
        break;
      }
      case ComponentKind::Button: {
        auto* button = static_cast<TButton*>(control);
        if (caption) button->setCaption(caption);
        button->setDefault(row.flags & lfDefault);
        button->setCancel(row.flags & lfCancel);
        break;
      }
      case ComponentKind::CheckBox: {
        auto* box = static_cast<TCheckBox*>(control);
        if (caption) box->setCaption(caption);
        box->setChecked(row.flags & lfChecked);
        break;
      }
      case ComponentKind::ComboBox: {
        auto* combo = static_cast<TComboBox*>(control);
        // Unlike the other flags, a missing lfDropDownList changes nothing: the combo keeps the
        // style it has.
        if (row.flags & lfDropDownList) combo->setStyle(csDropDownList);
        combo->setSorted(row.flags & lfSorted);
        if (caption) combo->setText(caption);
        break;
      }
      case ComponentKind::ListBox:
        static_cast<TListBox*>(control)->setSorted(row.flags & lfSorted);
        break;
      // Other kinds take just the common part above: parent, place, hint, visibility and enabling.
      default:
        break;
    }
  }
}

void TForm::setModalResult(TModalResult result) {
  if (result == modalResult_) return;
  modalResult_ = result;
  changed(Aspect::Modal);
}

void TForm::Close() {
  if (modal_) {
    // A result already set, such as mrOk, is kept. Hiding is left to ShowModal(), which does it
    // once the showing returns.
    if (modalResult_ == mrNone) setModalResult(mrCancel);
    return;
  }
  setVisible(false);
  if (app_.MainForm() == this) app_.Terminate();
}

TModalResult TForm::ShowModal() {
  // Clears the result of an earlier showing, which would otherwise make Close() keep it instead of
  // setting mrCancel.
  modalResult_ = mrNone;
  // Set before OnShow runs, so a Close() from that handler sets a result and does not take the
  // path that hides the form or ends the application.
  modal_ = true;
  setVisible(true);
  changed(Aspect::Modal);
  try {
    if (OnShow) OnShow(this);
    app_.dialogs().showModal(*this);
  } catch (...) {
    // An exception from OnShow or from the dialogs must not leave the form visible and marked
    // modal; the state is restored and the error passed on.
    modal_ = false;
    setVisible(false);
    changed(Aspect::Modal);
    throw;
  }
  modal_ = false;
  setVisible(false);
  changed(Aspect::Modal);
  // The result is not reset here, so ModalResult() still gives it until the next showing.
  return modalResult_;
}

int TForm::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return app_.MessageBox(text, caption, flags);
}

TModalResult TForm::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return app_.MessageDlg(text, type, buttons);
}

void TForm::MessageBeep(unsigned type) { app_.MessageBeep(type); }

void TForm::doCreate() {
  app_.dispatch([&] {
    // The handler is tested inside the dispatched call, so the dispatch takes place even when none
    // is bound.
    if (OnCreate) OnCreate(this);
  });
}

void TForm::userClose() {
  app_.dispatch([&] { Close(); });
}

}  // namespace ui

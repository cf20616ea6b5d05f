#pragma once
// TForm: the base of a program's windows (`class TForm1 : public ui::TForm`).
// A form owns its components as members, declared in the order they are to
// be created; each registers itself, so Components() lists them in creation
// order (the renderer makes a widget for each, nesting the controls of a
// panel inside it). Handlers are bound in the form's constructor; the
// layout (places, captions, hints, flags) is data, kept in one table per
// form and applied with applyLayout.
//
// Forms are made by TApplication::CreateForm, which runs OnCreate after the
// form is fully built; the first form made is the main window, and closing
// it ends the application. Forms start hidden: the desktop shows the main
// form when its message loop starts; ShowModal shows one for its time.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/dialogs.h"

namespace ui {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poScreenCenter };

// Flags of a layout row.
enum LayoutFlag : unsigned {
  lfHidden = 1u << 0,       // not visible
  lfDisabled = 1u << 1,     // not enabled
  lfTransparent = 1u << 2,  // label: transparent
  lfReadOnly = 1u << 3,     // edit: read-only
  lfDefault = 1u << 4,      // button: default button
  lfChecked = 1u << 5,      // check box: checked
  lfStretch = 1u << 6,      // image: stretched
  lfNoAutoSize = 1u << 7,   // label: fixed size
  lfSorted = 1u << 8,       // list or combo: sorted
  lfWordWrap = 1u << 9,     // label: wraps its caption
  lfCancel = 1u << 10,      // button: cancel button
  lfDropDownList = 1u << 11,  // combo: choice only, no editing
};

// One control of a form's layout. Width and height 0 keep the control's
// own (an auto-sized label); caption is the caption of labels, buttons,
// check boxes and panels, the text of edits and combos, the picture id of
// images (nullptr leaves it); parent names a panel (nullptr: the form).
// The place in 16 bits, as the old desktop keeps it: the tables travel in
// the programs, and the installer carries a few dozen rows.
struct LayoutRow {
  const char* name;
  ComponentKind kind;
  std::int16_t left, top, width, height;
  const char* caption = nullptr;
  const char* hint = nullptr;
  unsigned flags = 0;
  const char* parent = nullptr;
};

class TForm : public TControl {
 public:
  explicit TForm(TApplication& app, std::string_view name = "Form");
  ~TForm() override;

  TApplication& application() const { return app_; }

  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);

  // Size: either the client area (ClientWidth x ClientHeight) or the outer
  // frame (Width x Height, set with setBounds/setWidth/setHeight), whichever
  // was set last; the renderer sizes its window by the one given.
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void setClientSize(int width, int height);
  bool sizeIsClient() const { return sizeIsClient_; }
  void setBounds(int left, int top, int width, int height) override;

  TPosition Position() const { return position_; }
  void setPosition(TPosition position);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void setBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void setBorderIcons(TBorderIcons icons);
  // Whether the controls' hints are shown as tool tips.
  bool ShowHint() const { return showHint_; }
  void setShowHint(bool show);
  // The control that has the focus when the window opens.
  TControl* ActiveControl() const { return activeControl_; }
  void setActiveControl(TControl* control);

  // All components of the form in creation order.
  const std::vector<TComponent*>& Components() const { return components_; }
  // The component of a name, or nullptr.
  TComponent* FindComponent(const std::string& name) const;

  // Applies a layout table: place, caption or text, hint, flags and parent of
  // each named control. A name the form does not have, or of another kind,
  // is a fault of the program and throws std::logic_error.
  void applyLayout(std::span<const LayoutRow> rows);

  // Closing: a form shown modally ends its showing with mrCancel (unless a
  // ModalResult is already set); another form is hidden; closing the main
  // form ends the application (its handler still runs to its end).
  void Close();
  // Shows the form modally through the application's dialogs and returns
  // its ModalResult; the form is hidden again afterwards.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  // Setting a non-zero ModalResult while shown modally ends the showing.
  void setModalResult(TModalResult result);
  bool showingModal() const { return modal_; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;

  // Message boxes through the application (caption, flags as the API's).
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
  void MessageBeep(unsigned type);

  // Runs OnCreate through the dispatch (by CreateForm).
  void doCreate();

  // The user closes the window (system menu, close box): as Close(), run
  // through the dispatch.
  void userClose();

 private:
  friend class TComponent;
  void registerComponent(TComponent* component);
  void unregisterComponent(TComponent* component);

  TApplication& app_;
  std::string caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  bool sizeIsClient_ = false;
  TPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  bool showHint_ = false;
  TControl* activeControl_ = nullptr;
  std::vector<TComponent*> components_;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
};

}  // namespace ui

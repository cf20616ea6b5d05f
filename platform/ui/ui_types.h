#pragma once
// The small value types of the component layer: colours, fonts, mouse
// buttons, shift states, keys, the kinds of components and of their changes,
// and the event signatures the forms bind their handlers to.

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

class TComponent;

// Colours as the windowing system packs them: red + 256 * green + 65536 * blue.
// Values with the top bit set name a system colour (the renderer maps them).
using TColor = std::uint32_t;
constexpr TColor rgb(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// System colours.
constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clWindow = 0x80000005;      // background of edits and lists
constexpr TColor clWindowText = 0x80000008;  // text of edits, lists, labels
constexpr TColor clBtnFace = 0x8000000F;     // face of buttons, grey of forms and panels
constexpr TColor clBtnText = 0x80000012;
constexpr bool isSystemColor(TColor c) { return (c & clSystemColor) != 0; }

// Font styles, a set of bits.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font: face name, height of its cell in pixels, style bits, colour, pitch.
struct TFont {
  std::string Name = "System";
  int Height = 13;  // pixels
  TFontStyles Style = 0;
  TColor Color = clWindowText;
  TFontPitch Pitch = fpDefault;
  bool operator==(const TFont&) const = default;
};

// Mouse buttons and the shift state (held keys and buttons) of mouse events.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,    // left button held
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = unsigned;

// Virtual key codes the lists react to.
enum VirtualKey : int {
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,  // page up
  VK_NEXT = 0x22,   // page down
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_APPS = 0x5D,  // the menu key
  VK_F10 = 0x79,   // with Shift: the menu key's stand-in
};

// What a component is, so that a renderer knows which widget to make
// without a chain of casts.
enum class ComponentKind {
  Form,
  Label,
  Bevel,
  Panel,
  Image,
  Edit,
  Button,
  CheckBox,
  ComboBox,
  ListBox,
  ScrollBar,
  Timer,
  Gauge,
  DriveComboBox,
  DirectoryListBox,
  FileListBox,
  FilterComboBox,
  OpenDialog,
  SaveDialog,
  PopupMenu,
  MenuItem,
};

// Which part of a component's state changed. Every change notification is
// delivered synchronously, in the middle of the handler that made it, so a
// renderer that repaints on Aspect::Value shows a gauge's progress at once.
enum class Aspect {
  Bounds,     // Left, Top, Width, Height
  Look,       // Visible, Enabled, Color, Font, Hint, captions of static controls, flags
  Text,       // Text / Caption of an edit, combo, button, check box, form
  Items,      // the item list
  Selection,  // ItemIndex, Checked
  Scroll,     // TopIndex, scroll bar range and position
  Value,      // gauge progress: repaint now
  Modal,      // a form's ModalResult / modal showing; a popup menu opening or closing
};

// What changed in an item list; index/to are rows (-1 where not meaningful).
struct StringsChange {
  enum Kind { Inserted, Deleted, Replaced, Moved, Reset } kind;
  int index = -1;  // Inserted, Deleted, Replaced: the row; Moved: the old row
  int to = -1;     // Moved: the new row
};

// A change notification names what changed, so that a view applies just
// that and no more. Aspects other than these three carry only the aspect
// (the observer reads the new state from the component).
struct Change {
  Aspect aspect;
  // Items: how the rows changed (Reset: all of them may have).
  StringsChange::Kind kind = StringsChange::Reset;
  // Items: the row inserted, deleted or replaced, or the old row of a move;
  // Selection: the selected row (-1: none); Scroll of a list: its top row.
  int row = -1;
  int to = -1;  // Items, Moved: the new row
};

// Event signatures, as the forms' handlers take them.
using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;

// Scroll codes of a scroll bar's scroll event.
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,  // thumb released at a position
  scTrack,     // thumb being dragged
  scTop,
  scBottom,
  scEndScroll,
};
// ScrollPos arrives as the new position; a handler may change it.
using TScrollEvent = std::function<void(TComponent* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

}  // namespace ui

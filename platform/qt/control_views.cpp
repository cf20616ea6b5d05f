#include "platform/qt/control_views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include "platform/qt/list_icons.h"
#include "platform/qt/popup_menus.h"
#include "platform/qt/qt_look.h"
#include "platform/qt/widgets.h"

namespace vqt {

namespace {

QString q(const std::string& text) { return QString::fromLatin1(text.c_str()); }
// Text leaves the widgets as Latin-1, so a character outside that set does not survive the way to
// the component and back.
std::string s(const QString& text) { return text.toLatin1().toStdString(); }

// Builds the set from what is held down during the event, one bit each: the left button with Shift
// gives ssLeft | ssShift. The button that caused the event is reported separately by buttonOf.
ui::TShiftState shiftOf(const MouseInput& in) {
  ui::TShiftState shift = 0;
  if (in.leftHeld) shift |= ui::ssLeft;
  if (in.rightHeld) shift |= ui::ssRight;
  if (in.shift) shift |= ui::ssShift;
  if (in.ctrl) shift |= ui::ssCtrl;
  return shift;
}

ui::TMouseButton buttonOf(const MouseInput& in) {
  return in.button == 1 ? ui::mbRight : in.button == 2 ? ui::mbMiddle : ui::mbLeft;
}

// The virtual key of a Qt key the lists react to, 0 for others.
int virtualKey(int key) {
  switch (key) {
    case Qt::Key_Up: return ui::VK_UP;
    case Qt::Key_Down: return ui::VK_DOWN;
    case Qt::Key_PageUp: return ui::VK_PRIOR;
    case Qt::Key_PageDown: return ui::VK_NEXT;
    case Qt::Key_Home: return ui::VK_HOME;
    case Qt::Key_End: return ui::VK_END;
    case Qt::Key_Left: return ui::VK_LEFT;
    case Qt::Key_Right: return ui::VK_RIGHT;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ui::VK_RETURN;
    case Qt::Key_Space: return ui::VK_SPACE;
    case Qt::Key_Menu: return ui::VK_APPS;  // Shift+F10 arrives as this key too
    default: return 0;
  }
}

// --- static controls ---

class LabelView : public ControlView {
 public:
  LabelView(ui::TLabel& label, QWidget* parent)
      : ControlView(label, new QLabel(parent)), label_(label) {
    widget()->setObjectName(q(label.Name()));
    auto* w = static_cast<QLabel*>(widget());
    // Plain text, or a caption that looks like markup would be rendered as markup. With margins
    // and indent at 0, adjustSize gives the size of the bare text.
    w->setTextFormat(Qt::PlainText);
    w->setContentsMargins(0, 0, 0, 0);
    w->setIndent(0);
    w->setMargin(0);
  }
  bool isGraphic() const override { return true; }

 protected:
  void showBounds() override {
    auto* w = static_cast<QLabel*>(widget());
    if (label_.AutoSize()) {
      w->move(label_.Left(), label_.Top());
      w->adjustSize();
    } else {
      w->setGeometry(label_.Left(), label_.Top(), label_.Width(), label_.Height());
    }
  }
  void showLook() override {
    ControlView::showLook();
    widget()->setAutoFillBackground(!label_.Transparent());
    auto* w = static_cast<QLabel*>(widget());
    w->setText(q(label_.Caption()));
    // (QLabel forgets its measured size on every setWordWrap, even to the
    // same value: an auto-size label shown again would measure anew.)
    if (w->wordWrap() != label_.WordWrap()) w->setWordWrap(label_.WordWrap());
    Qt::Alignment align = Qt::AlignTop;
    align |= label_.Alignment() == ui::taCenter ? Qt::AlignHCenter
             : label_.Alignment() == ui::taRightJustify ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    w->setAlignment(align);
    showBounds();
  }

 private:
  ui::TLabel& label_;
};

// A control drawn by its view on a plain widget: the widget's paint events
// are the view's.
class PaintedView : public ControlView {
 public:
  PaintedView(ui::TControl& control, QWidget* parent) : ControlView(control, new QWidget(parent)) {
    widget()->setObjectName(q(control.Name()));
  }
  // The filter has to pass what it sees to takeInput: paint is called only from there, and without
  // a filter the widget shows just its background.
  void watchWith(QObject* filter) override { widget()->installEventFilter(filter); }
  bool takeInput(QObject* watched, QEvent* event) override {
    // Only the widget's own paint event is taken. Returning true lets the filter stop it there, so
    // the plain widget's paintEvent does not follow.
    if (watched != widget() || event->type() != QEvent::Paint) return false;
    QPainter painter(widget());
    paint(painter);
    return true;
  }

 protected:
  virtual void paint(QPainter& painter) = 0;
};

// A bevel: a frame of dark and light lines, lowered or raised.
void paintBevel(QWidget& widget, QPainter& p, const ui::TBevel& bevel) {
  const QColor dark(128, 128, 128), light(255, 255, 255);
  const bool lowered = bevel.Style() == ui::bsLowered;
  const QColor first = lowered ? dark : light, second = lowered ? light : dark;
  // These are the last pixels, not the size: a widget 100 wide has w = 99, and a line drawn to w
  // stays inside.
  const int w = widget.width() - 1, h = widget.height() - 1;
  switch (bevel.Shape()) {
    case ui::bsBox:
      p.setPen(first);
      p.drawLine(0, 0, w, 0);
      p.drawLine(0, 0, 0, h);
      p.setPen(second);
      p.drawLine(0, h, w, h);
      p.drawLine(w, 0, w, h);
      break;
    case ui::bsFrame:
      p.setPen(first);
      // drawRect reaches one pixel further than the width it is given, so at w = 99 the first
      // frame spans 0 to 98 and the second 1 to 99. One pixel apart they look like a groove or a
      // ridge, and the second colour wins where they cross.
      p.drawRect(0, 0, w - 1, h - 1);
      p.setPen(second);
      p.drawRect(1, 1, w - 1, h - 1);
      break;
    case ui::bsTopLine:
      p.setPen(first); p.drawLine(0, 0, w, 0);
      p.setPen(second); p.drawLine(0, 1, w, 1);
      break;
    case ui::bsBottomLine:
      p.setPen(first); p.drawLine(0, h - 1, w, h - 1);
      p.setPen(second); p.drawLine(0, h, w, h);
      break;
    case ui::bsLeftLine:
      p.setPen(first); p.drawLine(0, 0, 0, h);
      p.setPen(second); p.drawLine(1, 0, 1, h);
      break;
    case ui::bsRightLine:
      p.setPen(first); p.drawLine(w - 1, 0, w - 1, h);
      p.setPen(second); p.drawLine(w, 0, w, h);
      break;
  }
}

class BevelView : public PaintedView {
 public:
  BevelView(ui::TBevel& bevel, QWidget* parent) : PaintedView(bevel, parent), bevel_(bevel) {
    // A bevel that overlaps other controls would otherwise take the clicks meant for them.
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  bool isGraphic() const override { return true; }

 protected:
  void showLook() override {
    ControlView::showLook();
    widget()->setAutoFillBackground(false);
    widget()->update();
  }
  void paint(QPainter& painter) override { paintBevel(*widget(), painter, bevel_); }

 private:
  ui::TBevel& bevel_;
};

// A panel: its colour, an outer and an inner bevel, a centred caption.
void paintPanel(QWidget& widget, QPainter& p, const ui::TPanel& panel) {
  // Shared by both frames: each ring drawn shrinks it by one pixel on every side, so the inner
  // bevel starts where the outer one ended. With BevelWidth 2 and both bevels set, a 100 by 50
  // panel has rings at 0 and 1, then at 2 and 3, and r ends as 4 to 95 by 4 to 45.
  QRect r = widget.rect();
  auto frame = [&](ui::TPanelBevel bevel) {
    if (bevel == ui::bvNone) return;
    const QColor dark(128, 128, 128), light(255, 255, 255);
    const QColor topLeft = bevel == ui::bvRaised ? light : dark;
    const QColor bottomRight = bevel == ui::bvRaised ? dark : light;
    for (int i = 0; i < panel.BevelWidth(); ++i) {
      p.setPen(topLeft);
      p.drawLine(r.left(), r.top(), r.right(), r.top());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom());
      // Drawn second, so this colour owns the two corners that both pairs of lines touch.
      p.setPen(bottomRight);
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
      r.adjust(1, 1, -1, -1);
    }
  };
  frame(panel.BevelOuter());
  frame(panel.BevelInner());
  if (!panel.Caption().empty()) {
    p.setPen(widget.palette().color(QPalette::WindowText));
    // Uses the whole widget and not r; the centre is the same, because the bevels take equally
    // from all sides.
    p.drawText(widget.rect(), Qt::AlignCenter, q(panel.Caption()));
  }
}

class PanelView : public PaintedView {
 public:
  PanelView(ui::TPanel& panel, QWidget* parent) : PaintedView(panel, parent), panel_(panel) {
    widget()->setAutoFillBackground(true);
  }

 protected:
  void showLook() override {
    ControlView::showLook();
    widget()->update();
  }
  void paint(QPainter& painter) override { paintPanel(*widget(), painter, panel_); }

 private:
  ui::TPanel& panel_;
};

class ImageView : public ControlView {
 public:
  ImageView(ui::TImage& image, QWidget* parent) : ControlView(image, new QLabel(parent)), image_(image) {
    widget()->setObjectName(q(image.Name()));
  }
  bool isGraphic() const override { return true; }

 protected:
  void showLook() override {
    ControlView::showLook();
    auto* w = static_cast<QLabel*>(widget());
    // Switched off after the base look, so that the transparent parts of the pixmap show what is
    // behind the image.
    w->setAutoFillBackground(false);
    w->setPixmap(pictureFor(image_.Picture()));
    w->setScaledContents(image_.Stretch());
    w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

 private:
  ui::TImage& image_;
};

// --- input controls ---

class EditView : public ControlView {
 public:
  EditView(ui::TEdit& edit, QWidget* parent) : ControlView(edit, new QLineEdit(parent)), edit_(edit) {
    auto* w = static_cast<QLineEdit*>(widget());
    w->setObjectName(q(edit.Name()));
    // textEdited comes from the user's typing and not from setText, so showing the component's
    // text here cannot call back into this handler.
    QObject::connect(w, &QLineEdit::textEdited, w, [this, w](const QString& text) {
      edit_.userSetText(s(text));
      // The component may keep another text than the one typed, and a character outside Latin-1 is
      // changed on the way. The field then shows what was kept.
      if (q(edit_.Text()) != w->text()) showContent({ui::Aspect::Text});
    });
  }

 protected:
  QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
  void showLook() override {
    ControlView::showLook();
    auto* w = static_cast<QLineEdit*>(widget());
    w->setReadOnly(edit_.ReadOnly());
    // A MaxLength of 0 or less means no limit of its own, whereas Qt would take 0 literally and
    // accept no text.
    w->setMaxLength(edit_.MaxLength() > 0 ? edit_.MaxLength() : 32767);
  }
  void showContent(const ui::Change& change) override {
    if (change.aspect != ui::Aspect::Text) return;
    auto* w = static_cast<QLineEdit*>(widget());
    const QString text = q(edit_.Text());
    // setText moves the cursor, so equal text is left alone and a user in the middle of a word
    // keeps the place. New text is shown from its start, which is what home is for.
    if (w->text() != text) {
      const QSignalBlocker block(w);
      w->setText(text);
      w->home(false);
    }
  }

 private:
  ui::TEdit& edit_;
};

class ButtonView : public ControlView {
 public:
  ButtonView(ui::TButton& button, QWidget* parent)
      : ControlView(button, new QPushButton(parent)), button_(button) {
    auto* w = static_cast<QPushButton*>(widget());
    w->setObjectName(q(button.Name()));
    // In a dialog an auto-default button takes Enter while it has the focus. With that off, the
    // Default property alone decides, through setDefault in showLook.
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, w, [this] { button_.userClick(); });
  }

 protected:
  QPalette::ColorRole backgroundRole() const override { return QPalette::Button; }
  void showLook() override {
    ControlView::showLook();
    widget()->setAutoFillBackground(false);
    auto* w = static_cast<QPushButton*>(widget());
    w->setText(q(button_.Caption()));
    w->setDefault(button_.Default());
  }
  void showContent(const ui::Change& change) override {
    if (change.aspect == ui::Aspect::Text) static_cast<QPushButton*>(widget())->setText(q(button_.Caption()));
  }

 private:
  ui::TButton& button_;
};

class CheckBoxView : public ControlView {
 public:
  CheckBoxView(ui::TCheckBox& box, QWidget* parent) : ControlView(box, new QCheckBox(parent)), box_(box) {
    auto* w = static_cast<QCheckBox*>(widget());
    w->setObjectName(q(box.Name()));
    // Qt has already flipped the tick when clicked arrives. The component then decides for itself,
    // and reading it back undoes the flip if Checked stayed as it was.
    QObject::connect(w, &QCheckBox::clicked, w, [this] {
      box_.userClick();
      showContent({ui::Aspect::Selection});
    });
  }

 protected:
  void showLook() override {
    ControlView::showLook();
    static_cast<QCheckBox*>(widget())->setText(q(box_.Caption()));
  }
  void showContent(const ui::Change&) override {
    auto* w = static_cast<QCheckBox*>(widget());
    const QSignalBlocker block(w);
    w->setText(q(box_.Caption()));
    w->setChecked(box_.Checked());
  }

 private:
  ui::TCheckBox& box_;
};

// A font change of a QComboBox makes its popup list, to give it the font:
// a frame, a list view and scrollers per combo while the window is built,
// though most are never opened. While a combo has no popup yet this takes
// the change from it and does the rest of what Qt does for it, a repaint
// (its geometry is the control's own); the popup, made when it is first
// needed, takes the combo's font as a popup of Qt's combo does.
class PopupLessFontChange : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FontChange) return false;
    auto* combo = static_cast<QWidget*>(watched);
    combo->update();
    combo->updateGeometry();
    return true;
  }
};

// The popup frame of a combo once Qt has made it (its one child frame).
QFrame* popupOf(const QComboBox& combo) { return combo.findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly); }

class ComboView : public ControlView {
 public:
  ComboView(ui::TComboBox& combo, QWidget* parent) : ControlView(combo, new QComboBox(parent)), combo_(combo) {
    auto* w = static_cast<QComboBox*>(widget());
    w->setObjectName(q(combo.Name()));
    // Enter in an editable combo would otherwise add the typed text as a row, and the row numbers
    // passed to userSelect would no longer match Items.
    w->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(w, &QComboBox::activated, w, [this](int index) {
      combo_.userSelect(index);
      showContent({ui::Aspect::Selection});
    });
    applyStyle();
  }

 protected:
  QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
  void applyStyle() {
    auto* w = static_cast<QComboBox*>(widget());
    const bool editable = combo_.Style() != ui::csDropDownList;
    if (w->isEditable() == editable) return;
    w->setEditable(editable);
    if (editable) {
      QObject::connect(w->lineEdit(), &QLineEdit::textEdited, w, [this](const QString& text) {
        combo_.userSetText(s(text));
      });
    }
  }
  void showLook() override {
    ControlView::showLook();
    applyStyle();
  }
  void showFont(const QFont& font) override {
    auto* w = static_cast<QComboBox*>(widget());
    if (popupOf(*w)) {
      w->setFont(font);
      return;
    }
    PopupLessFontChange filter;
    w->installEventFilter(&filter);
    w->setFont(font);
    w->removeEventFilter(&filter);
  }
  void showContent(const ui::Change& change) override {
    auto* w = static_cast<QComboBox*>(widget());
    const QSignalBlocker block(w);
    const ui::TStrings& items = combo_.Items();
    // A combo holds a handful of rows (drives, formats, groups): any change
    // of them shows them all again, which takes the installer less code
    // than a change row by row.
    if (change.aspect == ui::Aspect::Items) {
      QStringList rows;
      for (const auto& item : items.items()) rows << q(item);
      w->clear();
      w->insertItems(0, rows);
    }
    w->setCurrentIndex(combo_.ItemIndex());
    if (w->isEditable()) {
      if (w->currentText() != q(combo_.Text())) w->setEditText(q(combo_.Text()));
    }
  }

 private:
  ui::TComboBox& combo_;
};

class ListView : public ControlView {
 public:
  ListView(ui::TListBox& list, QWidget* parent)
      : ControlView(list, new RowsList(parent)), list_(list), rows_(static_cast<RowsList*>(widget())) {
    RowsList* w = rows_.list();
    w->setObjectName(q(list.Name()));
    // The list widget changes nothing by itself; after each input it shows
    // where the component's selection and top row went.
    rows_.onPress = [this](const MouseInput& in) {
      list_.userMouseDown(buttonOf(in), shiftOf(in), in.x, in.y);
      showPlace();
    };
    rows_.onMove = [this](const MouseInput& in) {
      list_.userMouseMove(shiftOf(in), in.x, in.y);
      showPlace();
    };
    rows_.onRelease = [this](const MouseInput& in) {
      list_.userMouseUp(buttonOf(in), shiftOf(in), in.x, in.y);
      showPlace();
      showMenuIfOpen();
    };
    rows_.onDoubleClick = [this](const MouseInput& in) {
      list_.userDoubleClick(shiftOf(in) | ui::ssDouble, in.x, in.y);
      showPlace();
    };
    rows_.onKey = [this](int key, const QString&) {
      const int vk = virtualKey(key);
      if (!vk) return false;
      list_.userKeyDown(vk, 0);
      showPlace();
      showMenuIfOpen();
      return true;
    };
    // A list that shows its own scroll bar is scrolled by it: the top row
    // follows (only FreeBox and the browsers have one to show).
    QObject::connect(w->verticalScrollBar(), &QScrollBar::valueChanged, w, [this](int value) {
      if (!showing_ && value != list_.TopIndex()) list_.setTopIndex(value);
    });
  }

  // Lets the list show its popup menu once the user popped it up (the full
  // views' maker does; the installer's views, whose forms have no menus,
  // carry none of this code).
  void showMenus() { showMenu_ = showOpenMenu; }

  void setRightEdgeCovered(bool covered) override {
    // While the edge is covered the list's own bar stays hidden, however many rows there are;
    // otherwise it appears when the rows need it.
    rows_.list()->setVerticalScrollBarPolicy(covered ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  }
  void watchWith(QObject* filter) override { rows_.watchWith(filter); }
  bool takeInput(QObject* watched, QEvent* event) override { return rows_.takeInput(watched, event); }

 protected:
  QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
  virtual QString rowText(int index) const { return q(list_.Items()[index]); }
  // The icon of a row, nullptr for none (a list has icons on all its rows
  // or on none).
  virtual const QIcon* rowIcon(int) const { return nullptr; }

  void showLook() override {
    ControlView::showLook();
    rows_.setRowHeight(list_.ItemHeight());
  }
  // The style's icon, decoded into `icon` the first time a row needs it:
  // once for the list, not once per row.
  const QIcon* styleIcon(QIcon& icon, QStyle::StandardPixmap which) const {
    if (icon.isNull()) icon = listIcon(*widget()->style(), which);
    return &icon;
  }
  // Each change touches the row it names: one row put in, replaced, taken
  // out or moved; only a reset builds them all.
  void showRows(const ui::Change& change) {
    ListRows& rows = rows_.rows();
    const int count = list_.Items().Count();
    switch (change.kind) {
      case ui::StringsChange::Inserted: rows.insert(change.row, rowText(change.row), rowIcon(change.row)); break;
      case ui::StringsChange::Replaced: rows.replace(change.row, rowText(change.row), rowIcon(change.row)); break;
      case ui::StringsChange::Deleted: rows.remove(change.row); break;
      case ui::StringsChange::Moved: rows.move(change.row, change.to); break;
      default: break;
    }
    // A reset, and (never expected) rows out of step, build all rows.
    if (change.kind == ui::StringsChange::Reset || rows.count() != count) {
      rows.reset(count, [this](int i) { return rowText(i); }, [this](int i) { return rowIcon(i); });
    }
  }
  void showContent(const ui::Change& change) override {
    if (change.aspect == ui::Aspect::Items) {
      showing_ = true;
      showRows(change);
    }
    if (change.aspect == ui::Aspect::Items || change.aspect == ui::Aspect::Selection ||
        change.aspect == ui::Aspect::Scroll) {
      showPlace();
    }
  }
  // After a right-button release or a key: the popup menu that popped up
  // over the list, shown over its rows (the popup point is in the rows'
  // pixels, where the mouse input comes from).
  void showMenuIfOpen() {
    if (showMenu_) showMenu_(*this);
  }
  static void showOpenMenu(ListView& view) {
    ui::TPopupMenu* menu = view.list_.PopupMenu();
    if (menu && menu->isOpen() && menu->PopupComponent() == &view.list_) {
      showPopupMenu(*menu, *view.rows_.list()->viewport());
    }
  }
  // The selected row and the top row as the component holds them (the
  // list's scroll bar tells the component nothing meanwhile).
  void showPlace() {
    showing_ = true;
    rows_.showPlace(list_.ItemIndex(), list_.TopIndex());
    showing_ = false;
  }

  ui::TListBox& list_;
  ComponentList rows_;
  bool showing_ = false;
  void (*showMenu_)(ListView& view) = nullptr;
};

class DirectoryListView : public ListView {
 public:
  DirectoryListView(ui::TDirectoryListBox& list, QWidget* parent) : ListView(list, parent), dirs_(list) {}

 protected:
  QString rowText(int index) const override {
    // Two blanks per level show the tree: an item at level 2 starts with four. Only the displayed
    // text is indented, not the component's item.
    return q(std::string(dirs_.ItemLevel(index) * 2, ' ') + list_.Items()[index]);
  }
  const QIcon* rowIcon(int index) const override {
    return dirs_.ItemIsOpen(index) ? styleIcon(open_, QStyle::SP_DirOpenIcon)
                                   : styleIcon(closed_, QStyle::SP_DirClosedIcon);
  }

 private:
  ui::TDirectoryListBox& dirs_;
  mutable QIcon open_, closed_;
};

class FileListView : public ListView {
 public:
  FileListView(ui::TFileListBox& list, QWidget* parent) : ListView(list, parent), files_(list) {}

 protected:
  void showLook() override {
    ListView::showLook();
    // Glyphs turned on or off: every row again.
    if (files_.ShowGlyphs() == glyphs_) return;
    // glyphs_ records what the rows were last built with. It starts as false, so a list with
    // glyphs builds its rows at the first look, while a change of colour or font alone builds
    // none.
    glyphs_ = files_.ShowGlyphs();
    // A change that names only its aspect counts as a reset, which showRows answers by building
    // all rows.
    showContent({ui::Aspect::Items});
  }
  const QIcon* rowIcon(int index) const override {
    if (!files_.ShowGlyphs()) return nullptr;
    return files_.GlyphAt(index) == ui::FileGlyph::Program ? styleIcon(program_, QStyle::SP_DesktopIcon)
                                                           : styleIcon(file_, QStyle::SP_FileIcon);
  }

 private:
  ui::TFileListBox& files_;
  bool glyphs_ = false;
  mutable QIcon program_, file_;
};

class ScrollBarView : public ControlView {
 public:
  ScrollBarView(ui::TScrollBar& bar, QWidget* parent) : ControlView(bar, new QScrollBar(parent)), bar_(bar) {
    auto* w = static_cast<QScrollBar*>(widget());
    w->setObjectName(q(bar.Name()));
    // actionTriggered comes before the value changes, with sliderPosition already at the target,
    // so the component hears the wish first and can settle on another place.
    QObject::connect(w, &QScrollBar::actionTriggered, w, [this, w](int action) {
      ui::TScrollCode code;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = ui::scLineDown; break;
        case QAbstractSlider::SliderSingleStepSub: code = ui::scLineUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = ui::scPageDown; break;
        case QAbstractSlider::SliderPageStepSub: code = ui::scPageUp; break;
        case QAbstractSlider::SliderToMinimum: code = ui::scTop; break;
        case QAbstractSlider::SliderToMaximum: code = ui::scBottom; break;
        case QAbstractSlider::SliderMove: code = ui::scTrack; break;
        default: return;
      }
      bar_.userScroll(code, w->sliderPosition());
      // The slider applies the action after this signal; it goes where the
      // component put its position.
      w->setSliderPosition(bar_.Position());
    });
    QObject::connect(w, &QScrollBar::sliderReleased, w, [this, w] {
      // A drag ends in two steps: first the final place, then the end of scrolling with the
      // position the component made of it. The slider no longer counts as down by now, so
      // showContent can move the thumb there.
      bar_.userScroll(ui::scPosition, w->sliderPosition());
      bar_.userScroll(ui::scEndScroll, bar_.Position());
      showContent({ui::Aspect::Scroll});
    });
  }

 protected:
  void showLook() override {
    ControlView::showLook();
    widget()->setAutoFillBackground(false);
    static_cast<QScrollBar*>(widget())->setOrientation(bar_.ScrollKind() == ui::sbVertical ? Qt::Vertical
                                                                                            : Qt::Horizontal);
  }
  void showContent(const ui::Change&) override {
    auto* w = static_cast<QScrollBar*>(widget());
    const QSignalBlocker block(w);
    // The range comes first because setValue is cut to it: with an old maximum of 10, a new
    // position of 50 would end at 10.
    w->setRange(bar_.Min(), bar_.Max());
    w->setSingleStep(bar_.SmallChange());
    w->setPageStep(bar_.LargeChange());
    // While the user holds the thumb it is left alone, or a change would pull it from under the
    // mouse. The sliderReleased handler catches up.
    if (!w->isSliderDown()) w->setValue(bar_.Position());
  }

 private:
  ui::TScrollBar& bar_;
};

class GaugeControlView : public PaintedView {
 public:
  GaugeControlView(ui::TGauge& gauge, QWidget* parent) : PaintedView(gauge, parent), gauge_(gauge) {}

 protected:
  void showLook() override {
    ControlView::showLook();
    look_.back = toQColor(gauge_.BackColor());
    look_.fore = toQColor(gauge_.ForeColor());
    look_.text = toQColor(gauge_.Font().Color);
    look_.min = gauge_.MinValue();
    look_.max = gauge_.MaxValue();
    widget()->update();
  }
  void showContent(const ui::Change&) override {
    // Has to be worked out before the next two assignments overwrite the old range.
    const bool rangeChanged = look_.min != gauge_.MinValue() || look_.max != gauge_.MaxValue();
    look_.min = gauge_.MinValue();
    look_.max = gauge_.MaxValue();
    if (gauge_.Progress() != look_.progress) {
      look_.progress = gauge_.Progress();
      // The install run copies inside one click handler; the gauge shows
      // each new value at once, without waiting for the event loop.
      widget()->repaint();
    } else if (rangeChanged) {
      // With the same progress but a new range, say 50 of 100 becoming 50 of 200, the gauge must
      // be drawn again, but this can wait for the event loop.
      widget()->update();
    }
  }
  void paint(QPainter& painter) override { paintGauge(*widget(), painter, look_); }

 private:
  ui::TGauge& gauge_;
  GaugeLook look_;
};

}  // namespace

// --- the base ---

ControlView::ControlView(ui::TControl& control, QWidget* widget) : control_(control), widget_(widget) {
  // The callback holds this, so the destructor has to take it back. That in turn needs the
  // component to be alive: a view must be destroyed before its component.
  observer_ = control_.addObserver([this](ui::TComponent&, const ui::Change& change) { refresh(change); });
}

ControlView::~ControlView() { control_.removeObserver(observer_); }

void ControlView::refreshAll() {
  // The constructor cannot do this work: while the base is being built, virtual calls do not reach
  // the derived view's versions.
  showLook();
  showBounds();
  // Items first, as a whole (Reset), so that selection and top row find their rows.
  for (ui::Aspect a : {ui::Aspect::Items, ui::Aspect::Text, ui::Aspect::Selection, ui::Aspect::Scroll,
                       ui::Aspect::Value}) {
    showContent({a});
  }
}

void ControlView::refresh(const ui::Change& change) {
  switch (change.aspect) {
    case ui::Aspect::Bounds: showBounds(); break;
    case ui::Aspect::Look: showLook(); break;
    // The remaining aspects all go to the view, which picks those it knows; EditView, for example,
    // passes over everything but Text.
    default: showContent(change);
  }
}

void ControlView::showBounds() {
  widget_->setGeometry(control_.Left(), control_.Top(), control_.Width(), control_.Height());
}

void ControlView::showLook() {
  widget_->setVisible(control_.Visible());
  widget_->setEnabled(control_.Enabled());
  widget_->setToolTip(control_.Owner().ShowHint() ? q(control_.Hint()) : QString());
  QPalette palette = widget_->palette();
  const ui::TFont font = control_.Font();
  palette.setColor(backgroundRole(), toQColor(control_.Color()));
  // A disabled control's text is Windows' grey, whatever its font colour.
  const QColor text = toQColor(font.Color);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, text);
    palette.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
  }
  widget_->setPalette(palette);
  widget_->setBackgroundRole(backgroundRole());
  widget_->setAutoFillBackground(backgroundRole() == QPalette::Window);
  showFont(qtFont(font));
}

QFont qtFont(const ui::TFont& font) {
  QString name = q(font.Name);
  // A fixed-pitch font is replaced unless its name contains "fixed" in upper or lower case:
  // Courier with fpFixed becomes Fixedsys.
  if (font.Pitch == ui::fpFixed && !name.toLower().contains(QLatin1String("fixed"))) name = "Fixedsys";
  return windowsFont(name, font.Height, font.Style & ui::fsBold, font.Style & ui::fsItalic);
}

QPixmap pictureFor(const std::string& id) {
  QPixmap pixmap(32, 32);
  // A new pixmap has undefined content, so it is cleared before the early return too. The id only
  // decides between an empty picture and the one icon; what it says makes no difference.
  pixmap.fill(Qt::transparent);
  if (id.empty()) return pixmap;
  // The program icon: a floppy disk in the 16 colours of the old desktop.
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 0, 128));
  // With its outline the rectangle ends at 2 + 27 = 29, which leaves two free pixels on each side
  // of the 32.
  p.drawRect(2, 2, 27, 27);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(8, 2, 15, 10);
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(17, 4, 3, 6);
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(6, 16, 19, 13);
  p.setPen(QColor(255, 0, 0));
  p.drawLine(8, 20, 22, 20);
  p.setPen(QColor(0, 128, 0));
  p.drawLine(8, 24, 22, 24);
  return pixmap;
}

std::unique_ptr<ControlView> makeBasicControlView(ui::TControl& control, QWidget* parent) {
  using K = ui::ComponentKind;
  // The casts are unchecked, so kind() has to match the real type. A kind without a view here
  // gives nullptr, which the caller must expect.
  switch (control.kind()) {
    case K::Label: return std::make_unique<LabelView>(static_cast<ui::TLabel&>(control), parent);
    case K::Bevel: return std::make_unique<BevelView>(static_cast<ui::TBevel&>(control), parent);
    case K::Panel: return std::make_unique<PanelView>(static_cast<ui::TPanel&>(control), parent);
    case K::Image: return std::make_unique<ImageView>(static_cast<ui::TImage&>(control), parent);
    case K::Edit: return std::make_unique<EditView>(static_cast<ui::TEdit&>(control), parent);
    case K::Button: return std::make_unique<ButtonView>(static_cast<ui::TButton&>(control), parent);
    case K::CheckBox: return std::make_unique<CheckBoxView>(static_cast<ui::TCheckBox&>(control), parent);
    // The three kinds share one view, which uses nothing beyond TComboBox.
    case K::ComboBox:
    case K::DriveComboBox:
    case K::FilterComboBox:
      return std::make_unique<ComboView>(static_cast<ui::TComboBox&>(control), parent);
    case K::DirectoryListBox:
      return std::make_unique<DirectoryListView>(static_cast<ui::TDirectoryListBox&>(control), parent);
    case K::Gauge: return std::make_unique<GaugeControlView>(static_cast<ui::TGauge&>(control), parent);
    default: return nullptr;
  }
}

std::unique_ptr<ControlView> makeControlView(ui::TControl& control, QWidget* parent) {
  using K = ui::ComponentKind;
  std::unique_ptr<ListView> list;
  switch (control.kind()) {
    case K::ListBox: list = std::make_unique<ListView>(static_cast<ui::TListBox&>(control), parent); break;
    case K::FileListBox:
      list = std::make_unique<FileListView>(static_cast<ui::TFileListBox&>(control), parent);
      break;
    case K::DirectoryListBox:
      list = std::make_unique<DirectoryListView>(static_cast<ui::TDirectoryListBox&>(control), parent);
      break;
    case K::ScrollBar: return std::make_unique<ScrollBarView>(static_cast<ui::TScrollBar&>(control), parent);
    default: return makeBasicControlView(control, parent);
  }
  // Only these views show popup menus, so that the installer's carry none
  // of their code.
  list->showMenus();
  return list;
}

}  // namespace vqt

#pragma once
// The controls that only show something: labels, bevels (frames), panels
// (raised or lowered boxes that hold other controls) and images.

#include <string>

#include "platform/ui/component.h"

namespace ui {

// A text on the form. A label takes its parent's colour and font unless
// given its own. AutoSize: the renderer fits the size to the caption.
class TLabel : public TControl {
 public:
  TLabel(TForm* owner, std::string_view name);

  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);  // cut at the first NUL
  bool Transparent() const { return transparent_; }
  void setTransparent(bool transparent);
  bool AutoSize() const { return autoSize_; }
  void setAutoSize(bool autoSize);
  bool WordWrap() const { return wordWrap_; }
  void setWordWrap(bool wordWrap);
  TAlignment Alignment() const { return alignment_; }
  void setAlignment(TAlignment alignment);

 private:
  std::string caption_;
  bool transparent_ = false;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  TAlignment alignment_ = taLeftJustify;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };

// A frame drawn around an area; holds nothing.
class TBevel : public TControl {
 public:
  TBevel(TForm* owner, std::string_view name);
  TBevelShape Shape() const { return shape_; }
  void setShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void setStyle(TBevelStyle style);

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// A box with an outer and an inner bevel, its own colour (clBtnFace unless
// set) and an optional centred caption; it is the parent of the controls
// placed in it.
class TPanel : public TControl {
 public:
  TPanel(TForm* owner, std::string_view name);
  TPanelBevel BevelInner() const { return bevelInner_; }
  void setBevelInner(TPanelBevel bevel);
  TPanelBevel BevelOuter() const { return bevelOuter_; }
  void setBevelOuter(TPanelBevel bevel);
  int BevelWidth() const { return bevelWidth_; }
  void setBevelWidth(int width);
  const std::string& Caption() const { return caption_; }
  void setCaption(const std::string& caption);

 private:
  TPanelBevel bevelInner_ = bvNone;
  TPanelBevel bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  std::string caption_;
};

// A picture, named by an id the renderer resolves ("PROGRAMICON" ...).
// Stretch: scaled to the control's size.
class TImage : public TControl {
 public:
  TImage(TForm* owner, std::string_view name);
  const std::string& Picture() const { return picture_; }
  void setPicture(const std::string& pictureId);
  bool Stretch() const { return stretch_; }
  void setStretch(bool stretch);

 private:
  std::string picture_;
  bool stretch_ = false;
};

}  // namespace ui

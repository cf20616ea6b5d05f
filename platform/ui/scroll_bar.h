#pragma once
// TScrollBar: a scroll bar control with a range Min..Max, a Position inside
// it, a line step (SmallChange) and a page step (LargeChange). Defaults as
// the platform's: Min 0, Max 100, Position 0, SmallChange 1, LargeChange 1.
// Setting Max below Position moves Position down to Max (and Min above it
// moves it up); setting Position clamps it into the range. Setting by
// program raises no event.

#include <string>

#include "platform/ui/component.h"

namespace ui {

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBar : public TControl {
 public:
  TScrollBar(TForm* owner, std::string_view name);

  TScrollBarKind ScrollKind() const { return kind_; }
  void setScrollKind(TScrollBarKind kind);
  int Min() const { return min_; }
  void setMin(int min);
  int Max() const { return max_; }
  void setMax(int max);
  int Position() const { return position_; }
  void setPosition(int position);
  int SmallChange() const { return smallChange_; }
  void setSmallChange(int step);
  int LargeChange() const { return largeChange_; }
  void setLargeChange(int step);
  // Sets range and position at once, with the rules above.
  void SetParams(int position, int min, int max);

  // Runs for every scroll action of the user. Position already holds the new
  // value when it runs (so a handler may read either ScrollPos or
  // Position); a handler that changes ScrollPos moves Position there.
  TScrollEvent OnScroll;

  // The user's scroll action: line and page steps from Position, scPosition
  // and scTrack to trackPos, scTop / scBottom to Min / Max, scEndScroll
  // staying; the result is clamped into the range, then OnScroll runs.
  void userScroll(TScrollCode code, int trackPos = 0);

 private:
  TScrollBarKind kind_ = sbVertical;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 1;
};

}  // namespace ui

/*
 * Holds a scroll position within a range. Range and position changes, by program or user, meet in
 * SetParams, which clamps the position and notifies once for a real change. userScroll turns a
 * scroll code into a position, applies it, then lets OnScroll adjust it.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>

namespace ui {

TScrollBar::TScrollBar(TForm* owner, std::string_view name)
    : TControl(owner, std::move(name), ComponentKind::ScrollBar) {}

void TScrollBar::setScrollKind(TScrollBarKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  changed(Aspect::Look);
}

void TScrollBar::SetParams(int position, int min, int max) {
  // Raised first because std::clamp requires a lower bound no greater than the upper.
  if (max < min) max = min;
  int pos = std::clamp(position, min, max);
  if (pos == position_ && min == min_ && max == max_) return;
  position_ = pos;
  min_ = min;
  max_ = max;
  changed(Aspect::Scroll);
}

// Pushes the other limit along if needed: a minimum of 50 over a maximum of 10 gives 50..50.
void TScrollBar::setMin(int min) { SetParams(position_, min, std::max(min, max_)); }
void TScrollBar::setMax(int max) { SetParams(position_, std::min(min_, max), max); }
void TScrollBar::setPosition(int position) { SetParams(position, min_, max_); }

void TScrollBar::setSmallChange(int step) {
  if (step == smallChange_) return;
  smallChange_ = step;
  changed(Aspect::Scroll);
}

void TScrollBar::setLargeChange(int step) {
  if (step == largeChange_) return;
  largeChange_ = step;
  changed(Aspect::Scroll);
}

void TScrollBar::userScroll(TScrollCode code, int trackPos) {
  if (!acceptsUser()) return;
  userAction([&] {
    int pos = position_;
    switch (code) {
      case scLineUp: pos -= smallChange_; break;
      case scLineDown: pos += smallChange_; break;
      case scPageUp: pos -= largeChange_; break;
      case scPageDown: pos += largeChange_; break;
      case scPosition:
      case scTrack: pos = trackPos; break;
      case scTop: pos = min_; break;
      case scBottom: pos = max_; break;
      // Leaves the position alone, yet OnScroll still runs.
      case scEndScroll: break;
    }
    pos = std::clamp(pos, min_, max_);
    setPosition(pos);
    int scrollPos = pos;
    if (OnScroll) OnScroll(this, code, scrollPos);
    // A position altered by the handler is clamped again in SetParams.
    if (scrollPos != pos) setPosition(scrollPos);
  });
}

}  // namespace ui

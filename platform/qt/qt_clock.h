#pragma once
// The desktop's clock for the component layer's timers: one Qt timer per
// TTimer, ticking on the real clock from the event loop, so that ticks come
// between user events and never inside a handler.

#include <QObject>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/clock.h"

class QTimer;

namespace vqt {

class QtClock : public ui::Clock {
 public:
  QtClock();
  ~QtClock() override;
  void timerChanged(ui::TTimer& timer) override;
  void timerGone(ui::TTimer& timer) override;
  // Whether a timer runs, and its interval in the toolkit (tests).
  bool running(const ui::TTimer& timer) const;

 private:
  // The index of timer's entry; timers_.size() when it has none.
  std::size_t indexOf(const ui::TTimer& timer) const;

  // The Qt timer of each TTimer that has one (a form has a few: searched).
  std::vector<std::pair<const ui::TTimer*, QTimer*>> timers_;
};

// A QtClock, for a desktop program whose forms have timers.
std::unique_ptr<ui::Clock> makeQtClock();

}  // namespace vqt

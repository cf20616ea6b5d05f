#pragma once
// The desktop's clock for the component layer's timers: one Qt timer per
// TTimer, ticking on the real clock from the event loop, so that ticks come
// between user events and never inside a handler.

#include <QObject>
#include <map>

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
  std::map<const ui::TTimer*, QTimer*> timers_;
};

}  // namespace vqt

#include "platform/qt/qt_clock.h"

#include <QTimer>

#include "platform/ui/timer.h"

namespace vqt {

QtClock::QtClock() = default;

QtClock::~QtClock() {
  for (auto& [timer, qtimer] : timers_) delete qtimer;
}

void QtClock::timerChanged(ui::TTimer& timer) {
  QTimer*& qtimer = timers_[&timer];
  if (!qtimer) {
    qtimer = new QTimer();
    qtimer->setTimerType(Qt::PreciseTimer);
    ui::TTimer* target = &timer;
    QObject::connect(qtimer, &QTimer::timeout, qtimer, [target] { target->tick(); });
  }
  if (timer.Enabled() && timer.Interval() > 0) {
    qtimer->start(static_cast<int>(timer.Interval()));
  } else {
    qtimer->stop();
  }
}

void QtClock::timerGone(ui::TTimer& timer) {
  auto it = timers_.find(&timer);
  if (it == timers_.end()) return;
  delete it->second;
  timers_.erase(it);
}

bool QtClock::running(const ui::TTimer& timer) const {
  auto it = timers_.find(&timer);
  return it != timers_.end() && it->second->isActive();
}

}  // namespace vqt

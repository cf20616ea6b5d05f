/*
 * Keeps one QTimer in step with each TTimer that reports a change: the first timerChanged creates
 * it, later ones restart or stop it, and timerGone deletes it. Entries are matched by the TTimer's
 * address, so timerGone has to be called while that timer still exists.
 */
#include "platform/qt/qt_clock.h"

#include <QTimer>

#include "platform/ui/timer.h"

namespace vqt {

QtClock::QtClock() = default;

QtClock::~QtClock() {
  for (auto& [timer, qtimer] : timers_) delete qtimer;
}

std::size_t QtClock::indexOf(const ui::TTimer& timer) const {
  std::size_t i = 0;
  while (i < timers_.size() && timers_[i].first != &timer) ++i;
  return i;
}

void QtClock::timerChanged(ui::TTimer& timer) {
  const std::size_t i = indexOf(timer);
  if (i == timers_.size()) timers_.emplace_back(&timer, nullptr);
  QTimer*& qtimer = timers_[i].second;
  if (!qtimer) {
    qtimer = new QTimer();
    qtimer->setTimerType(Qt::PreciseTimer);
    ui::TTimer* target = &timer;
    // The QTimer is also the connection's context, so deleting it ends the ticks to target.
    QObject::connect(qtimer, &QTimer::timeout, qtimer, [target] { target->tick(); });
  }
  if (timer.Enabled() && timer.Interval() > 0) {
    // Starting a running QTimer begins its interval again, so a change reported halfway through
    // delays the next tick.
    qtimer->start(static_cast<int>(timer.Interval()));
  } else {
    qtimer->stop();
  }
}

void QtClock::timerGone(ui::TTimer& timer) {
  const std::size_t i = indexOf(timer);
  if (i == timers_.size()) return;
  delete timers_[i].second;
  timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool QtClock::running(const ui::TTimer& timer) const {
  const std::size_t i = indexOf(timer);
  return i < timers_.size() && timers_[i].second->isActive();
}

std::unique_ptr<ui::Clock> makeQtClock() { return std::make_unique<QtClock>(); }

}  // namespace vqt

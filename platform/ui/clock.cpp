/*
 * Keeps the due times of running timers for tests and delivers their ticks when time is advanced
 * by hand; the clock for programs without timers refuses them. A timer has at most one entry, and
 * a stopped timer has none.
 */
#include "platform/ui/clock.h"

#include <algorithm>

#include "platform/ui/program_fault.h"
#include "platform/ui/timer.h"

namespace ui {

void NoTimerClock::timerChanged(TTimer&) { throwProgramFault("the program has no timers"); }

void NoTimerClock::timerGone(TTimer&) {}

void TestClock::timerChanged(TTimer& timer) {
  std::erase_if(entries_, [&](const Entry& e) { return e.timer == &timer; });
  // An interval of 0 must stay out: its next tick would fall due at the same moment and advance
  // would never end.
  if (timer.Enabled() && timer.Interval() > 0) entries_.push_back({&timer, now_ + timer.Interval()});
}

void TestClock::timerGone(TTimer& timer) {
  std::erase_if(entries_, [&](const Entry& e) { return e.timer == &timer; });
}

bool TestClock::running(const TTimer& timer) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.timer == &timer; });
}

std::uint64_t TestClock::nextTick(const TTimer& timer) const {
  for (const Entry& e : entries_) {
    if (e.timer == &timer) return e.due;
  }
  // 0 stands for a timer that is not running.
  return 0;
}

void TestClock::advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  for (;;) {
    // Searched afresh for every tick, since a handler may add or remove entries. With an interval
    // of 100, advance(250) from 0 ticks at 100 and 200, then leaves now_ at 250 and the next tick
    // due at 300.
    auto next = std::min_element(entries_.begin(), entries_.end(),
                                 [](const Entry& a, const Entry& b) { return a.due < b.due; });
    if (next == entries_.end() || next->due > target) break;
    TTimer* timer = next->timer;
    now_ = next->due;
    // The next tick counts from this one; a handler that changes the timer
    // reschedules it from now through timerChanged.
    next->due = now_ + timer->Interval();
    timer->tick();
  }
  now_ = target;
}

}  // namespace ui

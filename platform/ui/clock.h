#pragma once
// The clock that drives the timers. The application is given one: tests use
// TestClock and step time by hand; the desktop drives the timers from a real
// clock (one toolkit timer per TTimer).

#include <cstdint>
#include <vector>

namespace ui {

class TTimer;

class Clock {
 public:
  virtual ~Clock() = default;
  // A timer's Enabled or Interval changed (or it was created): it runs
  // when enabled with an interval above 0, its next tick
  // coming Interval ms from now; otherwise it is stopped. The clock calls
  // TTimer::tick() at every tick.
  virtual void timerChanged(TTimer& timer) = 0;
  // The timer goes away; it must not tick again.
  virtual void timerGone(TTimer& timer) = 0;
};

// The clock of a program without timers (the installer's forms have none,
// and it carries no timer code): making a timer is a fault of the program
// and throws std::logic_error.
class NoTimerClock : public Clock {
 public:
  void timerChanged(TTimer& timer) override;
  void timerGone(TTimer& timer) override;
};

// Time that moves only when a test says so.
class TestClock : public Clock {
 public:
  void timerChanged(TTimer& timer) override;
  void timerGone(TTimer& timer) override;

  // Milliseconds since the clock was made.
  std::uint64_t now() const { return now_; }
  // Moves time forward, delivering every tick that falls due on the way, in
  // time order, each with now() at its due time. A handler that changes its
  // timer's interval starts the new interval from that tick.
  void advance(std::uint64_t ms);
  // Whether a timer is running, and when its next tick is due.
  bool running(const TTimer& timer) const;
  std::uint64_t nextTick(const TTimer& timer) const;

 private:
  struct Entry {
    TTimer* timer;
    std::uint64_t due;
  };
  std::vector<Entry> entries_;
  std::uint64_t now_ = 0;
};

}  // namespace ui

#pragma once
// TTimer: a component without a window that runs OnTimer every Interval ms
// while Enabled (a tick without a handler does nothing), driven by the application's clock. Ticks come between user
// events and run through the application's dispatch like them. Setting
// Interval or Enabled to the value it has changes nothing; another value
// starts the interval anew from now.

#include <string>

#include "platform/ui/component.h"

namespace ui {

class TTimer : public TComponent {
 public:
  TTimer(TForm* owner, std::string_view name);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void setInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  TNotifyEvent OnTimer;

  // Called by the clock at a tick: runs OnTimer through the dispatch.
  void tick();

 private:
  unsigned interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace ui

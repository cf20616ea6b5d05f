/*
 * Keeps the application's clock informed about a timer: at construction, at each real change of
 * interval or enabled state, and at destruction. The clock in turn calls tick, which runs the
 * handler through the application's dispatch.
 */
#include "platform/ui/timer.h"

#include "platform/ui/application.h"

namespace ui {

TTimer::TTimer(TForm* owner, std::string_view name) : TComponent(owner, std::move(name), ComponentKind::Timer) {
  application().clock().timerChanged(*this);
}

TTimer::~TTimer() { application().clock().timerGone(*this); }

void TTimer::setInterval(unsigned ms) {
  if (ms == interval_) return;
  // Stored before the clock is told, so that it finds the new value.
  interval_ = ms;
  application().clock().timerChanged(*this);
  changed(Aspect::Look);
}

void TTimer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  application().clock().timerChanged(*this);
  changed(Aspect::Look);
}

void TTimer::tick() {
  if (!enabled_ || !OnTimer) return;
  application().dispatch([&] { OnTimer(this); });
}

}  // namespace ui

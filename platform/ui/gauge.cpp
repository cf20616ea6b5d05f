/*
 * Keeps a progress value inside its range and notifies observers of visible changes. Each setter
 * returns early when nothing would change, and otherwise calls changed once, after its fields are
 * final. Moving a limit past the progress drags the progress along.
 */
#include "platform/ui/gauge.h"

namespace ui {

TGauge::TGauge(TForm* owner, std::string_view name) : TControl(owner, std::move(name), ComponentKind::Gauge) {}

void TGauge::setProgress(int value) {
  if (value < minValue_ || value > maxValue_ || value == progress_) return;
  progress_ = value;
  changed(Aspect::Value);
}

void TGauge::setMinValue(int value) {
  // A minimum above the maximum is refused, so a range wholly above the old one needs setMaxValue
  // first.
  if (value == minValue_ || value > maxValue_) return;
  minValue_ = value;
  if (progress_ < minValue_) progress_ = minValue_;
  changed(Aspect::Value);
}

void TGauge::setMaxValue(int value) {
  if (value == maxValue_ || value < minValue_) return;
  maxValue_ = value;
  if (progress_ > maxValue_) progress_ = maxValue_;
  changed(Aspect::Value);
}

int TGauge::PercentDone() const {
  long long range = static_cast<long long>(maxValue_) - minValue_;
  if (range <= 0) return 0;
  // Truncates: progress 2 in 0..3 gives 200 / 3 = 66.
  return static_cast<int>((static_cast<long long>(progress_) - minValue_) * 100 / range);
}

void TGauge::setForeColor(TColor color) {
  if (color == foreColor_) return;
  foreColor_ = color;
  changed(Aspect::Look);
}

void TGauge::setBackColor(TColor color) {
  if (color == backColor_) return;
  backColor_ = color;
  changed(Aspect::Look);
}

void TGauge::setShowText(bool show) {
  if (show == showText_) return;
  showText_ = show;
  changed(Aspect::Look);
}

void TGauge::setGaugeKind(TGaugeKind kind) {
  if (kind == gaugeKind_) return;
  gaugeKind_ = kind;
  changed(Aspect::Look);
}

}  // namespace ui

#pragma once
// TGauge: a progress bar over MinValue..MaxValue (0..100 unless set) with
// the percentage written across it. A Progress outside the range, or equal
// to the present one, leaves the gauge unchanged. Every change notifies its
// observers synchronously with Aspect::Value, so the renderer repaints at
// once even while a long handler runs without a message loop.

#include <string>

#include "platform/ui/component.h"

namespace ui {

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class TGauge : public TControl {
 public:
  TGauge(TForm* owner, std::string_view name);

  int Progress() const { return progress_; }
  void setProgress(int value);
  int MinValue() const { return minValue_; }
  void setMinValue(int value);
  int MaxValue() const { return maxValue_; }
  void setMaxValue(int value);
  // Whole percentage of Progress within the range (0 for an empty range).
  int PercentDone() const;

  TColor ForeColor() const { return foreColor_; }  // the bar
  void setForeColor(TColor color);
  TColor BackColor() const { return backColor_; }  // the rest
  void setBackColor(TColor color);
  bool ShowText() const { return showText_; }
  void setShowText(bool show);
  TGaugeKind GaugeKind() const { return gaugeKind_; }
  void setGaugeKind(TGaugeKind kind);

 private:
  int progress_ = 0;
  int minValue_ = 0;
  int maxValue_ = 100;
  TColor foreColor_ = clBlack;
  TColor backColor_ = clWhite;
  bool showText_ = true;
  TGaugeKind gaugeKind_ = gkHorizontalBar;
};

}  // namespace ui

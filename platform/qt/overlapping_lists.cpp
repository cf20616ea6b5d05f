#include "platform/qt/overlapping_lists.h"

#include <QProxyStyle>
#include <QScrollBar>
#include <QWidget>

#include "platform/qt/control_views.h"
#include "platform/qt/widgets.h"

namespace vqt {

namespace {

// The application's style with scroll bars of a given width.
class ScrollBarWidth : public QProxyStyle {
 public:
  explicit ScrollBarWidth(int width) : width_(width) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    return metric == PM_ScrollBarExtent ? width_ : QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  int width_;
};

}  // namespace

void letOverlappingListsScroll(QWidget& form) {
  for (QObject* child : form.children()) {
    RowsList* list = RowsList::of(child);
    // The form window turns off the scroll bar of a list whose strip a sibling covers.
    if (!list || list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) continue;
    auto* style = new ScrollBarWidth(kCoveredRightEdge - list->frameWidth());
    style->setParent(list);
    list->verticalScrollBar()->setStyle(style);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rows keep their width and run on under the bar, so that the focus
    // rectangle of the current row (and FocusCaret's) ends under the
    // neighbour as before.
    list->setRowWidth(list->width() - 2 * list->frameWidth());
  }
}

}  // namespace vqt

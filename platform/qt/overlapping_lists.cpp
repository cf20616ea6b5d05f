#include "platform/qt/overlapping_lists.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include "platform/qt/control_views.h"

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
    auto* list = qobject_cast<QAbstractItemView*>(child);
    // The form window turns off the scroll bar of a list whose strip a sibling covers.
    if (!list || list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) continue;
    auto* style = new ScrollBarWidth(kCoveredRightEdge - list->frameWidth());
    style->setParent(list);
    list->verticalScrollBar()->setStyle(style);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rows keep their width and run on under the bar, so that the focus
    // rectangle of the current row (and FocusCaret's) ends under the
    // neighbour as before.
    if (auto* table = qobject_cast<QTableView*>(list)) {
      // (The default size, as a new model of rows builds its column anew.)
      QHeaderView* columns = table->horizontalHeader();
      columns->setStretchLastSection(false);
      columns->setDefaultSectionSize(list->width() - 2 * list->frameWidth());
      if (columns->count() > 0) columns->resizeSection(0, columns->defaultSectionSize());
    }
  }
}

}  // namespace vqt

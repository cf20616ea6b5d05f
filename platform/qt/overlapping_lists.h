#pragma once
// Lists laid side by side so that each one's right-hand 17 pixels, where its
// scroll bar would be, lie under the next (the builder's four columns, with
// MyScroll over the last) scroll by moving their pixels, as lists that stand
// apart do. The form window shows such a list without a scroll bar, so its
// rows run on under the covering sibling; Qt cannot move the pixels of a
// part that a sibling covers and repaints that strip instead, and as the
// strip runs the list's whole height, every row shown is painted again on
// every scroll step.
//
// letOverlappingListsScroll gives each such list of a form's window its own
// scroll bar back, as wide as the covered strip inside its frame, shown when
// its rows do not all fit: under the sibling, so nothing of it is seen, and
// the rows' area ends where the sibling begins. The rows keep their width
// and run on under the bar, so what the window shows is the same. The
// builder calls it; the installer's lists stand apart and do without.

class QWidget;

namespace vqt {

// Changes the covered lists among the form widget's children, once.
void letOverlappingListsScroll(QWidget& form);

}  // namespace vqt

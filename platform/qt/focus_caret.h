#pragma once
// The focus rectangle of the lists. Qt marks only a list's current row, so a
// list without a selected row, or without rows, would take the focus unseen.
// Installed on the application, this draws a plain frame round the caret row
// (the selected row, else the first) of the list that has the focus, as
// Windows does. The builder installs it for its passive lists; the
// installer's one list always has a selected row and does without.

#include <QObject>
#include <QPointer>

class QFrame;
class QAbstractScrollArea;

namespace vqt {

class FocusCaret : public QObject {
 public:
  // Watches every widget of the application from now on.
  FocusCaret();
  ~FocusCaret() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place(QAbstractScrollArea& list);
  QPointer<QFrame> frame_;
};

}  // namespace vqt

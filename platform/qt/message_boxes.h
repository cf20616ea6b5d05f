#pragma once
// Modal message boxes of the desktop: a text, a caption, an icon and a row
// of buttons, shown over the program's window and closed by one of the
// buttons. Both the system's MessageBox and the class library's MessageDlg
// are drawn with this one box; they differ only in their captions, icons
// and button texts, which the callers supply.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace vqt {

enum class BoxIcon { None, Stop, Question, Exclamation, Information };

struct BoxButton {
  QString caption;      // "&OK", "Cancel", "Abort" ...
  int result;           // returned when pressed
  bool isDefault = false;
  bool isEscape = false;  // also the result of closing the box
};

// An extra button that does not close the box: it runs an action (the disk
// image chooser of a floppy drive) and the box stays open.
struct BoxAction {
  QString caption;
  std::function<void(QWidget* box)> run;
};

// Shows the box modally over parent and returns the result of the button
// pressed. Closing the box returns the escape button's result, or
// closeResult when no button is the escape button.
int showMessageBox(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   const std::vector<BoxButton>& buttons, int closeResult,
                   const std::vector<BoxAction>& actions = {});

// The exclamation sound the builder plays before its warnings.
void exclamationSound();

}  // namespace vqt

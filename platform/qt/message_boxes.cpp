#include "platform/qt/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/qt_look.h"

namespace vqt {

namespace {

QMessageBox::Icon toQtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Stop: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int showMessageBox(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   const std::vector<BoxButton>& buttons, int closeResult,
                   const std::vector<BoxAction>& actions) {
  QMessageBox box(parent);
  box.setObjectName("MessageBox");
  box.setWindowTitle(caption);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  box.setIcon(toQtIcon(icon));
  box.setFont(windowsFont("System", 13));
  box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  // A title and a close button, nothing to maximise or minimise.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowCloseButtonHint);
  std::vector<std::pair<QAbstractButton*, int>> results;
  QPushButton* escape = nullptr;
  for (const auto& b : buttons) {
    QPushButton* button = box.addButton(b.caption, QMessageBox::AcceptRole);
    button->setObjectName(QString(b.caption).remove('&'));
    results.emplace_back(button, b.result);
    if (b.isDefault) box.setDefaultButton(button);
    if (b.isEscape) escape = button;
  }
  std::vector<std::pair<QAbstractButton*, const BoxAction*>> actionButtons;
  for (const auto& a : actions) {
    QPushButton* button = box.addButton(a.caption, QMessageBox::HelpRole);
    button->setObjectName(QString(a.caption).remove('&').remove('.').remove(' '));
    actionButtons.emplace_back(button, &a);
  }
  // Closing the box from its frame or with Escape answers as its escape
  // button does; a box without one (the disk prompt's OK and Abort) gets a
  // hidden one, since a box that cannot be closed traps the user.
  if (!escape) {
    escape = box.addButton(QString(), QMessageBox::RejectRole);
    escape->hide();
  }
  box.setEscapeButton(escape);
  // Every button of a message box ends its modal run; an action button runs
  // its action and the box is shown again.
  for (;;) {
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const BoxAction* action = nullptr;
    for (const auto& [button, a] : actionButtons) {
      if (button == clicked) action = a;
    }
    if (!action) {
      for (const auto& [button, result] : results) {
        if (button == clicked) return result;
      }
      break;
    }
    action->run(&box);
  }
  return closeResult;
}

void exclamationSound() { QApplication::beep(); }

}  // namespace vqt

#pragma once
// The console window of the desktop: an 80-column text screen on which the
// command interpreter writes and from which it reads keys. Batch files that
// the builder starts run here (maximised, as Run asks), so their ECHO lines
// show and PAUSE and CHOICE wait for the user's key.
//
// The interpreter runs on the window's thread, not on a worker: the DOS
// machine is not shared between threads, and the builder's window keeps
// using it while a batch runs. While the interpreter waits for a key the
// window runs a nested event loop, so both windows stay alive. Once the
// window is closed every wait returns batch::kKeyClosed, which ends the
// batch.
//
// Below the screen a status line says which image is in drive A:. When the
// batch has ended the window says so on its screen and closes at the next
// key (see batchEnded).

#include <QWidget>
#include <deque>
#include <optional>
#include <string>

#include "platform/batch/console.h"

class QPlainTextEdit;
class QEventLoop;
class QLabel;

namespace vqt {

class ConsoleWindow : public QWidget, public batch::Console {
  Q_OBJECT
 public:
  explicit ConsoleWindow(const QString& title, QWidget* parent = nullptr);
  ~ConsoleWindow() override;

  // Writes text at the cursor; "\r\n" and "\n" start a new line, "\r" alone
  // is ignored, "\b" removes the last character of the line.
  void write(const std::string& text) override;
  // Waits for one key and returns its character (13 for Enter, 3 for
  // Ctrl-C, kKeyClosed once the window is closed). Keys typed before the
  // wait are kept.
  int readKey() override;
  // Like readKey, but gives up after the timeout and then returns nothing.
  std::optional<int> readKey(std::chrono::milliseconds timeout) override;
  void beep() override;
  void clear() override;
  // The status line below the screen.
  void setStatus(const QString& text);
  QString statusText() const;
  // Shows `text` on the screen and, from then on, closes the window at the
  // next key.
  void batchEnded(const std::string& text);
  // True once the user closed the window.
  bool closed() const { return closed_; }
  // The whole text shown, for tests and the window's hooks.
  std::string screenText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keyTyped(char key);
  std::optional<int> waitForKey(int timeoutMs);

  QPlainTextEdit* screen_;
  QLabel* status_;
  bool closeOnKey_ = false;
  std::string text_;
  std::deque<char> typed_;
  QEventLoop* waiting_ = nullptr;
  bool closed_ = false;
};

}  // namespace vqt

#pragma once
// The console window of the desktop: an 80-column text screen on which the
// command interpreter writes and from which it reads keys. Batch files that
// the builder starts run here (maximised, as Run asks), so their ECHO lines
// show and PAUSE and CHOICE wait for the user's key.
//
// The interpreter runs on the window's thread. While it waits for a key the
// window runs a nested event loop, so the desktop stays alive; closing the
// window while a key is awaited answers the wait with Ctrl-C (end of batch).

#include <QWidget>
#include <deque>
#include <optional>
#include <string>

class QPlainTextEdit;
class QEventLoop;

namespace vqt {

class ConsoleWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ConsoleWindow(const QString& title, QWidget* parent = nullptr);
  ~ConsoleWindow() override;

  // Writes text at the cursor; "\r\n" and "\n" start a new line, "\r" alone
  // is ignored, "\b" removes the last character of the line.
  void write(const std::string& text);
  // Waits for one key and returns its character (13 for Enter, 3 for
  // Ctrl-C or a closed window). Keys typed before the wait are kept.
  char readKey();
  // Like readKey, but gives up after timeoutMs (negative: no limit) and then
  // returns nothing.
  std::optional<char> readKey(int timeoutMs);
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

  QPlainTextEdit* screen_;
  std::string text_;
  std::deque<char> typed_;
  QEventLoop* waiting_ = nullptr;
  bool closed_ = false;
};

}  // namespace vqt

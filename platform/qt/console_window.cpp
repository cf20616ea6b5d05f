/*
 * Keeps the screen's text in a buffer and typed characters in a queue, and lets a caller on the
 * window's own thread wait for the next key. Output goes through write into the buffer and on to
 * the text widget. A key passes from the event filter through keyPressEvent and keyTyped into the
 * queue, where waitForKey takes it out. Closing the window sets a flag that ends a running wait
 * and each later one.
 */
#include "platform/qt/console_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/qt_look.h"

namespace vqt {

ConsoleWindow::ConsoleWindow(const QString& title, QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(title);
  setObjectName("Console");
  // The object must outlive its closing, because a wait still on the stack reads closed_
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose, false);
  screen_ = new QPlainTextEdit(this);
  screen_->setReadOnly(true);
  screen_->setFont(windowsFont("Fixedsys", 16));
  screen_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  screen_->setStyleSheet("QPlainTextEdit { background: black; color: #c0c0c0; }");
  screen_->installEventFilter(this);
  status_ = new QLabel(this);
  status_->setObjectName("ConsoleStatus");
  status_->setContentsMargins(4, 2, 4, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(screen_);
  layout->addWidget(status_);
  resize(660, 420);
  setFocusProxy(screen_);
}

ConsoleWindow::~ConsoleWindow() {
  if (waiting_) waiting_->quit();
}

void ConsoleWindow::write(const std::string& text) {
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\b') {
      if (!text_.empty() && text_.back() != '\n') text_.pop_back();
      continue;
    }
    text_ += c;
  }
  screen_->setPlainText(QString::fromLatin1(text_.c_str()));
  screen_->moveCursor(QTextCursor::End);
  screen_->verticalScrollBar()->setValue(screen_->verticalScrollBar()->maximum());
  // Painted at once, since the interpreter holds this thread and may write a lot before the event
  // loop runs again.
  screen_->repaint();
}

std::string ConsoleWindow::screenText() const { return text_; }

void ConsoleWindow::setStatus(const QString& text) { status_->setText(text); }

QString ConsoleWindow::statusText() const { return status_->text(); }

void ConsoleWindow::batchEnded(const std::string& text) {
  write(text);
  typed_.clear();
  closeOnKey_ = true;
}

// The dereference holds because a wait without a timer cannot time out: it ends with a key or with
// closed_ set, and both give a value.
int ConsoleWindow::readKey() { return *waitForKey(-1); }

std::optional<int> ConsoleWindow::readKey(std::chrono::milliseconds timeout) {
  // A negative timeout becomes 0, because waitForKey takes a negative number as no limit.
  return waitForKey(static_cast<int>(std::max<std::int64_t>(0, timeout.count())));
}

void ConsoleWindow::beep() { QApplication::beep(); }

void ConsoleWindow::clear() {
  text_.clear();
  screen_->clear();
}

std::optional<int> ConsoleWindow::waitForKey(int timeoutMs) {
  bool timedOut = false;
  if (typed_.empty() && !closed_) {
    QEventLoop loop;
    waiting_ = &loop;
    QTimer timer;
    if (timeoutMs >= 0) {
      timer.setSingleShot(true);
      connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
      });
      timer.start(timeoutMs);
    }
    loop.exec();
    waiting_ = nullptr;
    // A wait that ended without a key, a timeout or a close was ended by the
    // application quitting: the console is gone for the batch.
    if (typed_.empty() && !timedOut) closed_ = true;
  }
  // Closing wins over typing: keys still queued are no longer handed out.
  if (closed_) return batch::kKeyClosed;
  if (typed_.empty()) return std::nullopt;
  // Goes through unsigned char so that character 228 is returned as 228 and not as -28.
  const int key = static_cast<unsigned char>(typed_.front());
  typed_.pop_front();
  return key;
}

void ConsoleWindow::keyTyped(char key) {
  if (closeOnKey_) {
    close();
    return;
  }
  typed_.push_back(key);
  if (waiting_) waiting_->quit();
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == screen_ && event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    // The key stops here, or the text widget would also use it, for scrolling or copying.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    keyTyped(13);
  } else if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_C) {
    keyTyped(3);
  } else if (event->key() == Qt::Key_Escape) {
    keyTyped(27);
  } else {
    const QString text = event->text();
    // Keys without text, such as the arrows or Shift alone, are dropped, so they neither end a
    // wait nor close a console whose batch has ended.
    if (!text.isEmpty() && text[0].unicode() < 256) keyTyped(static_cast<char>(text[0].unicode()));
  }
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  if (waiting_) waiting_->quit();
  event->accept();
}

}  // namespace vqt

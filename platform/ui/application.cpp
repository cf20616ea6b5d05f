#include "platform/ui/application.h"

namespace ui {

TApplication::TApplication(dos::Machine& machine, IDialogs& dialogs, Clock& clock)
    : machine_(machine), dialogs_(dialogs), clock_(clock) {}

TApplication::~TApplication() {
  // Later forms may refer to earlier ones; they go first.
  while (!forms_.empty()) forms_.pop_back();
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  if (onTerminate) onTerminate();
}

bool TApplication::dispatch(Action handler) {
  try {
    handler();
    return true;
  } catch (const std::exception&) {
    ShowException(std::current_exception());
    return false;
  }
}

std::string TApplication::exceptionText(std::exception_ptr error) {
  // The "." goes after the whole message, NUL characters included.
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const dos::Exception& e) {
    text = e.Message();
  } catch (const std::exception& e) {
    text = e.what();
  }
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

void TApplication::ShowException(std::exception_ptr error) {
  // The box shows its text up to the first NUL.
  dialogs_.MessageBox(exceptionText(error).c_str(), title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return dialogs_.MessageBox(text, caption, flags);
}

TModalResult TApplication::MessageDlg(const std::string& text, TMsgDlgType type,
                                      TMsgDlgButtons buttons) {
  return dialogs_.MessageDlg(text, type, buttons, title_);
}

void TApplication::MessageBeep(unsigned type) { dialogs_.MessageBeep(type); }

}  // namespace ui

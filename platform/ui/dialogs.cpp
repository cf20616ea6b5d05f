/*
 * Maps message dialog types and buttons to captions, modal results, icon flags and a default
 * button. The functions keep no state, so the same input gives the same answer to whoever calls. A
 * custom type breaks out of its switch to the return below it.
 */
#include "platform/ui/dialogs.h"

namespace ui {

std::string msgDlgCaption(TMsgDlgType type, const std::string& applicationTitle) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirmation";
    case mtCustom: break;
  }
  return applicationTitle;
}

std::string msgDlgButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return "&Yes";
    case mbNo: return "&No";
    case mbOK: return "&OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "Abort";
    case mbRetry: return "&Retry";
    case mbIgnore: return "&Ignore";
    case mbAll: return "&All";
    case mbHelp: return "&Help";
  }
  return {};
}

TModalResult msgDlgButtonResult(TMsgDlgBtn button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    // Help answers no question: mrNone is 0, the value a form's ModalResult has while it is still
    // being shown.
    case mbHelp: return mrNone;
  }
  return mrNone;
}

TMsgDlgBtn msgDlgDefaultButton(TMsgDlgButtons buttons) {
  if (buttons.contains(mbOK)) return mbOK;
  if (buttons.contains(mbYes)) return mbYes;
  // Goes in enum order, so Cancel wins over Retry when only those two are present. An empty set
  // falls through to mbOK.
  for (int b = mbYes; b <= mbHelp; ++b) {
    if (buttons.contains(static_cast<TMsgDlgBtn>(b))) return static_cast<TMsgDlgBtn>(b);
  }
  return mbOK;
}

unsigned msgDlgIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return MB_ICONEXCLAMATION;
    case mtError: return MB_ICONSTOP;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    case mtCustom: break;
  }
  return 0;
}

}  // namespace ui

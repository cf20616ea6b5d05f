#pragma once
// A form's own event handler as a notify event: the form and a plain
// function that calls the handler on it. Every such binding of the
// installer's forms is of this one small type, so the event holder needs
// a single kind of target for all of them.

#include "platform/ui/form.h"

namespace install {

struct FormSlot {
  ui::TForm* form;
  void (*call)(ui::TForm& form, ui::TComponent* sender);
  void operator()(ui::TComponent* sender) const { call(*form, sender); }
};

}  // namespace install

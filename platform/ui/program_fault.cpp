/*
 * Throws std::logic_error with both texts joined and no separator added between them.
 */
#include "platform/ui/program_fault.h"

#include <stdexcept>
#include <string>

namespace ui {

void throwProgramFault(std::string_view what, std::string_view name) {
  std::string text(what);
  text += name;
  throw std::logic_error(text);
}

}  // namespace ui

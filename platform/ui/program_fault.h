#pragma once
// A fault of the program itself, not of its input or machine: a layout that
// names no component, a control the program's views cannot show, a timer in
// a program without timers. Thrown as std::logic_error, its text what
// followed by name; one out-of-line thrower for all of them.

#include <string_view>

namespace ui {

[[noreturn]] void throwProgramFault(std::string_view what, std::string_view name = {});

}  // namespace ui

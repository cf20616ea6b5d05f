#pragma once
// A reason the builder gives for not doing what was asked, as its message
// box shows it: the window shows it in a box, the command line prints it.

#include <string>

namespace diskpack {

struct Refusal {
  std::string text;
  std::string caption;
};

}  // namespace diskpack

#pragma once
// The command language of Program Manager's execute transactions:
// "[Name(arg, arg, ...)]", several commands may follow one another, the text
// ends at its first NUL. An argument is the text between commas with blanks
// around it trimmed, or a double-quoted text (which may hold commas,
// brackets and parentheses). Command names are compared without regard to
// case by the caller.

#include <optional>
#include <string>
#include <vector>

namespace progman {

struct ProgmanCommand {
  std::string name;
  std::vector<std::string> args;
};

// The commands of a text; nothing when the text is not well formed (a
// missing bracket or parenthesis, text outside the brackets, an unclosed
// quote). "[Name]" without parentheses is a command without arguments.
std::optional<std::vector<ProgmanCommand>> parseProgmanCommands(const std::string& text);

}  // namespace progman

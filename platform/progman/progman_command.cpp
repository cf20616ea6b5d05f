/*
 * Parses a command text in one pass from left to right, with a single index that every step
 * advances. Each round of the outer loop takes one bracketed command: its name, an optional
 * argument list and the closing bracket. The first malformed spot discards the commands already
 * read, so a caller never acts on part of a bad text.
 */
#include "platform/progman/progman_command.h"

namespace progman {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

std::optional<std::vector<ProgmanCommand>> parseProgmanCommands(const std::string& input) {
  const std::string text = input.substr(0, input.find('\0'));
  std::vector<ProgmanCommand> commands;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (isBlank(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  while (true) {
    skipBlanks();
    // An empty or blank text ends here with an empty list, which counts as well formed.
    if (i == text.size()) break;
    if (text[i] != '[') return std::nullopt;
    ++i;
    ProgmanCommand command;
    while (i < text.size() && text[i] != '(' && text[i] != ']' && text[i] != '[') command.name += text[i++];
    command.name = trim(command.name);
    if (command.name.empty() || i == text.size() || text[i] == '[') return std::nullopt;
    if (text[i] == '(') {
      ++i;
      std::string arg;
      bool quoted = false, closed = false;
      while (i < text.size()) {
        char c = text[i++];
        // Quotes switch a state and are dropped themselves, so AB"C,D"E is the single argument
        // ABC,DE.
        if (c == '"') {
          quoted = !quoted;
        } else if (quoted) {
          arg += c;
        } else if (c == ',') {
          command.args.push_back(trim(arg));
          arg.clear();
        } else if (c == ')') {
          command.args.push_back(trim(arg));
          closed = true;
          break;
        } else if (c == '(' || c == '[' || c == ']') {
          return std::nullopt;
        } else {
          arg += c;
        }
      }
      // An open quote ends up here too, because it takes the closing parenthesis as text.
      if (!closed) return std::nullopt;
      // "Name()" has no arguments rather than one empty one.
      if (command.args.size() == 1 && command.args[0].empty()) command.args.clear();
      skipBlanks();
    }
    if (i == text.size() || text[i] != ']') return std::nullopt;
    ++i;
    commands.push_back(std::move(command));
  }
  return commands;
}

}  // namespace progman

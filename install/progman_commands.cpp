/*
 * Builds the bracketed command texts for Program Manager and decides whether a group name and
 * destination fit into them. The limits come from the builders themselves: commandProblem runs
 * them on the given text to test the size and on empty text to work out the limit it reports. The
 * builders check nothing, so commandProblem has to pass first.
 */
#include "install/progman_commands.h"

#include <algorithm>

namespace install {

namespace {

bool hasStructure(const std::string& text) {
  // The unsigned type matters: as a signed char, a byte above 127 would be negative, count as
  // below 0x20 and get accented letters refused.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '(' || c == ')' || c == ',' || c == '"')
      return true;
  }
  return false;
}

}  // namespace

std::string createGroupCommand(const std::string& group) {
  // The NUL is appended as a counted string because a "\0" literal would add nothing.
  return "[CreateGroup(" + group + ")]" + std::string(1, '\0');
}

std::string showGroupCommand(const std::string& group) {
  return "[ShowGroup(" + group + ", 1)]" + std::string(1, '\0');
}

std::string addItemCommand(const std::string& destination, const std::string& fileName) {
  return "[AddItem(" + destination + "\\" + fileName + ")]" + std::string(1, '\0');
}

std::optional<std::string> commandProblem(const std::string& group, const std::string& destination) {
  const std::string allowed = "It may not hold [ ] ( ) , or \" and must be at most ";
  if (hasStructure(group) ||
      std::max(createGroupCommand(group).size(), showGroupCommand(group).size()) > kCommandBuffer) {
    // ShowGroup has the longer frame, 17 characters with its NUL against 16, so it sets the limit:
    // 100 - 17 = 83.
    std::size_t most = kCommandBuffer - showGroupCommand("").size();
    return "The group name \"" + group + "\" cannot be given to Program Manager. " + allowed +
           std::to_string(most) + " characters long.";
  }
  if (hasStructure(destination) ||
      addItemCommand(destination, std::string(kMaxFileName, 'X')).size() > kCommandBuffer) {
    // The frame with a 12-character file name takes 25, which leaves 75 for the destination.
    std::size_t most = kCommandBuffer - addItemCommand("", std::string(kMaxFileName, 'X')).size();
    return "The destination \"" + destination + "\" cannot be given to Program Manager. " + allowed +
           std::to_string(most) + " characters long.";
  }
  return std::nullopt;
}

}  // namespace install

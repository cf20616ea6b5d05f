#pragma once
// The execute commands the installer sends to Program Manager, with the NUL
// that ends each for the transfer, and the check that keeps a typed group
// name or a destination text from changing what a command does.

#include <optional>
#include <string>

namespace install {

// The command buffer holds at most this many characters, the NUL included.
constexpr std::size_t kCommandBuffer = 100;
// The longest file name a directory returns (8.3).
constexpr std::size_t kMaxFileName = 12;

// "[CreateGroup(" G ")]" NUL
std::string createGroupCommand(const std::string& group);
// "[ShowGroup(" G ", 1)]" NUL: show the group window in its normal size and
// place, and activate it.
std::string showGroupCommand(const std::string& group);
// "[AddItem(" D "\" N ")]" NUL: D as it stands, followed by exactly one "\".
std::string addItemCommand(const std::string& destination, const std::string& fileName);

// Why the group name and destination text cannot be put into the commands,
// or nothing when they can: a character that Program Manager reads as
// structure ("[", "]", "(", ")", ",", a double quote) or a control
// character, or a command that would not fit the buffer (for the items with
// the longest file name). The text is the message shown to the user.
std::optional<std::string> commandProblem(const std::string& group, const std::string& destination);

}  // namespace install

#include "install/destination_check.h"

namespace install {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::string> destinationProblem(const std::string& destination, char sourceDrive,
                                              char currentDrive) {
  const char drive = destination.size() >= 2 && destination[1] == ':' ? destination[0] : currentDrive;
  if (upper(drive) != upper(sourceDrive)) return std::nullopt;
  return "The destination \"" + destination + "\" is on the source drive " + std::string(1, upper(sourceDrive)) +
         ":, which holds the disks of the set. Choose a directory on another drive.";
}

std::optional<std::string> destinationLengthProblem(const std::string& destination) {
  if (destination.size() <= kMaxDestination) return std::nullopt;
  return "The destination \"" + destination + "\" is too long for the files to be copied into. It must be at most " +
         std::to_string(kMaxDestination) + " characters long.";
}

}  // namespace install

#include "install/destination_check.h"

#include <sys/stat.h>

#include "platform/dos/fat12/floppy_drive.h"

namespace install {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// What a path of a drive stands on on the host: the folder of a floppy
// drive's images (whichever of them is in the drive), else the host folder
// or image of the path's deepest level that has one.
std::string standsOn(dos::Drive& drive, dos::DrivePath path) {
  if (dos::FloppyDrive* floppy = drive.asFloppy()) return floppy->folder().native();
  while (true) {
    std::string host = drive.hostPathOf(path).native();
    if (!host.empty() || path.empty()) return host;
    path.pop_back();
  }
}

// True when the host path `inner` is `outer` or lies inside it, compared as
// the host's files (links and other spellings of one folder included).
bool within(std::string inner, const std::string& outer) {
  struct stat of, at;
  if (outer.empty() || ::stat(outer.c_str(), &of) != 0) return false;
  while (!inner.empty()) {
    if (::stat(inner.c_str(), &at) == 0 && at.st_dev == of.st_dev && at.st_ino == of.st_ino) return true;
    const std::size_t slash = inner.find_last_of('/');
    if (slash == std::string::npos || inner.size() == 1) break;
    inner.resize(slash == 0 ? 1 : slash);
  }
  return false;
}

}  // namespace

std::optional<std::string> sourceStorageProblem(dos::Machine& machine, const std::string& destination,
                                                char sourceDrive) {
  if (destination.size() < 3 || destination[1] != ':' || !machine.hasDrive(destination[0]) ||
      !machine.hasDrive(sourceDrive))
    return std::nullopt;
  dos::DrivePath levels;
  for (std::size_t at = 3; at < destination.size();) {
    std::size_t end = destination.find('\\', at);
    if (end == std::string::npos) end = destination.size();
    if (end > at) levels.push_back(destination.substr(at, end - at));
    at = end + 1;
  }
  if (!within(standsOn(machine.drive(destination[0]), levels), standsOn(machine.drive(sourceDrive), {})))
    return std::nullopt;
  std::string text = "The destination \"";
  text += destination;
  text += "\" is on the disks of the set: drive ";
  text += upper(destination[0]);
  text += ": stands on what the source drive ";
  text += upper(sourceDrive);
  text += ": stands on. Choose a directory on another drive.";
  return text;
}

std::optional<std::string> destinationProblem(const std::string& destination, char sourceDrive,
                                              char currentDrive) {
  // "a:vela" gives 'a'; "VELA", "\VELA" and an empty destination name no drive and take
  // currentDrive.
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

#pragma once
// Where an install may go. The installer and the settings adjuster refuse
// the same destinations through this one check, so that a settings block the
// adjuster accepts never makes the installer write onto the set's own disks.

#include <optional>
#include <string>

#include "install/file_copy.h"
#include "install/progman_commands.h"

namespace install {

// Why files cannot be installed into `destination` from `sourceDrive`, or
// nothing when they can. A destination on the source drive is refused: the
// run would write onto disk 1 of the set it is reading. `destination` is a
// full path ("C:\VELA") or a path without a drive ("VELA", "\VELA"), which
// lies on `currentDrive`, the drive it is expanded on. Letters in any case.
std::optional<std::string> destinationProblem(const std::string& destination, char sourceDrive,
                                              char currentDrive);

// The longest destination the installer copies into: each copy's path is
// the destination, "\\" and a file name of up to 12 characters (8.3), and
// such a path is cut to 79 characters. The machine makes deeper directories
// than DOS did, so a longer destination would have files written under cut
// names, or into the directory above.
constexpr std::size_t kMaxDestination = kMaxCopyPath - 1 - kMaxFileName;

// Why files cannot be copied into `destination` (the full path they go
// to), or nothing when they can: it is longer than kMaxDestination.
std::optional<std::string> destinationLengthProblem(const std::string& destination);

}  // namespace install

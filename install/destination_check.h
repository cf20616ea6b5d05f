#pragma once
// Where an install may go. The installer and the settings adjuster refuse
// the same destinations through this one check, so that a settings block the
// adjuster accepts never makes the installer write onto the set's own disks.

#include <optional>
#include <string>

namespace install {

// Why files cannot be installed into `destination` from `sourceDrive`, or
// nothing when they can. A destination on the source drive is refused: the
// run would write onto disk 1 of the set it is reading. `destination` is a
// full path ("C:\VELA") or a path without a drive ("VELA", "\VELA"), which
// lies on `currentDrive`, the drive it is expanded on. Letters in any case.
std::optional<std::string> destinationProblem(const std::string& destination, char sourceDrive,
                                              char currentDrive);

}  // namespace install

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

// The same on the machine itself, for a destination on another letter than
// the source's: refused when what it stands on on the host (the folder of a
// floppy drive's images, else the host folder of the destination or of the
// deepest of its levels that exists, or the image of an image drive) is
// what the source drive stands on or lies inside it, as when drive B: is a
// floppy drive over A:'s folder of images, or holds the image in A:. `destination` is a full
// path as the machine expands it. A drive that is not mounted is not
// refused here (the run reports it).
std::optional<std::string> sourceStorageProblem(dos::Machine& machine, const std::string& destination,
                                                char sourceDrive);

// The longest destination the installer copies into: each copy's path is
// the destination, "\" and a file name of up to 12 characters (8.3), and
// such a path is cut to 79 characters. The machine makes deeper directories
// than DOS did, so a longer destination would have files written under cut
// names, or into the directory above.
constexpr std::size_t kMaxDestination = kMaxCopyPath - 1 - kMaxFileName;

// Why files cannot be copied into `destination` (the full path they go
// to), or nothing when they can: it is longer than kMaxDestination.
std::optional<std::string> destinationLengthProblem(const std::string& destination);

}  // namespace install

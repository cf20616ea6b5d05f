#pragma once
// Putting a finished file in the place of another, so that a program killed
// at any moment leaves under the name the old file or the new one, whole.
// DOS has no such call; it stays out of the drive's virtual interface, and
// so out of every program that does not use it.

#include <string>

#include "platform/dos/machine.h"

namespace dos {

// The file `from` takes the name `to` (a name in the same directory),
// replacing a file of that name. On a host folder this is one rename of
// the host's; on a disk image `to` is written anew from `from` (the image
// keeps an old file of the name whole until the new one is closed) and
// `from` is then deleted. The machine's errors for a missing `from`;
// kAccessDenied when `to` is read-only, a directory or a device, or lies in
// another directory; 17 (not the same device) for another drive.
void replaceFile(Machine& machine, const std::string& from, const std::string& to);

}  // namespace dos

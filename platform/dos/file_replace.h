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

// The name in the directory of `path` under which this process writes the
// file that is to replace `path`: "~", the process id in seven hexadecimal
// digits, ".$$$". Two programs replacing files in one folder at once never
// write into each other's, and a leftover names the process that left it.
std::string replacementName(const std::string& path);

// Writes `bytes` as the file `name` by way of its replacement name, so that
// a program killed at any moment leaves under `name` the old file or the new
// one, whole. A read-only `name` is refused with kAccessDenied; a write
// that fails, or a refusal, removes the replacement and keeps the old file.
// Removes from the directory `dir` the replacements (replacementName) that
// processes no longer running left there: programs killed before the new
// file took its place. Those of running processes are kept, and so is what
// cannot be removed.
void removeLeftReplacements(Machine& machine, const std::string& dir);

void writeWholeFileReplacing(Machine& machine, const std::string& name, const std::string& bytes);

}  // namespace dos

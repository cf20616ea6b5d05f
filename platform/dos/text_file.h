#pragma once
// Whole-file helpers over the DOS machine, for code that reads or writes a
// small file in one piece (profiles, project lists, batch files).

#include <string>

#include "platform/dos/machine.h"

namespace dos {

// The bytes of an existing file. Failures throw as fileOpen and read do.
std::string readWholeFile(Machine& machine, const std::string& name);

// Creates or replaces a file with the given bytes. A disk that fills up is
// EInOutError(kDiskFull); the file then holds what fitted.
void writeWholeFile(Machine& machine, const std::string& name, const std::string& bytes);

}  // namespace dos

#pragma once
// The installer's file copy: one file into a directory (or onto a path),
// through one 8192-byte buffer allocated for the copy.

#include <string>

#include "platform/dos/machine.h"

namespace install {

constexpr std::size_t kCopyChunk = 8192;
// What a copy's destination path is cut to.
constexpr std::size_t kMaxCopyPath = 79;

// Copies source to destination. The destination is expanded to a full path
// (cut to 79 characters); when it is a directory, "\" and the source's file
// name part are appended (the "\" only where the path does not already end
// in one) and the result cut to 79 characters. Returns that path.
//
// Opening the source (read access, others may not write) fails as
// dos::EFOpenError with the source name as given. The copy is written under
// the destination's replacement name (dos::replacementName) and then takes
// the destination's place, so that under that name there is at every moment
// the old file or the new one, whole; a copy under a new name in a host
// folder is written unnamed and named when whole (dos::UnnamedFile), which
// leaves nothing behind when the program is killed midway. A read-only file of the name, or a
// replacement that cannot be created, fails as dos::EFCreateError with the
// destination path. A read or write that fails or moves fewer bytes than
// asked midway (a destination that fills up: "Disk full"; a source that
// ends before its size: "Read beyond end of file") raises the platform's
// error for it, and the partial copy is deleted so that a truncated file
// never looks installed. Both files are closed on every path.
std::string copyFile(dos::Machine& machine, const std::string& source, const std::string& destination);

}  // namespace install

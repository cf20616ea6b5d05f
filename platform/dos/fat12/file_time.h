#pragma once
// Setting a file's DOS date and time, as DOS's set-file-time call does (its
// reading is the drive's stat, Machine::fileGetTime). Only COPY keeps times,
// so this stays out of the drive's virtual interface and out of every
// program that does not copy as DOS does: a host folder's file gets the
// host time (dos_time.h), a disk image's entry the packed time.

#include <cstdint>
#include <string>

#include "platform/dos/machine.h"

namespace dos {

// Sets the time of an existing file named by a DOS path, clamped as
// dos_time.h says. Errors as the machine's file services raise them
// (kFileNotFound, kNotReady ...); kAccessDenied on a drive that keeps no
// times of its own. A host file keeps its own time when the packed value is
// no real date (month 0, hour 25 ...), which only an image can hold.
void setFileTime(Machine& machine, const std::string& name, std::uint32_t dosTime);

}  // namespace dos

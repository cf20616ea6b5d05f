#pragma once
// The floppy drive kinds a machine profile can name, for the profile
// loader's factory map (kind name -> (hostPath, label, section) -> drive):
//   "floppy"  a host folder of images of one set (FloppyDrive); the first
//             image in name order is inserted, damaged or not (so that no
//             other disk passes for it), none when the folder is empty.
//             The section's Format= names the format of the blanks it
//             formats (360K, 1.2M, 720K, 1.44M, 2.88M, without regard to
//             case; 1.44M when missing or empty); another value is an
//             EMachineError naming the key, the value and the profile.
//             Disks of every format are read whatever it says.
//   "image"   one image file (FloppyDrive, Held); it must exist and be a regular
//             file; a damaged image is a disk that cannot be read
// A floppy's label comes from its disk, so the profile's label is not used.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/drive_section.h"

namespace dos {

using DriveFactory = std::function<std::shared_ptr<Drive>(const std::string& hostPath, const std::string& label,
                                                           const DriveSection& section)>;

std::map<std::string, DriveFactory> floppyDriveKinds();

}  // namespace dos

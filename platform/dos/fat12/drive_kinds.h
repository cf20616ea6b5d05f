#pragma once
// The floppy drive kinds a machine profile can name, for the profile
// loader's factory map (kind name -> (hostPath, label) -> drive):
//   "floppy"  a host folder of images of one set (FloppyDrive); the first
//             image in name order is inserted, damaged or not (so that no
//             other disk passes for it), none when the folder is empty
//   "image"   one image file (FloppyDrive, Held); it must exist and be a regular
//             file; a damaged image is a disk that cannot be read
// A floppy's label comes from its disk, so the profile's label is not used.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/dos/drive.h"

namespace dos {

using DriveFactory =
    std::function<std::shared_ptr<Drive>(const std::string& hostPath, const std::string& label)>;

std::map<std::string, DriveFactory> floppyDriveKinds();

}  // namespace dos

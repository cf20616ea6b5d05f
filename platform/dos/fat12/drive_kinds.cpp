/*
 * Builds the table from a profile's drive kind to the function that makes such a drive, checking
 * the section's format or the host path before a FloppyDrive is constructed.
 */
#include "platform/dos/fat12/drive_kinds.h"

#include <sys/stat.h>


#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/floppy_drive.h"

namespace dos {

std::map<std::string, DriveFactory> floppyDriveKinds() {
  std::map<std::string, DriveFactory> kinds;
  kinds["floppy"] = [](const std::string& hostPath, const std::string&,
                       const DriveSection& section) -> std::shared_ptr<Drive> {
    const Fat12Layout* format = &kFloppy144;
    if (auto named = section.value("Format"); named && !named->empty()) {
      // An unknown name gives null here, so the check must come before the layout is dereferenced
      // below.
      format = floppyLayoutNamed(*named);
      if (!format)
        throwMachineError({"Format=", *named, " in ", section.profile,
                           " is not a floppy format: " + floppyLayoutNames(" or ")});
    }
    auto drive = std::make_shared<FloppyDrive>(hostPath, *format);
    auto images = drive->images();
    if (!images.empty()) drive->insert(images.front());
    return drive;
  };
  kinds["image"] = [](const std::string& hostPath, const std::string&, const DriveSection&) -> std::shared_ptr<Drive> {
    struct stat st {};
    bool found = ::stat(hostPath.c_str(), &st) == 0;
    // A failed stat leaves the mode zero, so found also decides which of the two messages is true.
    if (!found || !S_ISREG(st.st_mode))
      throwMachineError({"Floppy image ", hostPath,
                         found ? " is not an image file but a folder or device" : " does not exist"});
    return std::make_shared<FloppyDrive>(hostPath, FloppyDrive::Held{});
  };
  return kinds;
}

}  // namespace dos

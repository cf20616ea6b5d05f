#include "platform/dos/fat12/drive_kinds.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/floppy_drive.h"

namespace dos {

std::map<std::string, DriveFactory> floppyDriveKinds() {
  std::map<std::string, DriveFactory> kinds;
  kinds["floppy"] = [](const std::string& hostPath, const std::string&) -> std::shared_ptr<Drive> {
    auto drive = std::make_shared<FloppyDrive>(hostPath);
    auto images = drive->images();
    if (!images.empty()) drive->insert(images.front());
    return drive;
  };
  kinds["image"] = [](const std::string& hostPath, const std::string&) -> std::shared_ptr<Drive> {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath, ec))
      throw EMachineError("Floppy image " + hostPath + " does not exist");
    return std::make_shared<Fat12ImageDrive>(hostPath);
  };
  return kinds;
}

}  // namespace dos

#include "platform/dos/fat12/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/fat12/fat12_image.h"

namespace dos {

void setFileTime(Machine& machine, const std::string& name, std::uint32_t dosTime) {
  machine.fileGetTime(name);  // the machine's own errors for a missing file or an empty drive
  const std::string full = machine.expandFileName(name);  // "A:\DIR\NAME.EXT"
  const DrivePath path = componentsOf(full);
  Drive& drive = machine.drive(full[0]);
  if (Fat12ImageDrive* image = drive.asImage()) return image->setTime(path, dosTime);
  const std::filesystem::path host = drive.hostPathOf(path);
  if (host.empty()) throw EInOutError(kAccessDenied);
  // A packed value that is no real date (a disk made by a tool that left
  // its times 0) has no host time: the file keeps the one it has.
  const std::optional<std::time_t> t = hostTimeOf(clampDosTime(dosTime));
  if (!t) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {*t, 0}};
  if (::utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw EInOutError(kAccessDenied);
}

}  // namespace dos

/*
 * Gives a file the name of another in the same DOS directory. Refusals are settled from the
 * expanded names and attributes before anything is written; then a disk image gets a copy followed
 * by a delete, a host folder a single rename.
 */
#include "platform/dos/fat12/file_replace.h"

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos_path.h"
#include "platform/dos/text_file.h"

namespace dos {

void replaceFile(Machine& machine, const std::string& from, const std::string& to) {
  if (machine.fileGetAttr(from) & faDirectory) throw EInOutError(kAccessDenied);
  const std::string source = machine.expandFileName(from);
  const std::string target = machine.expandFileName(to);
  if (source[0] != target[0]) throw EInOutError(kNotSameDevice);
  if (extractFilePath(source) != extractFilePath(target) || dosDevice(extractFileName(target))) {
    throw EInOutError(kAccessDenied);
  }
  // -1 stands for no such file, since an existing file may well have attribute 0; errors other
  // than kFileNotFound go on to the caller.
  int targetAttr = -1;
  try {
    targetAttr = machine.fileGetAttr(target);
  } catch (const EInOutError& e) {
    if (e.errorCode != kFileNotFound) throw;
  }
  if (targetAttr >= 0 && (targetAttr & (faReadOnly | faDirectory))) throw EInOutError(kAccessDenied);
  Drive& drive = machine.drive(source[0]);
  if (drive.asImage()) {
    const std::string bytes = readWholeFile(machine, source);
    writeWholeFile(machine, target, bytes);
    machine.deleteFile(source);
    return;
  }
  const DrivePath sourcePath = componentsOf(source), targetPath = componentsOf(target);
  const std::filesystem::path hostSource = drive.hostPathOf(sourcePath);
  // A new name has no host entry to look up, so its directory is looked up and the last component
  // appended.
  std::filesystem::path hostTarget =
      targetAttr >= 0 ? drive.hostPathOf(targetPath)
                      : drive.hostPathOf(DrivePath(targetPath.begin(), targetPath.end() - 1)) / targetPath.back();
  if (hostSource.empty() || hostTarget.empty()) throw EInOutError(kAccessDenied);
  if (std::rename(hostSource.c_str(), hostTarget.c_str()) != 0) {
    throw EInOutError(errno == ENOSPC ? kDiskFull : kAccessDenied);
  }
}

}  // namespace dos

/*
 * Puts a finished file under another name in its directory, and clears up after programs that died
 * before doing so. writeWholeFileReplacing writes the bytes under replacementName's name, then
 * hands over to replaceFile, which checks both names before it changes anything.
 * removeLeftReplacements reads the process id back out of such names, so both must keep to one
 * name format.
 */
#include "platform/dos/file_replace.h"

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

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
  // -1 stands for a target that does not exist yet; an error other than file not found ends the
  // call.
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
  // hostPathOf gives an empty path for a name not there, so a new target is built from its
  // folder's host path and its last component.
  std::filesystem::path hostTarget =
      targetAttr >= 0 ? drive.hostPathOf(targetPath)
                      : drive.hostPathOf(DrivePath(targetPath.begin(), targetPath.end() - 1)) / targetPath.back();
  if (hostSource.empty() || hostTarget.empty()) throw EInOutError(kAccessDenied);
  if (std::rename(hostSource.c_str(), hostTarget.c_str()) != 0) {
    throw EInOutError(errno == ENOSPC ? kDiskFull : kAccessDenied);
  }
}

std::string replacementName(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "~0000000.$$$";
  // Fills positions 7 down to 1, lowest digit first: process 4660 (hex 1234) gives "~0001234.$$$".
  for (unsigned pid = static_cast<unsigned>(::getpid()), i = 7; i > 0; --i, pid >>= 4) name[i] = kHex[pid & 15];
  return extractFilePath(path) + name;
}

void removeLeftReplacements(Machine& machine, const std::string& dir) {
  const std::string folder = dir.empty() || dir.back() == '\\' ? dir : dir + "\\";
  SearchRec rec;
  for (int found = machine.findFirst(folder + "~*.$$$", faArchive, rec); found == 0; found = machine.findNext(rec)) {
    char* end = nullptr;
    const long pid = std::strtol(rec.name.c_str() + 1, &end, 16);
    // The number must end right at the dot, after seven characters. Zero or less is skipped, since
    // kill would take it for a process group.
    if (end != rec.name.c_str() + 8 || pid <= 0) continue;
    // Signal 0 only asks whether the process exists; a refusal such as EPERM means it does, so
    // only ESRCH lets the file go.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    try {
      machine.deleteFile(folder + rec.name);
    } catch (const Exception&) {
      // kept: a leftover does no harm
    }
  }
  machine.findClose(rec);
}

void writeWholeFileReplacing(Machine& machine, const std::string& name, const std::string& bytes) {
  const std::string temporary = replacementName(name);
  try {
    writeWholeFile(machine, temporary, bytes);
    replaceFile(machine, temporary, name);
  } catch (...) {
    // A failed delete is swallowed so that the caller gets the first error.
    try {
      machine.deleteFile(temporary);
    } catch (const Exception&) {
    }
    throw;
  }
}

}  // namespace dos

#include "install/file_copy.h"

#include <memory>

#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/unnamed_file.h"

namespace install {

namespace {

bool isDirectory(dos::Machine& machine, const std::string& path) {
  try {
    return (machine.fileGetAttr(path) & dos::faDirectory) == dos::faDirectory;
  } catch (const dos::Exception&) {
    return false;  // a path whose attributes cannot be read is not a directory
  }
}

// An unnamed file in the host folder of a path's directory; nullptr where
// the drive writes no new file straight into a host folder (a disk image)
// or the folder keeps no unnamed files.
std::unique_ptr<dos::UnnamedFile> unnamedBeside(dos::Machine& machine, const std::string& path) {
  try {
    const std::filesystem::path folder =
        machine.drive(path[0]).hostFolderForNewFiles(dos::componentsOf(dos::extractFilePath(path)));
    return folder.empty() ? nullptr : dos::UnnamedFile::create(folder);
  } catch (const dos::Exception&) {
    return nullptr;
  }
}

}  // namespace

std::string copyFile(dos::Machine& machine, const std::string& source, const std::string& destination) {
  std::string path = machine.expandFileName(destination).substr(0, kMaxCopyPath);
  if (isDirectory(machine, path)) {
    if (path.empty() || path.back() != '\\') path += '\\';
    path = (path + dos::extractFileName(source)).substr(0, kMaxCopyPath);
  }
  auto buffer = std::make_unique<char[]>(kCopyChunk);

  std::unique_ptr<dos::File> in;
  try {
    in = machine.fileOpen(source, dos::fmOpenRead | dos::fmShareDenyWrite);
  } catch (const dos::Exception&) {
    throw dos::EFOpenError(source);
  }
  // The copy is written under a name of its own beside the destination and
  // takes the destination's name only when it is whole, so that a program
  // killed midway leaves the old file or the new one there. A read-only
  // file of the name is refused now, as the create would refuse it.
  const bool exists = machine.fileExists(path);
  const bool refused = exists && (machine.fileGetAttr(path) & dos::faReadOnly);
  if (refused) throw dos::EFCreateError(path);
  // A new name in a host folder: the copy is written there unnamed and
  // named when whole (nothing is left by a kill, and the folder changes
  // once).
  if (!exists) {
    if (auto unnamed = unnamedBeside(machine, path)) {
      const std::uint32_t expected = in->size();
      std::uint64_t total = 0;
      while (true) {
        std::size_t got = in->read(buffer.get(), kCopyChunk);
        total += got;
        if (got > 0) unnamed->write(buffer.get(), got);
        if (got < kCopyChunk) break;
      }
      // What the file kept back of the chunks reaches the host here, so
      // that a full disk is told as a full disk, not as a name refused.
      unnamed->finish();
      if (total < expected) throw dos::EInOutError(dos::kReadBeyondEof);
      const std::string name = dos::extractFileName(path);
      try {
        unnamed->publish(name, dos::extractFileName(dos::replacementName(path)));
      } catch (const dos::EInOutError&) {
        throw dos::EFCreateError(path);
      }
      in->close();
      return path;
    }
  }
  const std::string temporary = dos::replacementName(path);
  std::unique_ptr<dos::File> out;
  try {
    out = machine.fileCreate(temporary);
  } catch (const dos::Exception&) {
    throw dos::EFCreateError(path);
  }

  try {
    const std::uint32_t expected = in->size();
    std::uint64_t total = 0;
    while (true) {
      std::size_t got = in->read(buffer.get(), kCopyChunk);
      total += got;
      if (got > 0 && out->write(buffer.get(), got) != got) throw dos::EInOutError(dos::kDiskFull);
      if (got < kCopyChunk) break;
    }
    if (total < expected) throw dos::EInOutError(dos::kReadBeyondEof);
    out->close();
    dos::replaceFile(machine, temporary, path);
  } catch (...) {
    // Leave no truncated copy behind: close (quietly) and delete it; the
    // old file of the name stays as it was.
    out.reset();
    try {
      machine.deleteFile(temporary);
    } catch (const dos::Exception&) {
    }
    throw;
  }
  in->close();
  return path;
}

}  // namespace install

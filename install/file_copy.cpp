#include "install/file_copy.h"

#include <memory>

#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"

namespace install {

namespace {

bool isDirectory(dos::Machine& machine, const std::string& path) {
  try {
    return (machine.fileGetAttr(path) & dos::faDirectory) == dos::faDirectory;
  } catch (const dos::Exception&) {
    return false;  // a path whose attributes cannot be read is not a directory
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
  bool refused = false;
  try {
    refused = machine.fileGetAttr(path) & dos::faReadOnly;
  } catch (const dos::Exception&) {
    // no file of the name yet
  }
  const std::string temporary = dos::replacementName(path);
  std::unique_ptr<dos::File> out;
  try {
    if (refused) throw dos::EInOutError(dos::kAccessDenied);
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

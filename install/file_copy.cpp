/*
 * Copies one file in chunks of kCopyChunk bytes and removes the result when the transfer fails
 * midway. The path is settled first, then the source is opened, and last the destination is
 * created, so a missing source leaves an existing destination file untouched.
 */
#include "install/file_copy.h"

#include <memory>

#include "platform/dos/dos_path.h"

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
  std::unique_ptr<dos::File> out;
  try {
    out = machine.fileCreate(path);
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
      // A short chunk ends the loop. A file of 16384 bytes takes two full reads and a third that
      // returns 0, for which nothing is written.
      if (got < kCopyChunk) break;
    }
    // A source that stops early also gives a short chunk; the size taken at the start tells it
    // from a normal end.
    if (total < expected) throw dos::EInOutError(dos::kReadBeyondEof);
    out->close();
  } catch (...) {
    // Leave no truncated copy behind: close (quietly) and delete it.
    out.reset();
    // A failed delete is swallowed so that the rethrow below still reports the error that stopped
    // the copy.
    try {
      machine.deleteFile(path);
    } catch (const dos::Exception&) {
    }
    throw;
  }
  in->close();
  return path;
}

}  // namespace install

#pragma once
// A new host file written without a name, which takes its name only when
// whole (the host's unnamed files, O_TMPFILE, then a link): a program
// killed while writing it leaves nothing in the folder, and the folder
// changes once, when the name is made, as a plain create changes it, where
// a file written under a temporary name and renamed changes it three times
// (each change a search of the folder on many file systems). A folder
// whose file system keeps no unnamed files gives none, and the caller
// writes the file under a temporary name (file_replace.h).
//
// Host files only: the DOS machine does not see the file until it is named
// (its listings learn of the name as of any other change to the folder).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace dos {

class UnnamedFile {
 public:
  // An empty file in the host folder, mode 0644 less the umask; nullptr
  // when the folder cannot be opened or keeps no unnamed files.
  static std::unique_ptr<UnnamedFile> create(const std::filesystem::path& folder);
  // What was not named goes with it.
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  // Writes all of count bytes: EInOutError(kDiskFull) when the host's disk
  // (or quota) fills up, kWriteFault for another failure. Up to kKeptBytes
  // may be kept back in memory and written to the host with the next ones,
  // so that a file written in small chunks costs the host a few large
  // writes; finish() writes them. Nothing of the file is seen before
  // publish() in any case, so keeping bytes back changes nothing a killed
  // program leaves.
  void write(const void* buffer, std::size_t count);
  static constexpr std::size_t kKeptBytes = 64 * 1024;
  // Writes what write() kept back; its errors are write's.
  void finish();
  // Gives the file the host name `name` in the folder and closes it (what
  // write() kept back is written first, with write's errors). A file
  // of that name is replaced: the file takes the name `temporary` first (a
  // name of the folder that this process alone writes, file_replace.h's
  // replacementName) and is renamed over it, so that the name holds the old
  // file or the new one at every moment. EInOutError(kAccessDenied, or
  // kDiskFull for a full directory) when the name cannot be given; the file
  // is then gone and the folder as it was.
  void publish(const std::string& name, const std::string& temporary);

 private:
  UnnamedFile(int folderFd, int fd) : folderFd_(folderFd), fd_(fd) {}
  // Writes all of count bytes to the host file.
  void store(const char* in, std::size_t count);
  int folderFd_;
  int fd_;
  // The bytes kept back (kKeptBytes of room, taken at the first write).
  std::unique_ptr<char[]> kept_;
  std::size_t keptCount_ = 0;
};

}  // namespace dos

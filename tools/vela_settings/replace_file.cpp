/*
 * Reads a host file into memory under a size limit, and replaces one by way of a temporary file.
 * Both functions hand their descriptor to a PendingFile, so an exception after the open still
 * closes it. In replaceFile the guard also unlinks the temporary file until the rename has
 * succeeded. Its fd and path are reset as each is dealt with, which leaves the destructor nothing
 * to undo on success.
 */
#include "tools/vela_settings/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vela_settings {

namespace {

[[noreturn]] void failed(const std::filesystem::path& path, const std::string& what, int error) {
  throw std::runtime_error("cannot " + what + " " + path.string() + ": " + std::strerror(error));
}

// Closes a descriptor and removes an unfinished temporary file.
struct PendingFile {
  int fd = -1;
  std::string path;
  ~PendingFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

std::string readWholeHostFile(const std::filesystem::path& path, std::uintmax_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failed(path, "open", errno);
  PendingFile guard{fd, {}};
  struct stat st{};
  // The open descriptor is examined rather than the path, so type and size belong to the very file
  // that is read below.
  if (::fstat(fd, &st) != 0) failed(path, "read", errno);
  if (!S_ISREG(st.st_mode)) throw std::runtime_error(path.string() + " is not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > limit)
    throw std::runtime_error(path.string() + " is " + std::to_string(st.st_size) + " bytes, more than the " +
                             std::to_string(limit) + " an installer can be");
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed(path, "read", errno);
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The size from fstat was a first check; this one bounds a file that gains bytes during the
    // loop.
    if (bytes.size() > limit) throw std::runtime_error(path.string() + " grew while it was read");
  }
  return bytes;
}

void replaceFile(const std::filesystem::path& given, const std::string& bytes, mode_t mode) {
  std::error_code ec;
  std::filesystem::path path = given;
  if (std::filesystem::is_symlink(given, ec)) {
    // rename() would replace the link itself, so its target is resolved first. A link to a missing
    // file fails here.
    path = std::filesystem::canonical(given, ec);
    if (ec) failed(given, "follow the link", ec.value());
  }
  // The temporary file shares the target's folder because rename() cannot cross file systems; a
  // bare file name gives ".".
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  PendingFile temp;
  temp.fd = ::mkstemp(pattern.data());
  if (temp.fd < 0) failed(folder, "create a file in", errno);
  // Set after mkstemp succeeded, so the guard never unlinks a name that was not created here.
  temp.path = pattern;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(temp.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed(temp.path, "write", errno);
    done += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file for its owner alone, and fchmod, unlike a mode given at creation, is
  // not narrowed by the umask.
  if (::fchmod(temp.fd, mode) != 0) failed(temp.path, "set the mode of", errno);
  if (::fsync(temp.fd) != 0) failed(temp.path, "write", errno);
  const int fd = temp.fd;
  // The guard gives the descriptor up before close(), or a failing close would be followed by a
  // second one.
  temp.fd = -1;
  if (::close(fd) != 0) failed(temp.path, "write", errno);
  if (::rename(temp.path.c_str(), path.c_str()) != 0) failed(path, "replace", errno);
  temp.path.clear();
}

}  // namespace vela_settings

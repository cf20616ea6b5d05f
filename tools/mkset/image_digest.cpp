#include "tools/mkset/image_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/dos/dos_error.h"

namespace mkset {

namespace {

// libcrypto's SHA-256, which uses the processor's SHA instructions where it
// has them: several times Qt's own, which has no such path.
std::array<unsigned char, 32> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32) {
    throw dos::EMachineError("SHA-256 is not available");
  }
  return digest;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : sha256(bytes)) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::uint32_t contentSerial(std::string_view imageBytes) {
  const auto digest = sha256(imageBytes);
  std::uint32_t serial = 0;
  for (int i = 3; i >= 0; --i) serial = serial << 8 | digest[i];
  return serial;
}

std::string readHostFile(const std::filesystem::path& file, std::size_t most) {
  std::string bytes;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  bool read = fd >= 0 && ::fstat(fd, &st) == 0;
  if (read) {
    // Sized once from the status, then read to the end, however long that is.
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), most));
    std::size_t done = 0;
    for (;;) {
      if (done == most) break;
      if (done == bytes.size()) bytes.resize(std::min<std::size_t>(done + 65536, most));
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        read = n == 0;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  if (fd >= 0) ::close(fd);
  if (!read) throw dos::EMachineError("Cannot read " + file.string());
  return bytes;
}

}  // namespace mkset

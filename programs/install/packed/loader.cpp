// install, as it travels on disk 1: a small outer program that carries the
// installer itself compressed (zstd, which Qt's own library needs, so that
// every machine that runs the installer has it), so that the set keeps its room for the
// product. At each start it unpacks the installer into an anonymous
// memory file, gives it this file's settings block, and runs it there with
// the same arguments and environment; nothing is written to any disk.
//
// The settings block and the long-label marker stand in this outer program,
// uncompressed: the settings adjuster and the builder find them in the file
// as they would in the installer itself.

#include <sys/mman.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "programs/install/packed/payload.h"

namespace install::detail {
extern const volatile unsigned char kStoredBlock[220];
}

namespace {

constexpr std::size_t kBlockBytes = 219;
constexpr std::size_t kHeadingBytes = 17;  // the length byte and "User Adjustables"

// Says why on standard error, with the system's reason when there is one.
int cannotStart(const char* why, int error = 0) {
  std::fprintf(stderr, error ? "install: cannot start: %s: %s\n" : "install: cannot start: %s\n", why,
               std::strerror(error));
  return 127;
}

}  // namespace

int main(int, char** argv, char** envp) {
  using namespace install::packed;
  const int fd = ::memfd_create("install", MFD_CLOEXEC);
  if (fd < 0) return cannotStart("no memory file", errno);
  if (::ftruncate(fd, static_cast<off_t>(kProgramBytes)) != 0) return cannotStart("no room in memory", errno);
  void* map = ::mmap(nullptr, kProgramBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return cannotStart("no room in memory", errno);
  auto* program = static_cast<unsigned char*>(map);
  if (::ZSTD_decompress(program, kProgramBytes, kPayload, kPayloadBytes) != kProgramBytes)
    return cannotStart("the installer inside this file is damaged");

  // The block as this file holds it (a distributor may have adjusted it)
  // takes the place of the installer's own, found by its heading.
  unsigned char block[kBlockBytes];
  for (std::size_t i = 0; i < kBlockBytes; ++i) block[i] = install::detail::kStoredBlock[i];
  auto* at = static_cast<unsigned char*>(::memmem(program, kProgramBytes, block, kHeadingBytes));
  if (!at || static_cast<std::size_t>(at - program) + kBlockBytes > kProgramBytes)
    return cannotStart("the installer inside this file has no settings block");
  std::memcpy(at, block, kBlockBytes);
  ::munmap(map, kProgramBytes);

  ::fexecve(fd, argv, envp);
  return cannotStart("the installer inside this file does not run", errno);
}

// vela_pack PROGRAM OUT.cpp: compresses the built installer (zstd, its
// highest level) into a C++ source
// that defines install::packed::kPayload (packed/payload.h), for the
// outer program that travels on disk 1. The installer must hold its
// settings block's heading exactly once, where the outer program puts its
// own block; a program without it, or with it twice, is refused, since the
// outer program could not give it its settings. Exit status 1 on any fault.

#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vela_pack PROGRAM OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string program = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
  if (in.bad() || program.empty()) {
    std::fprintf(stderr, "vela_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  static const char kHeading[] = "\x10" "User Adjustables";
  const std::size_t first = program.find(kHeading);
  if (first == std::string::npos || program.find(kHeading, first + 1) != std::string::npos) {
    std::fprintf(stderr, "vela_pack: %s does not hold one settings block\n", argv[1]);
    return 1;
  }
  // With the frame's checksum, so that a damaged copy of the installer is
  // refused before it runs rather than run with wrong code.
  std::vector<unsigned char> packed(ZSTD_compressBound(program.size()));
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, ZSTD_maxCLevel());
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  const std::size_t packedBytes =
      ZSTD_compress2(context, packed.data(), packed.size(), program.data(), program.size());
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(packedBytes)) {
    std::fprintf(stderr, "vela_pack: cannot compress %s: %s\n", argv[1], ZSTD_getErrorName(packedBytes));
    return 1;
  }
  std::string out =
      "// Made by vela_pack from the built installer; not edited by hand.\n"
      "#include \"programs/install/packed/payload.h\"\n"
      "namespace install::packed {\n"
      "const std::size_t kPayloadBytes = " + std::to_string(packedBytes) + ";\n"
      "const std::size_t kProgramBytes = " + std::to_string(program.size()) + ";\n"
      "const unsigned char kPayload[] = {";
  for (std::size_t i = 0; i < packedBytes; ++i) {
    if (i % 24 == 0) out += "\n";
    out += std::to_string(packed[i]) + ",";
  }
  out += "\n};\n}  // namespace install::packed\n";
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "vela_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

/*
 * Works out how far one file moves the progress gauge, from its size rounded up to blocks and the
 * byte total.
 */
#include "install/progress.h"

#include "platform/dos/dos_error.h"

namespace install {

namespace {
// Products and sums wrap as 32-bit registers do.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
}  // namespace

std::int32_t fileShare(std::uint32_t size) { return wrap((static_cast<std::int64_t>(size) / 512 + 1) * 512); }

FileProgress fileProgress(std::int16_t completed, std::uint32_t size, std::int32_t byteTotal) {
  if (byteTotal == 0) throw dos::EDivByZero();
  std::int32_t r = fileShare(size);
  // The product wraps before the division: 25,000,192 * 100 becomes -1,794,948,096, and over
  // 60,000,000 that gives -29.
  std::int32_t during = wrap(completed + wrap(static_cast<std::int64_t>(r / 2) * 100) / byteTotal);
  std::int32_t after = wrap(completed + wrap(static_cast<std::int64_t>(r) * 100) / byteTotal);
  return {during, static_cast<std::int16_t>(after)};
}

}  // namespace install

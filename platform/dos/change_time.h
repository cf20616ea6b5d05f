#pragma once
// Whether a look at a host file or folder can have missed a change that
// left its change time as it was. The host stamps a change with its coarse
// clock (CLOCK_REALTIME_COARSE), so a change made after a look taken at
// `lookedAt` (that clock, read just before the look) carries a time no
// earlier than it: a change time strictly before it means nothing changed
// since. A change time without nanoseconds may come from a file system
// that counts whole seconds (or two, as FAT does), so it must lie two
// seconds back.

#include <time.h>

#include <cstdint>

namespace dos {

inline bool settledBefore(std::int64_t changedSec, std::int64_t changedNsec, const struct timespec& lookedAt) {
  if (changedNsec == 0) return changedSec + 2 <= lookedAt.tv_sec;
  return changedSec < lookedAt.tv_sec || (changedSec == lookedAt.tv_sec && changedNsec < lookedAt.tv_nsec);
}

}  // namespace dos

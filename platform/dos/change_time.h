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
#include <filesystem>

namespace dos {

inline bool settledBefore(std::int64_t changedSec, std::int64_t changedNsec, const struct timespec& lookedAt) {
  if (changedNsec == 0) return changedSec + 2 <= lookedAt.tv_sec;
  return changedSec < lookedAt.tv_sec || (changedSec == lookedAt.tv_sec && changedNsec < lookedAt.tv_nsec);
}

// Whether the file system of a host folder gives a change made after a look
// at a file's status a change time of its own, even within one tick of the
// coarse clock (the "multigrain" time stamps of newer Linux kernels): then a
// status found as it was at a look means that nothing changed since, and no
// content need be compared. Tried on a nameless scratch file in the folder
// (O_TMPFILE), which nothing else sees; false when it cannot be told (a
// folder that cannot be written, a file system without such files, a clock
// that ticked during every try).
bool changesAlwaysShow(const std::filesystem::path& folder);

}  // namespace dos

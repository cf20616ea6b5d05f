#pragma once
// DOS file times: the packed date and time of a directory entry (date in the
// high word: year - 1980, month, day; time in the low word: hour, minute,
// seconds / 2), and how host times become them.
//
// DOS keeps local times, so a host time is taken in the local time zone.
// With SOURCE_DATE_EPOCH set (the reproducible-builds convention: seconds
// since 1970 UTC) every time written is clamped to it and taken in UTC, so
// that what a drive writes does not depend on the clock or the time zone.

#include <cstdint>
#include <ctime>
#include <optional>

namespace dos {

// SOURCE_DATE_EPOCH when it is set to a plain decimal number of seconds.
std::optional<std::time_t> sourceDateEpoch();

// The packed DOS time of a host time, as described above; 1980-01-01 00:00
// for a time before DOS's first day, 2107-12-31 23:59:58 after its last.
std::uint32_t dosTimeOf(std::time_t t);

// The host time of a packed DOS time (local, or UTC with SOURCE_DATE_EPOCH),
// for a host file whose DOS time is set; nothing for a packed value that is
// no real date.
std::optional<std::time_t> hostTimeOf(std::uint32_t dosTime);

// The packed time of "now" for a file written now.
std::uint32_t dosTimeNow();

// A packed time as it may be written: clamped to SOURCE_DATE_EPOCH when set.
std::uint32_t clampDosTime(std::uint32_t dosTime);

}  // namespace dos

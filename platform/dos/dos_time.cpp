/*
 * Converts between host times and packed 32-bit DOS times. The environment setting is read anew at
 * each call and decides for both directions whether the calendar fields are UTC or local time; for
 * times to be written it is also the upper limit.
 */
#include "platform/dos/dos_time.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dos {

std::optional<std::time_t> sourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  // Eighteen digits always fit in 64 bits, so strtoll cannot overflow. The digit check refuses the
  // signs and leading blanks that strtoll itself would accept.
  if (!text || !*text || std::strlen(text) > 18 || std::strspn(text, "0123456789") != std::strlen(text))
    return std::nullopt;
  return static_cast<std::time_t>(std::strtoll(text, nullptr, 10));
}

namespace {

std::uint32_t pack(const std::tm& tm) {
  const int year = tm.tm_year + 1900;
  if (year < 1980) return 0x00210000;  // 1980-01-01 00:00:00
  // The year field has seven bits, so 1980 + 127 = 2107 is the last year it can hold.
  if (year > 2107) return 0xFF9FBF7D;  // 2107-12-31 23:59:58
  return static_cast<std::uint32_t>(year - 1980) << 25 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
         static_cast<std::uint32_t>(tm.tm_mday) << 16 | static_cast<std::uint32_t>(tm.tm_hour) << 11 |
         static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
}

}  // namespace

std::uint32_t dosTimeOf(std::time_t t) {
  std::tm tm{};
  const std::optional<std::time_t> epoch = sourceDateEpoch();
  if (epoch) {
    t = std::min(t, *epoch);
    if (!gmtime_r(&t, &tm)) return 0x00210000;
  } else if (!localtime_r(&t, &tm)) {
    return 0x00210000;
  }
  return pack(tm);
}

std::optional<std::time_t> hostTimeOf(std::uint32_t dosTime) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(dosTime >> 25) + 80;
  tm.tm_mon = static_cast<int>((dosTime >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((dosTime >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((dosTime >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((dosTime >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>(dosTime & 0x1F) * 2;
  // The fields can hold more than a clock shows: a seconds field of 30 unpacks to 60, and month 0
  // becomes -1. Both are refused here, before mktime could roll them over into another date.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
    return std::nullopt;
  // A negative value lets mktime work out whether daylight saving time applied on that date.
  tm.tm_isdst = -1;
  std::time_t t = sourceDateEpoch() ? timegm(&tm) : std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

std::uint32_t dosTimeNow() { return dosTimeOf(std::time(nullptr)); }

std::uint32_t clampDosTime(std::uint32_t dosTime) {
  const std::optional<std::time_t> epoch = sourceDateEpoch();
  // Packed times order as the times they stand for.
  return epoch ? std::min(dosTime, dosTimeOf(*epoch)) : dosTime;
}

}  // namespace dos

/*
 * Checks the time conversions in both modes, with and without an epoch in the environment. Each
 * case first builds a TimeEnv, which sets the variables for its scope and puts the old ones back
 * at the end, so the results do not depend on the machine's own settings or on test order.
 */
#include "platform/dos/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dos {
namespace {

// Sets or clears SOURCE_DATE_EPOCH and TZ for one test, restoring both.
class TimeEnv {
 public:
  // Both old values are saved before either variable changes. A null argument removes the variable
  // instead of setting it empty.
  TimeEnv(const char* epoch, const char* tz) {
    save("SOURCE_DATE_EPOCH", savedEpoch_);
    save("TZ", savedTz_);
    put("SOURCE_DATE_EPOCH", epoch);
    put("TZ", tz);
  }
  ~TimeEnv() {
    put("SOURCE_DATE_EPOCH", savedEpoch_ ? savedEpoch_->c_str() : nullptr);
    put("TZ", savedTz_ ? savedTz_->c_str() : nullptr);
  }

 private:
  // An unset variable leaves the optional empty, so the destructor can tell it from one set to an
  // empty string.
  static void save(const char* name, std::optional<std::string>& to) {
    if (const char* v = std::getenv(name)) to = v;
  }
  // tzset makes the C library take up the new TZ; localtime_r need not look at it again by itself.
  static void put(const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
    ::tzset();
  }
  std::optional<std::string> savedEpoch_, savedTz_;
};

// Checks no ranges, so a test can also build impossible values such as month 13.
constexpr std::uint32_t packed(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<std::uint32_t>(y - 1980) << 25 | static_cast<std::uint32_t>(mo) << 21 |
         static_cast<std::uint32_t>(d) << 16 | static_cast<std::uint32_t>(h) << 11 |
         static_cast<std::uint32_t>(mi) << 5 | static_cast<std::uint32_t>(s / 2);
}

constexpr std::time_t k2024 = 1718454645;  // 2024-06-15 12:30:45 UTC

TEST(DosTimeTest, HostTimesAreLocalTimes) {
  TimeEnv env(nullptr, "UTC-2");  // two hours east of UTC
  EXPECT_FALSE(sourceDateEpoch());
  EXPECT_EQ(dosTimeOf(k2024), packed(2024, 6, 15, 14, 30, 44));
  // Packing halves 45 seconds to 22, which unpacks to 44, hence one second less.
  EXPECT_EQ(hostTimeOf(packed(2024, 6, 15, 14, 30, 44)), k2024 - 1);
  EXPECT_EQ(dosTimeOf(0), packed(1980, 1, 1, 0, 0, 0));  // before DOS's first day
  EXPECT_EQ(clampDosTime(packed(2030, 1, 1, 0, 0, 0)), packed(2030, 1, 1, 0, 0, 0));
  EXPECT_FALSE(hostTimeOf(packed(2024, 13, 1, 0, 0, 0)));
  EXPECT_FALSE(hostTimeOf(0));  // month 0, day 0
}

TEST(DosTimeTest, SourceDateEpochClampsAndTakesUtc) {
  // The zone stays two hours east, so a conversion that still used local time would give a
  // different hour and fail.
  TimeEnv env("1718454645", "UTC-2");
  ASSERT_EQ(sourceDateEpoch(), k2024);
  EXPECT_EQ(dosTimeOf(k2024 - 3600), packed(2024, 6, 15, 11, 30, 44));  // earlier: kept, in UTC
  EXPECT_EQ(dosTimeOf(k2024 + 86400), packed(2024, 6, 15, 12, 30, 44));  // later: the epoch
  EXPECT_EQ(dosTimeNow(), packed(2024, 6, 15, 12, 30, 44));
  EXPECT_EQ(clampDosTime(packed(2030, 1, 1, 0, 0, 0)), packed(2024, 6, 15, 12, 30, 44));
  EXPECT_EQ(clampDosTime(packed(2001, 1, 1, 0, 0, 0)), packed(2001, 1, 1, 0, 0, 0));
  EXPECT_EQ(hostTimeOf(packed(2024, 6, 15, 12, 30, 44)), k2024 - 1);
}

TEST(DosTimeTest, MalformedSourceDateEpochIsIgnored) {
  // In order: empty, a trailing letter, a sign, a leading blank, and twenty digits, over the
  // length limit.
  for (const char* bad : {"", "12a", "-5", " 12", "99999999999999999999"}) {
    TimeEnv env(bad, "UTC");
    EXPECT_FALSE(sourceDateEpoch()) << bad;
  }
}

}  // namespace
}  // namespace dos

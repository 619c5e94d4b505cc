// The DOS dates of host times: the remembered days give just what the local
// clock gives, in every kind of zone, across changes of offset and at the
// edges of the DOS range.
#include "platform/dos/dos_dates.h"

#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sets TZ while it lives, and puts back what was there.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* before = getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (before_) {
      setenv("TZ", before_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> before_;
};

TEST(DosDatesTest, RememberedDaysGiveWhatTheLocalClockGives) {
  // UTC, whole and half hours east and west, changes of offset by an hour
  // and by half an hour, a zone counting leap seconds, and POSIX rules.
  const std::vector<const char*> zones = {
      "UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe",
      "Pacific/Chatham", "America/St_Johns", "right/UTC", "EST5EDT,M3.2.0,M11.1.0"};
  // Around 1980 (the first DOS day), a spring and an autumn change in each
  // hemisphere, a leap second, today, and past 2107.
  const std::vector<int64_t> starts = {
      315532800 - 3 * 86400, 954633600 - 86400, 972781200 - 86400, 1491091200 - 86400,
      1506816000 - 86400,    1483228800 - 86400, 1767225600,        4354819200 - 86400,
      -86400};
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    // A zone the machine lacks would quietly be UTC, and the case test
    // nothing (tzdata holds them).
    if (std::string_view(zone).find('/') != std::string_view::npos) {
      ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone)) << zone;
    }
    ZoneScope scope(zone);
    DosDates dates;
    for (int64_t start : starts) {
      // Four days in steps that meet every hour and half hour, and back
      // again, so remembered days are asked out of order too.
      for (int pass = 0; pass < 2; ++pass) {
        for (int64_t step = 0; step <= 4 * 86400; step += 599) {
          const int64_t seconds = pass == 0 ? start + step : start + 4 * 86400 - step;
          uint16_t date = 0, time = 0, clock_date = 0, clock_time = 0;
          dates.Convert(seconds, date, time);
          DosDateTime(seconds, clock_date, clock_time);
          ASSERT_EQ(date, clock_date) << seconds;
          ASSERT_EQ(time, clock_time) << seconds;
        }
      }
    }
  }
}

}  // namespace
}  // namespace platform

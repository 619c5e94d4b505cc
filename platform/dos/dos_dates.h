// DOS packed dates and times of host times in local time. A UTC day asked for
// again is learned from the local clock (a small table keeps it); every time
// of a day whose offset from UTC holds all day long is then plain arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// DOS packed date and time of a host time (local time, 2-second steps,
// clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58), from the local
// clock itself.
void DosDateTime(int64_t seconds, uint16_t& date, uint16_t& time);

// The same, the days remembered.
class DosDates {
 public:
  void Convert(int64_t seconds, uint16_t& date, uint16_t& time);

 private:
  struct Day {
    int32_t utc_day = INT32_MIN;     // seconds / 86400, rounded down
    int32_t first_seen = INT32_MIN;  // a day asked for once, not learned yet
    int32_t offset = 0;              // seconds east of UTC
    bool uniform = false;            // one offset all day, as the clock said
    // The DOS date of the local day last converted in it (a UTC day spans
    // two local ones), so that the calendar is worked out once per day.
    int32_t local_day = INT32_MIN;
    uint16_t local_date = 0;
  };
  // Room for 22 years of days without two of them sharing a place: the
  // files of a CD seldom span more, and a day learned then stays learned
  // however many other days come between. Made when first used.
  static constexpr size_t kDays = 8192;
  std::vector<Day> days_;
};

}  // namespace platform

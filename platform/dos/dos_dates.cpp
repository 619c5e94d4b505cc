// DOS dates and times of host times.
#include "platform/dos/dos_dates.h"

#include <ctime>

namespace platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

uint16_t PackTime(int64_t hour, int64_t minute, int64_t second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The clamped DOS fields of a local calendar time.
void Pack(int year, int month, int day, int hour, int minute, int second, uint16_t& date,
          uint16_t& time) {
  if (year < 1980) {
    year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  } else if (year > 2107) {
    year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
  }
  if (second > 59) second = 59;  // a leap second
  date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  time = PackTime(hour, minute, second);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The calendar day of a count of days from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

// The local calendar time of seconds at a known offset, as the clock would
// give it.
void LocalFields(int64_t local, int& year, int& month, int& day, int& hour, int& minute,
                 int& second) {
  const int64_t days = FloorDiv(local, kSecondsPerDay);
  const int64_t in_day = local - days * kSecondsPerDay;
  CivilFromDays(days, year, month, day);
  hour = static_cast<int>(in_day / 3600);
  minute = static_cast<int>(in_day / 60 % 60);
  second = static_cast<int>(in_day % 60);
}

// Whether the arithmetic at offset gives what the clock gave for seconds.
bool Agrees(int64_t seconds, int64_t offset, const tm& local) {
  int year, month, day, hour, minute, second;
  LocalFields(seconds + offset, year, month, day, hour, minute, second);
  return year == local.tm_year + 1900 && month == local.tm_mon + 1 && day == local.tm_mday &&
         hour == local.tm_hour && minute == local.tm_min && second == local.tm_sec;
}

}  // namespace

void DosDateTime(int64_t seconds, uint16_t& date, uint16_t& time) {
  time_t t = static_cast<time_t>(seconds);
  tm local{};
  if (localtime_r(&t, &local) == nullptr) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  Pack(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
       local.tm_sec, date, time);
}

void DosDates::Convert(int64_t seconds, uint16_t& date, uint16_t& time) {
  const int64_t utc_day = FloorDiv(seconds, kSecondsPerDay);
  if (utc_day <= INT32_MIN || utc_day > INT32_MAX) {
    DosDateTime(seconds, date, time);  // far outside the DOS years: clamped
    return;
  }
  if (days_.empty()) days_.resize(kDays);
  Day& known = days_[static_cast<uint64_t>(utc_day) % kDays];
  if (known.utc_day != utc_day) {
    // A day seen for the first time is asked of the clock as it stands: most
    // days of a CD hold one file. A day seen again is worth learning.
    if (known.first_seen != utc_day) {
      known.first_seen = static_cast<int32_t>(utc_day);
      DosDateTime(seconds, date, time);
      return;
    }
    // The day's first and last second: one offset for both, and the clock's
    // fields at both just what the arithmetic gives (no leap seconds
    // counted), and the day has no change of offset in it.
    known.utc_day = static_cast<int32_t>(utc_day);
    known.uniform = false;
    const time_t first = static_cast<time_t>(utc_day * kSecondsPerDay);
    const time_t last = first + kSecondsPerDay - 1;
    tm at_first{}, at_last{};
    if (localtime_r(&first, &at_first) != nullptr && localtime_r(&last, &at_last) != nullptr &&
        at_first.tm_gmtoff == at_last.tm_gmtoff && Agrees(first, at_first.tm_gmtoff, at_first) &&
        Agrees(last, at_last.tm_gmtoff, at_last)) {
      known.uniform = true;
      known.offset = static_cast<int32_t>(at_first.tm_gmtoff);
    }
  }
  if (!known.uniform) {
    DosDateTime(seconds, date, time);
    return;
  }
  const int64_t local = seconds + known.offset;
  const int64_t local_day = FloorDiv(local, kSecondsPerDay);
  const int64_t in_day = local - local_day * kSecondsPerDay;
  if (known.local_day != local_day) {
    int year, month, day;
    CivilFromDays(local_day, year, month, day);
    if (year < 1980 || year > 2107) {
      // Clamped, time and all.
      Pack(year, month, day, 0, 0, 0, date, time);
      return;
    }
    known.local_day = static_cast<int32_t>(local_day);
    Pack(year, month, day, 0, 0, 0, known.local_date, time);
  }
  date = known.local_date;
  time = PackTime(in_day / 3600, in_day / 60 % 60, in_day % 60);
}

}  // namespace platform

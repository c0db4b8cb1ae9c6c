/*
 * Turns a civil date and time into a day count with a fraction, and takes the current local time
 * through it.
 */
#include "platform/DateSource.h"

#include <chrono>
#include <ctime>

namespace kestrel {

double EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  constexpr sys_days kEpoch{std::chrono::year{1899} / December / 30};
  const double days = static_cast<double>((date - kEpoch).count());
  // 1 January 1900 at 18:00 is 2 whole days plus 64800 / 86400, so 2.75.
  return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double SystemDateSource::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

IDateSource& SystemDates() {
  static SystemDateSource dates;
  return dates;
}

}  // namespace kestrel

#pragma once
// The calendar date and time of day, as saves stamp them: days since 30 December 1899 as a double,
// the fraction being the time of day.
#include <cstdint>

namespace kestrel {

class IDateSource {
public:
  virtual ~IDateSource() = default;
  // Local date and time now.
  virtual double Now() = 0;
};

// The system's local time.
class SystemDateSource : public IDateSource {
public:
  double Now() override;
};

// Always the same moment (tests, the headless harness).
class FixedDateSource : public IDateSource {
public:
  explicit FixedDateSource(double value = 0) : Value(value) {}
  double Now() override { return Value; }

  double Value;
};

// The process's system date source (it holds no state).
IDateSource& SystemDates();

// Days since 30 December 1899 of a civil date and time.
double EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                      int32_t second = 0);

}  // namespace kestrel

#pragma once
// Monotonic time in 64-bit milliseconds, sleeping, and periodic timers.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrel {

// A callback run every period on a timer thread (or, on the virtual clock, synchronously).
class PeriodicTimer {
public:
  virtual ~PeriodicTimer() = default;
  // Starts ticking every periodMs (at least 1). A running timer is stopped first.
  virtual void Start(int periodMs, std::function<void()> tick) = 0;
  // Stops and waits until no tick is running. Never call it from inside the tick.
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
};

class Clock {
public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int64_t ms) = 0;
  virtual std::unique_ptr<PeriodicTimer> CreateTimer() = 0;
};

// steady_clock time; timers run on threads of their own.
class SystemClock : public Clock {
public:
  int64_t NowMs() override;
  void SleepMs(int64_t ms) override;
  std::unique_ptr<PeriodicTimer> CreateTimer() override;
};

// Time that moves only when a test advances it (or sleeps). Timers created from it tick
// synchronously inside Advance, in deadline order, on the caller's thread.
class VirtualClock : public Clock {
public:
  explicit VirtualClock(int64_t startMs = 0) : now_(startMs) {}
  ~VirtualClock() override;

  int64_t NowMs() override;
  void SleepMs(int64_t ms) override { Advance(ms); }
  std::unique_ptr<PeriodicTimer> CreateTimer() override;

  void Advance(int64_t ms);
  void Set(int64_t nowMs);

private:
  class Timer;
  friend class Timer;

  std::recursive_mutex mutex_;
  int64_t now_;
  std::vector<Timer*> timers_;
};

}  // namespace kestrel

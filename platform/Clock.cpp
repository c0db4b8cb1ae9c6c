/*
 * Provides real time with timers on threads of their own, and a virtual time whose timers run
 * inside the call that advances it. A thread timer sleeps on a condition variable until its next
 * deadline, so stopping can wake it early. The virtual clock lists its living timers and, when
 * advanced, steps from deadline to deadline.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace kestrel {

namespace {

// Runs the tick on its own thread at absolute deadlines. When the thread falls behind it runs the
// missed periods, but never more than a few in a row, then re-anchors on the current time.
class ThreadTimer : public PeriodicTimer {
public:
  ~ThreadTimer() override { Stop(); }

  void Start(int periodMs, std::function<void()> tick) override {
    // Ends and joins an earlier thread first, so stopping_ can then be reset without the mutex.
    Stop();
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this, period = std::max(periodMs, 1), tick = std::move(tick)] { Run(period, tick); });
  }

  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, hence the comparison of ids.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    running_ = false;
  }

  bool Running() const override { return running_; }

private:
  static constexpr int kMaxCatchUp = 64;

  void Run(int periodMs, const std::function<void()>& tick) {
    using namespace std::chrono;
    const auto period = milliseconds(periodMs);
    auto deadline = steady_clock::now() + period;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) break;
      // Ticks run without the mutex, so Stop can set its flag while one is in progress.
      lock.unlock();
      int runs = 0;
      while (steady_clock::now() >= deadline && runs < kMaxCatchUp) {
        tick();
        deadline += period;
        ++runs;
      }
      // Still late after the longest burst: the remaining periods are dropped. With a 1 ms period
      // and quick ticks, a 200 ms stall gives 64 ticks and then a fresh deadline 1 ms ahead.
      if (steady_clock::now() >= deadline) deadline = steady_clock::now() + period;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> running_ = false;
  std::thread thread_;
};

}  // namespace

int64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::unique_ptr<PeriodicTimer> SystemClock::CreateTimer() { return std::make_unique<ThreadTimer>(); }

// ---- VirtualClock

class VirtualClock::Timer : public PeriodicTimer {
public:
  explicit Timer(VirtualClock& clock) : clock_(&clock) {
    std::lock_guard lock(clock.mutex_);
    clock.timers_.push_back(this);
  }
  ~Timer() override {
    if (!clock_) return;
    std::lock_guard lock(clock_->mutex_);
    std::erase(clock_->timers_, this);
  }

  void Start(int periodMs, std::function<void()> tick) override {
    period_ = std::max(periodMs, 1);
    tick_ = std::move(tick);
    next_ = (clock_ ? clock_->now_ : 0) + period_;
    running_ = true;
  }
  void Stop() override { running_ = false; }
  bool Running() const override { return running_; }

  VirtualClock* clock_;
  int period_ = 1;
  int64_t next_ = 0;
  bool running_ = false;
  std::function<void()> tick_;
};

VirtualClock::~VirtualClock() {
  std::lock_guard lock(mutex_);
  // A timer may outlive its clock; the null keeps its destructor from touching the destroyed list.
  for (Timer* timer : timers_) timer->clock_ = nullptr;
}

int64_t VirtualClock::NowMs() {
  std::lock_guard lock(mutex_);
  return now_;
}

std::unique_ptr<PeriodicTimer> VirtualClock::CreateTimer() { return std::make_unique<Timer>(*this); }

// Timer deadlines up to and including the target are run. A timer of period 10 started at 0 ticks
// at 10, 20 and 30 in Advance(35), which leaves the time at 35.
void VirtualClock::Advance(int64_t ms) {
  std::lock_guard lock(mutex_);
  const int64_t target = now_ + std::max<int64_t>(ms, 0);
  for (;;) {
    Timer* due = nullptr;
    for (Timer* timer : timers_) {
      // The strict comparison lets the timer created first win a tie. The search starts over after
      // each tick, since a tick may start, stop or create timers.
      if (timer->running_ && timer->next_ <= target && (!due || timer->next_ < due->next_)) due = timer;
    }
    if (!due) break;
    // Set before the tick, so NowMs inside it reads the deadline, not the target.
    now_ = due->next_;
    due->next_ += due->period_;
    due->tick_();
  }
  now_ = target;
}

void VirtualClock::Set(int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (nowMs >= now_) {
    // Advance locks the same mutex again, which works because it is recursive. Moving back, below,
    // runs no tick and leaves the deadlines as they are.
    Advance(nowMs - now_);
  } else {
    now_ = nowMs;
  }
}

}  // namespace kestrel

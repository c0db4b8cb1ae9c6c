#pragma once
// Work that must run on the main thread between window messages: periodic window timers and posted calls.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"

namespace kestrel {

class WindowTimers {
public:
  virtual ~WindowTimers() = default;
  // Calls callback on the main thread every periodMs (at least 1); answers an id above 0.
  virtual int SetTimer(int periodMs, std::function<void()> callback) = 0;
  // Unknown or already killed ids are ignored. Safe from inside a timer's own callback.
  virtual void KillTimer(int id) = 0;
  // Runs callback once on the main thread. Callable from any thread.
  virtual void Post(std::function<void()> callback) = 0;
};

// Timers and posted calls kept in a queue, run by whoever owns the main loop through RunPending.
// The event loop runs it while it processes messages; tests run it after advancing a virtual clock.
class QueuedWindowTimers : public WindowTimers {
public:
  explicit QueuedWindowTimers(Clock& clock) : clock_(clock) {}

  int SetTimer(int periodMs, std::function<void()> callback) override;
  void KillTimer(int id) override;
  void Post(std::function<void()> callback) override;

  // Runs the posted calls, then every timer that is due (each at most once per call, as window
  // timers do). Answers whether anything ran.
  bool RunPending();
  // Milliseconds until the next timer is due (-1 when there is none), for blocking waits.
  int64_t MsUntilNextTimer();

private:
  struct Timer {
    int periodMs;
    int64_t dueMs;
    std::function<void()> callback;
  };

  Clock& clock_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
  std::map<int, Timer> timers_;
  int nextId_ = 1;
};

}  // namespace kestrel

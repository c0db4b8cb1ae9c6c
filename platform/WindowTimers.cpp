/*
 * Queues posted calls and periodic timers and runs them when the owning loop calls RunPending.
 * Only the posted list is behind the mutex; the timers have none, so they belong to the loop's
 * thread.
 */
#include "platform/WindowTimers.h"

#include <algorithm>

namespace kestrel {

int QueuedWindowTimers::SetTimer(int periodMs, std::function<void()> callback) {
  const int id = nextId_++;
  periodMs = std::max(periodMs, 1);
  timers_[id] = Timer{periodMs, clock_.NowMs() + periodMs, std::move(callback)};
  return id;
}

void QueuedWindowTimers::KillTimer(int id) { timers_.erase(id); }

void QueuedWindowTimers::Post(std::function<void()> callback) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(callback));
}

bool QueuedWindowTimers::RunPending() {
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(postMutex_);
    // Swapping the list out frees the mutex before the calls run, so a call may Post again; that
    // one waits for the next RunPending.
    posted.swap(posted_);
  }
  bool ran = !posted.empty();
  for (auto& call : posted) call();

  const int64_t now = clock_.NowMs();
  std::vector<int> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.dueMs <= now) due.push_back(id);
  }
  for (int id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // killed by an earlier callback
    // Counted from now, not from the old due time, so missed periods are dropped rather than made
    // up.
    it->second.dueMs = now + it->second.periodMs;
    auto callback = it->second.callback;  // the callback may kill its own timer
    callback();
    ran = true;
  }
  return ran;
}

int64_t QueuedWindowTimers::MsUntilNextTimer() {
  if (timers_.empty()) return -1;
  int64_t next = INT64_MAX;
  for (const auto& [id, timer] : timers_) next = std::min(next, timer.dueMs);
  return std::max<int64_t>(next - clock_.NowMs(), 0);
}

}  // namespace kestrel

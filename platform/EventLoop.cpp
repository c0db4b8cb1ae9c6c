/*
 * Runs the main loop: handle messages, give the idle handler a turn, and wait only when it has no
 * more work. Callbacks go through Dispatch, which hands exceptions to onException_ or lets them
 * out of Run if there is no handler. FakeEventLoop replaces the platform's messages with a queue
 * of closures, run in order before the timers.
 */
#include "platform/EventLoop.h"

namespace kestrel {

void EventLoop::Terminate() {
  // Set before WakeUp, so a loop that wakes finds it.
  terminated_ = true;
  WakeUp();
}

void EventLoop::Run() {
  while (!Terminated()) {
    ProcessMessages();
    if (Terminated()) break;
    // Stays true if the idle handler throws, so a handled failure leads to a wait and not a busy
    // loop.
    bool done = true;
    if (idle_) Dispatch([&] { done = idle_(); });
    if (done && !Terminated()) WaitMessage();
  }
}

int EventLoop::SetTimer(int periodMs, std::function<void()> callback) {
  const int id = timers_.SetTimer(periodMs, std::move(callback));
  WakeUp();
  return id;
}

void EventLoop::KillTimer(int id) { timers_.KillTimer(id); }

void EventLoop::Post(std::function<void()> callback) {
  timers_.Post(std::move(callback));
  WakeUp();
}

void EventLoop::Dispatch(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    if (!onException_) throw;
    onException_(std::current_exception());
  }
}

void EventLoop::RunTimers() {
  Dispatch([this] { timers_.RunPending(); });
}

void EventLoop::DeliverClose() {
  if (Terminated()) return;
  bool canClose = true;
  Dispatch([&] { canClose = !events_ || events_->CloseQuery(); });
  if (canClose) Terminate();
}

// ---- FakeEventLoop

void FakeEventLoop::ProcessMessages() {
  ++ProcessCount;
  if (OnProcess) OnProcess();
  for (;;) {
    std::function<void()> event;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      // Taken out under the lock but run after its release, so an event can queue another without
      // deadlock; that one runs in this same pass.
      event = std::move(queue_.front());
      queue_.pop_front();
    }
    Dispatch(event);
  }
  RunTimers();
}

void FakeEventLoop::WaitMessage() {
  ++WaitCount;
  if (OnWait) OnWait();
  ProcessMessages();
}

void FakeEventLoop::SetActive(bool active) {
  active_ = active;
  Queue([this, active] {
    if (events_) events_->ActiveChanged(active);
  });
}

void FakeEventLoop::QueueKey(const KeyEvent& key) {
  Queue([this, key] {
    if (events_) events_->KeyDown(key);
  });
}

void FakeEventLoop::QueueClose() {
  Queue([this] { DeliverClose(); });
}

void FakeEventLoop::QueuePaint() {
  Queue([this] {
    if (events_) events_->Paint();
  });
}

void FakeEventLoop::Queue(std::function<void()> event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(event));
}

}  // namespace kestrel

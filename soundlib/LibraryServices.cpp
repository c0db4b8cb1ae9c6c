/*
 * Gives the Cantor facade its clock, timers, device and output openers, and runs those timers on a
 * background thread under the lock its caller passes in.
 */
#include "soundlib/LibraryServices.h"

#include <chrono>

#include "platform/CdAudio.h"
#include "platform/Environment.h"
#include "platform/MidiOut.h"

namespace kestrel::soundlib {

TLibraryServices::TLibraryServices() : device_(AudioDevice::Open()) {}

TLibraryServices::~TLibraryServices() { StopTimerThread(); }

TCantorServices TLibraryServices::Services() {
  TCantorServices services;
  services.clock = &clock_;
  services.timers = &timers_;
  services.device = device_.get();
  // The lambda keeps a bare device pointer, as the fields above do, so this object must outlive
  // whatever uses the returned services.
  services.openMidiOut = [device = device_.get()] { return OpenSynthMidiOut(*device); };
  services.openCdAudio = [] { return OpenCdAudio(CdAudioDevicePath(ProcessEnvironment())); };
  return services;
}

void TLibraryServices::StartTimerThread(std::mutex& lock) {
  // Assigning to a std::thread that is still joinable terminates the program, so a running thread
  // is joined first.
  StopTimerThread();
  stopping_ = false;
  thread_ = std::thread([this, &lock] { RunTimers(lock); });
}

void TLibraryServices::StopTimerThread() {
  {
    std::lock_guard guard(threadMutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TLibraryServices::RunTimers(std::mutex& lock) {
  std::unique_lock guard(threadMutex_);
  while (!wake_.wait_for(guard, std::chrono::milliseconds(kTimerStepMs), [this] { return stopping_; })) {
    // Released while the timers run, so StopTimerThread can set stopping_ without waiting for
    // them.
    guard.unlock();
    {
      std::lock_guard library(lock);
      try {
        timers_.RunPending();
      } catch (...) {
        // A timer's failure must not end the thread; the next step runs the timers again.
      }
    }
    guard.lock();
  }
}

}  // namespace kestrel::soundlib

#pragma once
// The services of the sound library inside a host program.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/WindowTimers.h"
#include "soundlib/AudioCantor.h"

namespace kestrel::soundlib {

// The system clock, one audio device (FluidSynth renders into its mix), the CD drive named by the
// environment, and a thread that runs the window timers (wave fades, the CD poll), since a host
// runs no message loop for the library.
class TLibraryServices {
public:
  static constexpr int kTimerStepMs = 10;

  TLibraryServices();
  // Stops the timer thread; the facade made on these services must be gone.
  ~TLibraryServices();
  TLibraryServices(const TLibraryServices&) = delete;
  TLibraryServices& operator=(const TLibraryServices&) = delete;

  TCantorServices Services();

  // Runs the due window timers every step while holding lock, the lock of every export.
  void StartTimerThread(std::mutex& lock);
  // Waits for the thread to end: never call it while holding that lock.
  void StopTimerThread();

private:
  void RunTimers(std::mutex& lock);

  SystemClock clock_;
  std::unique_ptr<AudioDevice> device_;
  QueuedWindowTimers timers_{clock_};
  std::mutex threadMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kestrel::soundlib

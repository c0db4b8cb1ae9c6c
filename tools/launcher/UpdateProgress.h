#pragma once
// What the update's worker thread and the update window share: plain atomics, written by the worker
// and read when the window paints; the cancel request goes the other way.
#include <atomic>
#include <cstdint>

namespace kestrel {

enum UpdatePhase : int { PhaseDownload = 0, PhasePreparation = 1, PhaseInstallation = 2 };

struct UpdateProgress {
  std::atomic<int> Phase = PhaseDownload;
  std::atomic<float> Percent = 0;
  std::atomic<float> Speed = 0;  // Ko/s
  std::atomic<uint64_t> BytesDone = 0;
  std::atomic<uint64_t> BytesTotal = 0;
  std::atomic<bool> CancelRequested = false;

  void Reset() {
    Phase = PhaseDownload;
    Percent = 0;
    Speed = 0;
    BytesDone = 0;
    BytesTotal = 0;
    CancelRequested = false;
  }
};

}  // namespace kestrel

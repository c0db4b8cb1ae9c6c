#pragma once
// The flat sound interface over a facade of its own, for one test: a virtual clock, queued window
// timers, an offline mix and a recording MIDI output. The facade is created with the object and
// released with it.
#include <memory>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "platform/WindowTimers.h"
#include "sound/Cantor.h"

namespace kestrel::test {

class TOfflineCantor {
public:
  TOfflineCantor() {
    TSoundServices services;
    services.clock = &Clock;
    services.timers = &Timers;
    services.device = Device.get();
    services.openMidiOut = [this]() -> std::unique_ptr<MidiOut> { return std::make_unique<RecordingMidiOut>(&Clock); };
    CantorSetServices(services);
    CantorCreate();
  }
  ~TOfflineCantor() {
    CantorRelease();
    CantorSetServices({});
  }
  TOfflineCantor(const TOfflineCantor&) = delete;
  TOfflineCantor& operator=(const TOfflineCantor&) = delete;

  VirtualClock Clock{0};
  QueuedWindowTimers Timers{Clock};
  std::unique_ptr<AudioDevice> Device = AudioDevice::CreateOffline(44100);
};

}  // namespace kestrel::test

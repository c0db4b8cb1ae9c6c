#pragma once
// The platform services the sound facades' players run on.
#include <functional>
#include <memory>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "platform/WindowTimers.h"

namespace kestrel {

// A missing service only removes the players that need it.
struct TSoundServices {
  Clock* clock = nullptr;
  WindowTimers* timers = nullptr;  // main-thread timers and posted calls
  AudioDevice* device = nullptr;
  // Opens the MIDI output for InitMidi; raises EMidiError when there is none.
  std::function<std::unique_ptr<MidiOut>()> openMidiOut;
};

}  // namespace kestrel

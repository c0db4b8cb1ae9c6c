#pragma once
// MIDI output: a General MIDI synthesizer rendered inside the mixer, and a recording fake.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kestrel {

class AudioDevice;
class Clock;

// No MIDI output could be opened; the message is the reason.
class EMidiError : public Exception {
public:
  using Exception::Exception;
};

// Callable from any thread.
class MidiOut {
public:
  virtual ~MidiOut() = default;
  // A packed short message: status | data1 << 8 | data2 << 16.
  virtual void ShortMsg(uint32_t message) = 0;
  // A system-exclusive message with its status byte (0xF0 ... 0xF7).
  virtual void LongMsg(std::span<const uint8_t> data) = 0;
  // All notes off and every channel back to its initial state.
  virtual void Reset() = 0;
};

// The SoundFont used when none is given: $KESTREL_SOUNDFONT, else the General MIDI font Debian ships.
std::filesystem::path DefaultSoundFont();

// FluidSynth with one SoundFont, rendered as a stream of the device's mix. Raises EMidiError when
// the synthesizer or the SoundFont cannot be loaded. The device must outlive it.
std::unique_ptr<MidiOut> OpenSynthMidiOut(AudioDevice& device,
                                          const std::filesystem::path& soundFont = DefaultSoundFont());

// Keeps every message it is sent, with the clock's time when one is given.
class RecordingMidiOut : public MidiOut {
public:
  struct Message {
    int64_t timeMs = 0;
    uint32_t shortMsg = 0;          // 0 for long messages and resets
    std::vector<uint8_t> longMsg;  // empty for short messages
    bool reset = false;
  };

  explicit RecordingMidiOut(Clock* clock = nullptr) : clock_(clock) {}

  void ShortMsg(uint32_t message) override;
  void LongMsg(std::span<const uint8_t> data) override;
  void Reset() override;

  std::vector<Message> Messages() const;
  void Clear();

private:
  void Add(Message message);

  Clock* clock_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

}  // namespace kestrel

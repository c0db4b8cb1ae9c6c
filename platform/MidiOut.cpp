#include "platform/MidiOut.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace kestrel {

std::filesystem::path DefaultSoundFont() {
  if (const char* path = std::getenv("KESTREL_SOUNDFONT"); path && *path) return path;
  return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

namespace {

void QuietLogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// FluidSynth's own API is thread-safe: messages arrive from the timer thread while the audio
// thread renders.
class SynthMidiOut : public MidiOut {
public:
  SynthMidiOut(AudioDevice& device, const std::filesystem::path& soundFont) : device_(device) {
    QuietLogs();
    settings_ = new_fluid_settings();
    if (!settings_) throw EMidiError("The MIDI synthesizer could not be created.");
    fluid_settings_setnum(settings_, "synth.sample-rate", device.SampleRate());
    fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
    // As many voices as the General MIDI synthesizers of the time; bounds the cost of dense songs.
    fluid_settings_setint(settings_, "synth.polyphony", 64);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
      delete_fluid_settings(settings_);
      throw EMidiError("The MIDI synthesizer could not be created.");
    }
    // FluidSynth loads the samples in an OpenMP parallel region, whose pool of threads belongs to
    // the loading thread and lives as long as it. On a thread of our own the pool ends with the
    // load, so no idle thread is left behind (one would run into unmapped code when the sound
    // library is unloaded).
    int fontId = FLUID_FAILED;
    std::thread([&] { fontId = fluid_synth_sfload(synth_, soundFont.c_str(), 1); }).join();
    if (fontId == FLUID_FAILED) {
      delete_fluid_synth(synth_);
      delete_fluid_settings(settings_);
      throw EMidiError("The SoundFont " + soundFont.string() + " could not be loaded.");
    }
    left_.resize(1024);
    right_.resize(1024);
    streamId_ = device_.AddStream([this](float* out, int frames) { Render(out, frames); });
  }

  ~SynthMidiOut() override {
    device_.RemoveStream(streamId_);
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  void ShortMsg(uint32_t message) override {
    const int status = message & 0xFF;
    const int channel = status & 0x0F;
    const int data1 = (message >> 8) & 0x7F;
    const int data2 = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth_, channel, data1); break;
      case 0x90: fluid_synth_noteon(synth_, channel, data1, data2); break;
      case 0xA0: fluid_synth_key_pressure(synth_, channel, data1, data2); break;
      case 0xB0: fluid_synth_cc(synth_, channel, data1, data2); break;
      case 0xC0: fluid_synth_program_change(synth_, channel, data1); break;
      case 0xD0: fluid_synth_channel_pressure(synth_, channel, data1); break;
      case 0xE0: fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7)); break;
      default: break;  // system messages have no meaning for the synthesizer
    }
  }

  void LongMsg(std::span<const uint8_t> data) override {
    // FluidSynth takes the message without its 0xF0 and 0xF7 framing.
    if (data.size() < 2 || data.front() != 0xF0) return;
    size_t length = data.size() - 1;
    if (data.back() == 0xF7) --length;
    fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data.data() + 1), static_cast<int>(length), nullptr,
                      nullptr, nullptr, 0);
  }

  void Reset() override { fluid_synth_system_reset(synth_); }

private:
  // Audio thread.
  void Render(float* out, int frames) {
    int done = 0;
    while (done < frames) {
      const int n = std::min(frames - done, static_cast<int>(left_.size()));
      fluid_synth_write_float(synth_, n, left_.data(), 0, 1, right_.data(), 0, 1);
      for (int i = 0; i < n; ++i) {
        out[2 * (done + i)] = left_[i];
        out[2 * (done + i) + 1] = right_[i];
      }
      done += n;
    }
  }

  AudioDevice& device_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::vector<float> left_;
  std::vector<float> right_;
  int streamId_ = 0;
};

}  // namespace

std::unique_ptr<MidiOut> OpenSynthMidiOut(AudioDevice& device, const std::filesystem::path& soundFont) {
  return std::make_unique<SynthMidiOut>(device, soundFont);
}

void RecordingMidiOut::ShortMsg(uint32_t message) { Add(Message{0, message, {}, false}); }

void RecordingMidiOut::LongMsg(std::span<const uint8_t> data) {
  Add(Message{0, 0, std::vector<uint8_t>(data.begin(), data.end()), false});
}

void RecordingMidiOut::Reset() { Add(Message{0, 0, {}, true}); }

void RecordingMidiOut::Add(Message message) {
  if (clock_) message.timeMs = clock_->NowMs();
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(message));
}

std::vector<RecordingMidiOut::Message> RecordingMidiOut::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void RecordingMidiOut::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
}

}  // namespace kestrel

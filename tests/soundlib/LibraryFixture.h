#pragma once
// The library's facade in-process on fakes: a virtual clock, queued window timers, an offline mix,
// a recording MIDI output and a drive with a scripted disc.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/CdAudio.h"
#include "soundlib/AudioCantor.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel::test {

class LibraryFixture : public ::testing::Test {
protected:
  soundlib::TCantorServices Services() {
    soundlib::TCantorServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.device = device.get();
    services.openMidiOut = [this]() -> std::unique_ptr<MidiOut> {
      if (!midiAvailable) return OpenSynthMidiOut(*device, dir / "missing.sf2");
      auto out = std::make_unique<RecordingMidiOut>(&clock);
      recorder = out.get();
      return out;
    };
    services.openCdAudio = [this] { return drive.Open(); };
    return services;
  }
  // A facade with MIDI and wave output.
  soundlib::TAudioCantor& Start() {
    facade = std::make_unique<soundlib::TAudioCantor>(Services());
    EXPECT_TRUE(facade->InitMidi());
    EXPECT_TRUE(facade->InitWave());
    return *facade;
  }
  // Moves time on in 10 ms steps, running the window timers as the library's timer thread does.
  void Advance(int ms) {
    for (int done = 0; done < ms; done += 10) {
      clock.Advance(std::min(10, ms - done));
      timers.RunPending();
    }
  }
  std::string Wave(const std::string& name) { return copies(name).string(); }
  std::string Midi(const std::string& name, const std::string& events) {
    return MakeMidi(dir, name, "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n" + events + "0, 0, End_of_file\n")
        .string();
  }
  std::string OneNoteMidi(const std::string& name) {
    return Midi(name, "1, 0, Note_on_c, 0, 60, 100\n1, 480, Note_off_c, 0, 60, 0\n1, 960, End_track\n");
  }
  std::string Slot(int slot) { return facade->WavePlayer()->GetBuffer(slot)->FileName(); }

  TempDir dir;
  WaveCopies copies{dir};
  VirtualClock clock{0};
  QueuedWindowTimers timers{clock};
  std::unique_ptr<AudioDevice> device = AudioDevice::CreateOffline(44100);
  FakeCdDrive drive;
  RecordingMidiOut* recorder = nullptr;
  bool midiAvailable = true;
  std::unique_ptr<soundlib::TAudioCantor> facade;
};

}  // namespace kestrel::test

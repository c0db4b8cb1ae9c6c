#pragma once
// The one object through which the game makes sound: MIDI, wave and MP3 music, 16 sound slots.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "platform/WindowTimers.h"
#include "sound/MP3Player.h"
#include "sound/MidiPlay.h"
#include "sound/WavePlayer.h"

namespace kestrel {

// The services the facade's players run on. A missing one only removes the players that need it.
struct TSoundServices {
  Clock* clock = nullptr;
  WindowTimers* timers = nullptr;  // main-thread timers and posted calls
  AudioDevice* device = nullptr;
  // Opens the MIDI output for InitMidi; raises EMidiError when there is none.
  std::function<std::unique_ptr<MidiOut>()> openMidiOut;
};

// Every operation answers false instead of raising.
class TAudioCantor {
public:
  static constexpr int kSlots = 16;

  explicit TAudioCantor(TSoundServices services);
  ~TAudioCantor();
  TAudioCantor(const TAudioCantor&) = delete;
  TAudioCantor& operator=(const TAudioCantor&) = delete;

  bool InitMidi();
  bool InitWave();
  bool TermMidi();
  bool TermWave();

  bool PlayMusic(const std::string& fileName);
  bool StopMusic();
  bool FadeInMusic(int ms);
  bool FadeOutMusic(int ms);
  bool SetMusicVolume(int volume);
  bool SetMusicSpeed(int percent);
  bool SetMusicPanpot(int panpot);
  bool GetMusicPlaying();
  bool GetMusicLooping();

  int FindSound(const std::string& fullName);
  int FindReservedSound(const std::string& fullName);
  int GetFreeSlot();
  bool PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot);
  bool StopSound();
  bool ReserveSound(const std::string& fileName);
  bool CancelSound(const std::string& fileName);
  int GetMidiTick();

  TMidiPlayer* MidiPlayer() const { return midiPlayer_.get(); }
  TWavePlayer* WavePlayer() const { return wavePlayer_.get(); }
  TMP3Player* MP3Player() const { return mp3Player_.get(); }
  bool Reserved(int slot) const { return slot >= 0 && slot < kSlots && reserved_[static_cast<size_t>(slot)]; }
  int LastSlot() const { return lastSlot_; }

  // The name made absolute against the current folder, as slots are identified by it.
  static std::string ExpandName(const std::string& fileName);

private:
  TSoundServices services_;
  std::unique_ptr<TMidiPlayer> midiPlayer_;
  std::unique_ptr<TWavePlayer> wavePlayer_;
  std::unique_ptr<TMP3Player> mp3Player_;
  std::array<bool, kSlots> reserved_{};
  int lastSlot_ = 0;
};

}  // namespace kestrel

/*
 * Declares the owner of the three music players and the sound slots. A player pointer is empty
 * until its player exists, so callers run InitMidi and InitWave before they expect MIDI or wave
 * sound, and can end either one alone with its Term call.
 */
#pragma once
// The one object through which the game makes sound: MIDI, wave and MP3 music, 16 sound slots.
#include <memory>
#include <string>

#include "sound/MP3Player.h"
#include "sound/MidiPlay.h"
#include "sound/SoundServices.h"
#include "sound/SoundSlots.h"
#include "sound/WavePlayer.h"

namespace kestrel {

// Every operation answers false instead of raising.
class TAudioCantor {
public:
  static constexpr int kSlots = TSoundSlots::kSlots;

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

  // The three player getters lend a pointer that is null while the player is absent. Ownership
  // stays here, so the MIDI and wave pointers must not be kept past TermMidi or TermWave.
  TMidiPlayer* MidiPlayer() const { return midiPlayer_.get(); }
  TWavePlayer* WavePlayer() const { return wavePlayer_.get(); }
  TMP3Player* MP3Player() const { return mp3Player_.get(); }
  bool Reserved(int slot) const { return slots_.Reserved(slot); }
  int LastSlot() const { return slots_.LastSlot(); }

private:
  // Declared first and so destroyed last, after the players built from it.
  TSoundServices services_;
  std::unique_ptr<TMidiPlayer> midiPlayer_;
  std::unique_ptr<TWavePlayer> wavePlayer_;
  std::unique_ptr<TMP3Player> mp3Player_;
  // Reaches the wave player through a plain pointer, set by InitWave and cleared by TermWave.
  TSoundSlots slots_;
};

}  // namespace kestrel

#pragma once
// The sound library's facade: MIDI, wave and CD music and the 16 sound slots behind its exports.
#include <memory>
#include <optional>
#include <string>

#include "platform/CdAudio.h"
#include "sound/MidiPlay.h"
#include "sound/SoundServices.h"
#include "sound/SoundSlots.h"
#include "sound/WavePlayer.h"
#include "soundlib/CDPlayer.h"

namespace kestrel::soundlib {

struct TCantorServices : TSoundServices {
  // Opens the CD drive for each play; nullptr when there is none.
  TCDPlayer::DriveOpener openCdAudio;
};

// Every operation answers false instead of raising. MIDI plays through the library's own player
// (the Windows NT branch); there is no MIDI companion program.
class TAudioCantor {
public:
  static constexpr int kSlots = TSoundSlots::kSlots;

  explicit TAudioCantor(TCantorServices services);
  ~TAudioCantor();
  TAudioCantor(const TAudioCantor&) = delete;
  TAudioCantor& operator=(const TAudioCantor&) = delete;

  bool InitMidi();
  bool InitWave();
  bool TermMidi();
  bool TermWave();
  bool CheckValidMidi();
  bool CheckValidWave();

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
  bool PlaySound(const std::string& fileName);
  bool PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot);
  bool StopSound();
  bool CacheSound(const std::string& fileName);
  bool ReserveSound(const std::string& fileName);
  bool CancelSound(const std::string& fileName);
  int GetMidiTick();

  TMidiPlayer* MidiPlayer() const { return midiPlayer_.get(); }
  TWavePlayer* WavePlayer() const { return wavePlayer_.get(); }
  TCDPlayer* CDPlayer() const { return cdPlayer_.get(); }
  bool Reserved(int slot) const { return slots_.Reserved(slot); }
  int LastSlot() const { return slots_.LastSlot(); }

private:
  TCantorServices services_;
  std::unique_ptr<TMidiPlayer> midiPlayer_;
  std::unique_ptr<TWavePlayer> wavePlayer_;
  std::unique_ptr<TCDPlayer> cdPlayer_;
  TSoundSlots slots_;
};

// The track of a CD pseudo-name, whose file-name part is "*CD-" in any letter case followed by
// the track in one to five decimal digits (characters after the ninth do not count). Nothing when
// the name is not one; -1 when its track is not such a number.
std::optional<int> CdTrackOfName(const std::string& name);

}  // namespace kestrel::soundlib

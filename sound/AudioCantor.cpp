/*
 * Spreads music over up to three players, MP3, wave and MIDI, and leaves sound effects to the
 * slots, which work through the wave player. PlayMusic stops whatever plays and picks one player
 * from the file's first four bytes or its extension. Stop, fades, volume, speed and panpot instead
 * go to each player that exists, so nothing here records which one is in use. The MP3 player is
 * made with the object, the other two by InitMidi and InitWave; a player that is absent is passed
 * over.
 */
#include "sound/AudioCantor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/Stream.h"

namespace kestrel {

namespace {

// Compares in lower case, so "song.MP3" counts too. The unsigned char parameter matters because
// tolower is undefined for negative values, which bytes above 127 can be in a plain char.
bool HasMp3Extension(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mp3";
}

}  // namespace

TAudioCantor::TAudioCantor(TSoundServices services) : services_(std::move(services)) {
  // Without MP3 support the game still runs.
  try {
    // The player needs all three services; when one is missing mp3Player_ stays empty, just as
    // when making it raises.
    if (services_.device && services_.timers && services_.clock) {
      mp3Player_ = std::make_unique<TMP3Player>(*services_.device, *services_.timers, *services_.clock);
    }
  } catch (...) {
    mp3Player_.reset();
  }
}

// The players go before services_, which is destroyed only after this body has run.
TAudioCantor::~TAudioCantor() {
  mp3Player_.reset();
  TermMidi();
  TermWave();
}

bool TAudioCantor::InitMidi() {
  return SoundGuard([&] {
    // A repeated call keeps the player it has and does not open the MIDI output again.
    if (midiPlayer_) return true;
    if (!services_.openMidiOut || !services_.clock) return false;
    midiPlayer_ = std::make_unique<TMidiPlayer>(services_.openMidiOut(), *services_.clock);
    return true;
  });
}

bool TAudioCantor::InitWave() {
  return SoundGuard([&] {
    if (!wavePlayer_) {
      if (!services_.device || !services_.timers || !services_.clock) return false;
      wavePlayer_ = std::make_unique<TWavePlayer>(*services_.device, *services_.timers, *services_.clock);
    }
    // Runs on a repeated call too, so the slots end up attached to the current player either way.
    slots_.Attach(wavePlayer_.get());
    return true;
  });
}

bool TAudioCantor::TermMidi() {
  return SoundGuard([&] {
    midiPlayer_.reset();
    return true;
  });
}

bool TAudioCantor::TermWave() {
  return SoundGuard([&] {
    // Detached first, so that the slots never hold a pointer to a destroyed player.
    slots_.Attach(nullptr);
    wavePlayer_.reset();
    return true;
  });
}

bool TAudioCantor::PlayMusic(const std::string& fileName) {
  return SoundGuard([&] {
    // The old music stops before the new file is opened, so a name that cannot be opened leaves
    // silence, not the previous piece.
    StopMusic();
    const std::string full = ExpandFileName(fileName);
    char head[4];
    {
      // The inner block closes the file before a player opens the same path itself.
      TFileStream file(full, TFileMode::OpenRead);
      file.ReadBuffer(head, sizeof head);
    }
    if (std::memcmp(head, "MThd", 4) == 0 && midiPlayer_) {
      midiPlayer_->LoadFromFile(full);
      midiPlayer_->Play();
      return true;
    }
    if (std::memcmp(head, "RIFF", 4) == 0 && wavePlayer_) {
      wavePlayer_->Music().LoadFromFile(full);
      wavePlayer_->Music().Play(100, 100, 50, true);
      return true;
    }
    // The extension is tried last, so a file beginning with "RIFF" goes to the wave player, when
    // there is one, even if it is named .mp3.
    if (HasMp3Extension(full) && mp3Player_) {
      mp3Player_->Play(full);
      return true;
    }
    return false;
  });
}

bool TAudioCantor::StopMusic() {
  return SoundGuard([&] {
    if (mp3Player_) mp3Player_->Stop();
    if (wavePlayer_) wavePlayer_->Music().Stop();
    if (midiPlayer_) midiPlayer_->Stop();
    return true;
  });
}

bool TAudioCantor::FadeInMusic(int ms) {
  return SoundGuard([&] {
    if (mp3Player_) mp3Player_->FadeIn(ms);
    if (wavePlayer_) wavePlayer_->Music().FadeIn(ms);
    if (midiPlayer_) midiPlayer_->FadeIn(ms);
    return true;
  });
}

bool TAudioCantor::FadeOutMusic(int ms) {
  return SoundGuard([&] {
    if (mp3Player_) mp3Player_->FadeOut(ms);
    if (wavePlayer_) wavePlayer_->Music().FadeOut(ms);
    if (midiPlayer_) midiPlayer_->FadeOut(ms);
    return true;
  });
}

// The volume is not kept here: a player made by a later Init call is not told of it. The same
// holds for speed and panpot.
bool TAudioCantor::SetMusicVolume(int volume) {
  return SoundGuard([&] {
    if (mp3Player_) mp3Player_->SetVolume(volume);
    if (wavePlayer_) wavePlayer_->Music().SetVolume(-1, volume);
    if (midiPlayer_) midiPlayer_->SetVolume(volume);
    return true;
  });
}

bool TAudioCantor::SetMusicSpeed(int percent) {
  return SoundGuard([&] {
    if (mp3Player_) mp3Player_->SetSpeed(percent);
    if (wavePlayer_) wavePlayer_->Music().SetSpeed(-1, percent);
    if (midiPlayer_) midiPlayer_->SetSpeed(percent);
    return true;
  });
}

bool TAudioCantor::SetMusicPanpot(int panpot) {
  return SoundGuard([&] {
    if (mp3Player_) mp3Player_->SetPanpot(panpot);
    if (wavePlayer_) wavePlayer_->Music().SetPanpot(-1, panpot);
    if (midiPlayer_) midiPlayer_->SetPanpot(panpot);
    return true;
  });
}

// True as soon as one of the players is playing.
bool TAudioCantor::GetMusicPlaying() {
  return SoundGuard([&] {
    return (mp3Player_ && mp3Player_->Playing()) || (wavePlayer_ && wavePlayer_->Music().IsPlaying()) ||
           (midiPlayer_ && midiPlayer_->Playing());
  });
}

bool TAudioCantor::GetMusicLooping() {
  // Wave music never reports looping.
  return SoundGuard([&] { return (mp3Player_ && mp3Player_->Looped()) || (midiPlayer_ && midiPlayer_->Looped()); });
}

int TAudioCantor::FindSound(const std::string& fullName) { return slots_.FindSound(fullName); }

int TAudioCantor::FindReservedSound(const std::string& fullName) { return slots_.FindReservedSound(fullName); }

int TAudioCantor::GetFreeSlot() { return slots_.GetFreeSlot(); }

// The slot operations are passed straight on, with no SoundGuard at this level.
bool TAudioCantor::PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot) {
  return slots_.PlaySoundEx(fileName, volume, speed, panpot);
}

bool TAudioCantor::StopSound() { return slots_.StopSound(); }

bool TAudioCantor::ReserveSound(const std::string& fileName) { return slots_.ReserveSound(fileName); }

bool TAudioCantor::CancelSound(const std::string& fileName) { return slots_.CancelSound(fileName); }

// Each playing player overwrites the answer of the one before, so MIDI wins over wave and wave
// over MP3: with MP3 at 500 and MIDI at 96 the result is 96. For MP3 and wave it is the player's
// own position, not a MIDI tick. 0 when nothing plays.
int TAudioCantor::GetMidiTick() {
  int tick = 0;
  try {
    if (mp3Player_ && mp3Player_->Playing()) tick = static_cast<int>(mp3Player_->GetPosition());
    if (wavePlayer_ && wavePlayer_->Music().IsPlaying()) tick = static_cast<int>(wavePlayer_->Music().GetPosition());
  } catch (...) {
    tick = 0;
  }
  if (midiPlayer_ && midiPlayer_->Playing()) tick = midiPlayer_->TickPosition();
  return tick;
}

}  // namespace kestrel

/*
 * Routes the library's calls to a CD, a MIDI and a wave player and to the sound slots. The CD
 * player is made in the constructor, the other two by InitMidi and InitWave; a player that does
 * not exist is skipped. PlayMusic picks a player by the name or by the file's first four bytes.
 * Fades, volume, speed and panpot go to both the wave and the MIDI player, since no field records
 * which of them holds the music.
 */
#include "soundlib/AudioCantor.h"

#include <cctype>
#include <cstring>

#include "platform/Stream.h"

namespace kestrel::soundlib {

// Only '/' ends the folder part. "*cd-07" gives 7, "*CD-000123" reads "00012" and gives 12, and
// "*CD-3.mid" gives -1 because the dot is among the five characters read. Five digits cannot
// overflow the int.
std::optional<int> CdTrackOfName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
  if (part.size() < 4) return std::nullopt;
  for (size_t i = 0; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(part[i])) != "*CD-"[i]) return std::nullopt;
  }
  const std::string digits = part.substr(4, 5);
  if (digits.empty()) return -1;
  int track = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    track = track * 10 + (c - '0');
  }
  return track;
}

// A failure here costs only CD play. The drive itself is not opened until a track is played.
TAudioCantor::TAudioCantor(TCantorServices services) : services_(std::move(services)) {
  try {
    if (services_.timers) cdPlayer_ = std::make_unique<TCDPlayer>(services_.openCdAudio, *services_.timers);
  } catch (...) {
    cdPlayer_.reset();
  }
}

TAudioCantor::~TAudioCantor() {
  cdPlayer_.reset();
  TermMidi();
  TermWave();
}

bool TAudioCantor::InitMidi() {
  return SoundGuard([&] {
    if (midiPlayer_) return true;
    if (!services_.openMidiOut || !services_.clock) return false;
    midiPlayer_ =
        std::make_unique<TMidiPlayer>(services_.openMidiOut(), *services_.clock, TMidiPlayerPolicy::Library());
    return true;
  });
}

bool TAudioCantor::InitWave() {
  return SoundGuard([&] {
    if (!wavePlayer_) {
      if (!services_.device || !services_.timers || !services_.clock) return false;
      wavePlayer_ = std::make_unique<TWavePlayer>(*services_.device, *services_.timers, *services_.clock,
                                                  TWavePlayerPolicy::Library());
    }
    // Done on repeated calls too: the same player keeps its reservations, and an attach that
    // failed earlier gets another try.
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
    // slots_ holds a bare pointer, so it must let go before the player is destroyed.
    slots_.Attach(nullptr);
    wavePlayer_.reset();
    return true;
  });
}

bool TAudioCantor::CheckValidMidi() { return midiPlayer_ != nullptr; }

bool TAudioCantor::CheckValidWave() { return wavePlayer_ != nullptr; }

bool TAudioCantor::PlayMusic(const std::string& fileName) {
  return SoundGuard([&] {
    // Stopping comes before the new name is examined, so a call that fails still ends the old
    // music.
    StopMusic();
    const std::string full = ExpandFileName(fileName);
    if (cdPlayer_) {
      // A CD name is settled here and not looked up as a file; -1, 0 or a track beyond the disc
      // answers false. Without a CD player the name is treated as a file name.
      if (const std::optional<int> track = CdTrackOfName(fileName)) {
        return *track >= 0 && cdPlayer_->PlayTrack(*track);
      }
    }
    char head[4];
    {
      // The inner block closes the file before a player opens it again.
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
      // The wave starts at these defaults, so an earlier SetMusicVolume, SetMusicSpeed or
      // SetMusicPanpot does not carry over to it.
      wavePlayer_->Music().Play(100, 100, 50, true);
      return true;
    }
    return false;
  });
}

bool TAudioCantor::StopMusic() {
  return SoundGuard([&] {
    if (cdPlayer_) cdPlayer_->Stop();
    if (wavePlayer_) wavePlayer_->Music().Stop();
    if (midiPlayer_) midiPlayer_->Stop();
    return true;
  });
}

// CD music is not faded and goes on unchanged.
bool TAudioCantor::FadeInMusic(int ms) {
  return SoundGuard([&] {
    if (wavePlayer_) wavePlayer_->Music().FadeIn(ms);
    if (midiPlayer_) midiPlayer_->FadeIn(ms);
    return true;
  });
}

bool TAudioCantor::FadeOutMusic(int ms) {
  return SoundGuard([&] {
    if (wavePlayer_) wavePlayer_->Music().FadeOut(ms);
    if (midiPlayer_) midiPlayer_->FadeOut(ms);
    return true;
  });
}

bool TAudioCantor::SetMusicVolume(int volume) {
  return SoundGuard([&] {
    if (wavePlayer_) wavePlayer_->Music().SetVolume(-1, volume);
    if (midiPlayer_) midiPlayer_->SetVolume(volume);
    return true;
  });
}

bool TAudioCantor::SetMusicSpeed(int percent) {
  return SoundGuard([&] {
    if (wavePlayer_) wavePlayer_->Music().SetSpeed(-1, percent);
    if (midiPlayer_) midiPlayer_->SetSpeed(percent);
    return true;
  });
}

bool TAudioCantor::SetMusicPanpot(int panpot) {
  return SoundGuard([&] {
    if (wavePlayer_) wavePlayer_->Music().SetPanpot(-1, panpot);
    if (midiPlayer_) midiPlayer_->SetPanpot(panpot);
    return true;
  });
}

// A wave faded to silence can still count, as the fade does not stop its voices.
bool TAudioCantor::GetMusicPlaying() {
  return SoundGuard([&] {
    return (cdPlayer_ && cdPlayer_->Playing()) || (wavePlayer_ && wavePlayer_->Music().IsPlaying()) ||
           (midiPlayer_ && midiPlayer_->Playing());
  });
}

// For a CD this turns true once the track has ended and been started again, not at the first play.
bool TAudioCantor::GetMusicLooping() {
  // The music wave is not asked.
  return SoundGuard([&] { return (cdPlayer_ && cdPlayer_->Looped()) || (midiPlayer_ && midiPlayer_->Looped()); });
}

// The name is compared as given, so the caller must expand it first.
int TAudioCantor::FindSound(const std::string& fullName) { return slots_.FindSound(fullName); }

int TAudioCantor::FindReservedSound(const std::string& fullName) { return slots_.FindReservedSound(fullName); }

// Asking also moves the point from which slots are taken in turn when none is free.
int TAudioCantor::GetFreeSlot() { return slots_.GetFreeSlot(); }

bool TAudioCantor::PlaySound(const std::string& fileName) { return PlaySoundEx(fileName, 100, 100, 50); }

bool TAudioCantor::PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot) {
  return slots_.PlaySoundEx(fileName, volume, speed, panpot);
}

bool TAudioCantor::StopSound() { return slots_.StopSound(); }

bool TAudioCantor::CacheSound(const std::string& fileName) { return slots_.CacheSound(fileName); }

bool TAudioCantor::ReserveSound(const std::string& fileName) { return slots_.ReserveSound(fileName); }

bool TAudioCantor::CancelSound(const std::string& fileName) { return slots_.CancelSound(fileName); }

int TAudioCantor::GetMidiTick() { return midiPlayer_ ? midiPlayer_->TickPosition() : 0; }

}  // namespace kestrel::soundlib

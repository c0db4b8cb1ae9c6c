#include "sound/AudioCantor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/Stream.h"

namespace kestrel {

namespace {

// Runs an operation; any failure becomes false.
template <typename F>
bool Guard(F&& operation) {
  try {
    return operation();
  } catch (...) {
    return false;
  }
}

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
    if (services_.device && services_.timers && services_.clock) {
      mp3Player_ = std::make_unique<TMP3Player>(*services_.device, *services_.timers, *services_.clock);
    }
  } catch (...) {
    mp3Player_.reset();
  }
}

TAudioCantor::~TAudioCantor() {
  mp3Player_.reset();
  TermMidi();
  TermWave();
}

std::string TAudioCantor::ExpandName(const std::string& fileName) {
  std::error_code error;
  const auto full = std::filesystem::absolute(std::filesystem::path(fileName), error);
  return error ? fileName : full.lexically_normal().string();
}

bool TAudioCantor::InitMidi() {
  return Guard([&] {
    if (midiPlayer_) return true;
    if (!services_.openMidiOut || !services_.clock) return false;
    midiPlayer_ = std::make_unique<TMidiPlayer>(services_.openMidiOut(), *services_.clock);
    return true;
  });
}

bool TAudioCantor::InitWave() {
  return Guard([&] {
    if (!wavePlayer_) {
      if (!services_.device || !services_.timers || !services_.clock) return false;
      wavePlayer_ = std::make_unique<TWavePlayer>(*services_.device, *services_.timers, *services_.clock);
    }
    wavePlayer_->SetBufferCount(kSlots);
    return true;
  });
}

bool TAudioCantor::TermMidi() {
  return Guard([&] {
    midiPlayer_.reset();
    return true;
  });
}

bool TAudioCantor::TermWave() {
  return Guard([&] {
    wavePlayer_.reset();
    return true;
  });
}

bool TAudioCantor::PlayMusic(const std::string& fileName) {
  return Guard([&] {
    StopMusic();
    const std::string full = ExpandName(fileName);
    char head[4];
    {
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
    if (HasMp3Extension(full) && mp3Player_) {
      mp3Player_->Play(full);
      return true;
    }
    return false;
  });
}

bool TAudioCantor::StopMusic() {
  return Guard([&] {
    if (mp3Player_) mp3Player_->Stop();
    if (wavePlayer_) wavePlayer_->Music().Stop();
    if (midiPlayer_) midiPlayer_->Stop();
    return true;
  });
}

bool TAudioCantor::FadeInMusic(int ms) {
  return Guard([&] {
    if (mp3Player_) mp3Player_->FadeIn(ms);
    if (wavePlayer_) wavePlayer_->Music().FadeIn(ms);
    if (midiPlayer_) midiPlayer_->FadeIn(ms);
    return true;
  });
}

bool TAudioCantor::FadeOutMusic(int ms) {
  return Guard([&] {
    if (mp3Player_) mp3Player_->FadeOut(ms);
    if (wavePlayer_) wavePlayer_->Music().FadeOut(ms);
    if (midiPlayer_) midiPlayer_->FadeOut(ms);
    return true;
  });
}

bool TAudioCantor::SetMusicVolume(int volume) {
  return Guard([&] {
    if (mp3Player_) mp3Player_->SetVolume(volume);
    if (wavePlayer_) wavePlayer_->Music().SetVolume(-1, volume);
    if (midiPlayer_) midiPlayer_->SetVolume(volume);
    return true;
  });
}

bool TAudioCantor::SetMusicSpeed(int percent) {
  return Guard([&] {
    if (mp3Player_) mp3Player_->SetSpeed(percent);
    if (wavePlayer_) wavePlayer_->Music().SetSpeed(-1, percent);
    if (midiPlayer_) midiPlayer_->SetSpeed(percent);
    return true;
  });
}

bool TAudioCantor::SetMusicPanpot(int panpot) {
  return Guard([&] {
    if (mp3Player_) mp3Player_->SetPanpot(panpot);
    if (wavePlayer_) wavePlayer_->Music().SetPanpot(-1, panpot);
    if (midiPlayer_) midiPlayer_->SetPanpot(panpot);
    return true;
  });
}

bool TAudioCantor::GetMusicPlaying() {
  return Guard([&] {
    return (mp3Player_ && mp3Player_->Playing()) || (wavePlayer_ && wavePlayer_->Music().IsPlaying()) ||
           (midiPlayer_ && midiPlayer_->Playing());
  });
}

bool TAudioCantor::GetMusicLooping() {
  // Wave music never reports looping.
  return Guard([&] { return (mp3Player_ && mp3Player_->Looped()) || (midiPlayer_ && midiPlayer_->Looped()); });
}

int TAudioCantor::FindSound(const std::string& fullName) {
  if (!wavePlayer_) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    const TWaveBuffer* buffer = wavePlayer_->GetBuffer(slot);
    if (buffer && buffer->FileName() == fullName) return slot;
  }
  return -1;
}

int TAudioCantor::FindReservedSound(const std::string& fullName) {
  if (!wavePlayer_) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    const TWaveBuffer* buffer = wavePlayer_->GetBuffer(slot);
    if (reserved_[static_cast<size_t>(slot)] && buffer && buffer->FileName() == fullName) return slot;
  }
  return -1;
}

int TAudioCantor::GetFreeSlot() {
  if (!wavePlayer_) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    TWaveBuffer* buffer = wavePlayer_->GetBuffer(slot);
    if (!reserved_[static_cast<size_t>(slot)] && buffer && !buffer->IsPlaying()) {
      lastSlot_ = slot;
      return slot;
    }
  }
  // Every slot is taken: overwrite the oldest choice in turn, reserved or not.
  lastSlot_ = (lastSlot_ + 1) % kSlots;
  return lastSlot_;
}

bool TAudioCantor::PlaySoundEx(const std::string& fileName, int volume, int speed, int panpot) {
  return Guard([&] {
    const std::string full = ExpandName(fileName);
    int slot = FindSound(full);
    if (slot < 0) {
      slot = GetFreeSlot();
      if (slot < 0) return false;
      wavePlayer_->GetBuffer(slot)->LoadFromFile(full);
    }
    wavePlayer_->GetBuffer(slot)->Play(volume, speed, panpot, false);
    return true;
  });
}

bool TAudioCantor::StopSound() {
  return Guard([&] {
    if (!wavePlayer_) return true;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (TWaveBuffer* buffer = wavePlayer_->GetBuffer(slot)) buffer->Stop();
    }
    return true;
  });
}

bool TAudioCantor::ReserveSound(const std::string& fileName) {
  return Guard([&] {
    const std::string full = ExpandName(fileName);
    // Reserving the same file again must not take another slot each time.
    if (FindReservedSound(full) >= 0) return true;
    const int slot = GetFreeSlot();
    if (slot >= 0) {
      wavePlayer_->GetBuffer(slot)->LoadFromFile(full);
      reserved_[static_cast<size_t>(slot)] = true;
    }
    return true;
  });
}

bool TAudioCantor::CancelSound(const std::string& fileName) {
  return Guard([&] {
    const int slot = FindReservedSound(ExpandName(fileName));
    if (slot >= 0) reserved_[static_cast<size_t>(slot)] = false;
    return true;
  });
}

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

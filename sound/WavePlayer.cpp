/*
 * Plays wave files through four device voices per buffer and moves their fades from a window
 * timer. LoadFromFile parses the file, converts it if the policy says so and builds the voices,
 * which Play then uses in rotation. After loading, volume reaches the device through Update, which
 * combines it with the fade level, advances fades by the clock and reloads a buffer whose voice
 * was lost. TWavePlayer owns the buffers and lends them its device, clock and policy.
 */
#include "sound/WavePlayer.h"

#include <algorithm>

#include "platform/Stream.h"
#include "sound/SoundLevels.h"

namespace kestrel {

// ---- TWaveBuffer

template <typename F>
void TWaveBuffer::ForVoices(int voice, F&& apply) {
  if (voice == -1) {
    for (int v = 0; v < kVoices; ++v) apply(v);
  } else if (voice >= 0 && voice < kVoices) {
    apply(voice);
  }
}

void TWaveBuffer::LoadFromFile(const std::filesystem::path& fileName) {
  // Unloading first means that a failed load leaves the buffer empty and nameless, not holding the
  // previous sound.
  Unload();
  TMemoryStream file;
  file.LoadFromFile(fileName);
  const TRiffWave wave = ParseRiffWave(file.Bytes());

  WaveFormat format = wave.Format;
  std::span<const uint8_t> data = wave.Data;
  // Declared outside the branch because data is only a view and must not outlast the bytes it
  // shows.
  ConvertedWave converted;
  if (player_.Policy().ConvertCompressed && format.FormatTag != 1) {
    converted = player_.Policy().ConvertCompressed(format.FormatTag, wave.FmtChunk, wave.Data);
    format = converted.format;
    data = converted.data;
  }

  // The voices are gathered locally so that voices_ receives all four or none; Play relies on this
  // when it tests just the first.
  std::array<std::unique_ptr<SoundBuffer>, kVoices> voices;
  voices[0] = player_.Device().CreateBuffer(format, data);
  voices[0]->SetPan(PanMillibels(50));
  voices[0]->SetVolume(VolumeMillibels(100, 100));
  voices[0]->SetFrequency(static_cast<int>(std::clamp<uint32_t>(format.SamplesPerSec, 100, 100000)));
  for (int v = 1; v < kVoices; ++v) {
    try {
      voices[static_cast<size_t>(v)] = voices[0]->Duplicate();
    } catch (const EDirectSoundError&) {
      // A voice that cannot be duplicated gets a buffer of its own; a failure here ends the load.
      voices[static_cast<size_t>(v)] = player_.Device().CreateBuffer(format, data);
    }
  }

  voices_ = std::move(voices);
  format_ = format;
  sampleRate_ = format.SamplesPerSec;
  // A byte rate of 0 in the file must not become a divisor.
  bytesPerSecond_ = format.AvgBytesPerSec != 0 ? format.AvgBytesPerSec : format.SamplesPerSec * format.BlockAlign;
  panpot_.fill(50);
  volume_.fill(100);
  speed_.fill(100);
  fadingIn_.fill(false);
  fadingOut_.fill(false);
  fadeTime_.fill(0);
  fadeLevel_.fill(100);
  fileName_ = fileName.string();
}

void TWaveBuffer::Unload() {
  Stop();
  for (auto& voice : voices_) voice.reset();
  fileName_.clear();
}

// Voices go 0, 1, 2, 3, 0, so a fifth Play cuts off the first if it still sounds. Clearing the
// voice's fade state keeps an earlier fade from dimming the new sound.
void TWaveBuffer::Play(int volume, int speed, int panpot, bool loop) {
  if (!voices_[0]) return;
  const int v = nextVoice_;
  const auto i = static_cast<size_t>(v);
  fadingIn_[i] = fadingOut_[i] = false;
  fadeTime_[i] = 0;
  fadeLevel_[i] = 100;
  SetVolume(v, volume);
  SetSpeed(v, speed);
  SetPanpot(v, panpot);
  voices_[i]->Stop();
  voices_[i]->SetCurrentPosition(0);
  voices_[i]->Play(loop);
  nextVoice_ = (v + 1) % kVoices;
}

void TWaveBuffer::Stop() {
  for (auto& voice : voices_) {
    if (voice) voice->Stop();
  }
}

void TWaveBuffer::FadeIn(int ms) {
  if (player_.Policy().FadeOnlyOnce && fadingIn_[0]) return;
  const int64_t now = player_.GetClock().NowMs();
  for (size_t v = 0; v < kVoices; ++v) {
    fadingOut_[v] = false;
    if (ms <= 0) {
      fadingIn_[v] = false;
      fadeTime_[v] = 0;
      fadeLevel_[v] = 100;
    } else {
      fadingIn_[v] = true;
      fadeTime_[v] = ms;
      fadeLevel_[v] = 0;
      fadeStart_[v] = now;
    }
  }
  // Applies the new level at once instead of at the next timer tick.
  Update();
}

// The voices are left running when the fade ends, so IsPlaying can still answer true.
void TWaveBuffer::FadeOut(int ms) {
  if (player_.Policy().FadeOnlyOnce && fadingOut_[0]) return;
  const int64_t now = player_.GetClock().NowMs();
  for (size_t v = 0; v < kVoices; ++v) {
    fadingIn_[v] = false;
    if (ms <= 0) {
      fadingOut_[v] = false;
      fadeTime_[v] = 0;
      fadeLevel_[v] = 0;
    } else {
      // A fade-out always starts from full level.
      fadingOut_[v] = true;
      fadeTime_[v] = ms;
      fadeLevel_[v] = 100;
      fadeStart_[v] = now;
    }
  }
  Update();
}

void TWaveBuffer::SetPanpot(int voice, int value) {
  ForVoices(voice, [&](int v) {
    const auto i = static_cast<size_t>(v);
    panpot_[i] = std::clamp(value, 0, 100);
    if (voices_[i]) voices_[i]->SetPan(PanMillibels(panpot_[i]));
  });
}

void TWaveBuffer::SetVolume(int voice, int value) {
  ForVoices(voice, [&](int v) { volume_[static_cast<size_t>(v)] = std::clamp(value, 0, 100); });
  Update();
}

void TWaveBuffer::SetSpeed(int voice, int value) {
  ForVoices(voice, [&](int v) {
    const auto i = static_cast<size_t>(v);
    speed_[i] = std::clamp(value, 1, 10000);
    // Speed 150 on a 22050 Hz wave gives 33075 Hz. The product is 64-bit because the rate comes
    // from the file and the speed can reach 10000; the device is given 100 to 100000 Hz.
    const int64_t hz = int64_t{speed_[i]} * sampleRate_ / 100;
    if (voices_[i]) voices_[i]->SetFrequency(static_cast<int>(std::clamp<int64_t>(hz, 100, 100000)));
  });
}

bool TWaveBuffer::IsPlaying() {
  return std::any_of(voices_.begin(), voices_.end(), [](const auto& voice) {
    return voice && (voice->GetStatus() & SoundBuffer::kStatusPlaying) != 0;
  });
}

void TWaveBuffer::ApplyVolume(int voice) {
  const auto i = static_cast<size_t>(voice);
  voices_[i]->SetVolume(VolumeMillibels(volume_[i], fadeLevel_[i]));
}

void TWaveBuffer::Update() {
  const int64_t now = player_.GetClock().NowMs();
  for (size_t v = 0; v < kVoices; ++v) {
    if (!voices_[v]) continue;
    if ((fadingIn_[v] || fadingOut_[v]) && fadeTime_[v] > 0) {
      // Progress follows elapsed time, so a late timer tick does not stretch the fade.
      const FadeStep step = StepFade(now - fadeStart_[v], fadeTime_[v], fadingOut_[v]);
      fadeLevel_[v] = step.level;
      if (step.done) fadingIn_[v] = fadingOut_[v] = false;
    }
    ApplyVolume(static_cast<int>(v));
    if (voices_[v]->GetStatus() == SoundBuffer::kStatusLost) {
      // LoadFromFile clears fileName_ early, but its argument is a temporary path made from the
      // string, so the name survives.
      LoadFromFile(fileName_);  // rebuilds all four voices
      return;
    }
  }
}

double TWaveBuffer::GetPosition() {
  for (auto& voice : voices_) {
    if (voice && (voice->GetStatus() & SoundBuffer::kStatusPlaying) != 0) {
      // 88200 bytes at 44100 bytes per second give 2.0. This is a place in the wave, so at another
      // speed it does not advance in real time.
      return bytesPerSecond_ == 0 ? 0.0 : static_cast<double>(voice->GetCurrentPosition()) / bytesPerSecond_;
    }
  }
  return 0.0;
}

// ---- TWavePlayer

TWavePlayer::TWavePlayer(AudioDevice& device, WindowTimers& timers, Clock& clock, TWavePlayerPolicy policy)
    : device_(device), timers_(timers), clock_(clock), policy_(policy) {
  // Half a second of 8-bit stereo silence that loops for the player's whole life.
  WaveFormat format;
  format.FormatTag = 1;
  format.Channels = 2;
  format.SamplesPerSec = 22050;
  format.AvgBytesPerSec = 44100;
  format.BlockAlign = 2;
  format.BitsPerSample = 8;
  // 0x80 is the zero level of unsigned 8-bit samples.
  const std::vector<uint8_t> silence(22050, 0x80);
  keepAlive_ = device_.CreateBuffer(format, silence);
  if (policy_.SilentKeepAlive) keepAlive_->SetVolume(kSilentMillibels);
  keepAlive_->Play(true);
  music_ = std::make_unique<TWaveBuffer>(*this);
  // Set last: OnTimer needs music_, and a constructor that throws earlier leaves no timer behind.
  timerId_ = timers_.SetTimer(kTimerPeriodMs, [this] { OnTimer(); });
}

TWavePlayer::~TWavePlayer() {
  // The timer goes first because its callback uses this player and its buffers.
  timers_.KillTimer(timerId_);
  music_.reset();
  buffers_.clear();
  keepAlive_.reset();
}

TWaveBuffer* TWavePlayer::GetBuffer(int index) {
  if (index < 0 || index >= BufferCount()) return nullptr;
  return buffers_[static_cast<size_t>(index)].get();
}

// Shrinking destroys buffers from the end, so pointers to them from GetBuffer become invalid; the
// buffers that stay keep their sounds.
void TWavePlayer::SetBufferCount(int count) {
  count = std::max(count, 0);
  while (BufferCount() > count) buffers_.pop_back();
  while (BufferCount() < count) buffers_.push_back(std::make_unique<TWaveBuffer>(*this));
}

void TWavePlayer::OnTimer() {
  music_->Update();
  for (auto& buffer : buffers_) buffer->Update();
}

}  // namespace kestrel

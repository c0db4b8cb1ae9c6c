/*
 * Plays one MP3 stream at a time and scales its volume by a fade level that a window timer moves.
 * Play opens a fresh stream and gives it an end notice, which crosses from the audio thread
 * through timers.Post to OnEndOfFile, where the stream is rewound and started again. Volume and
 * fade reach the stream together through UpdateFade, while pan and speed are set on it directly.
 */
#include "sound/MP3Player.h"

#include <algorithm>

#include "platform/Stream.h"
#include "sound/SoundLevels.h"

namespace kestrel {

// Lets a notice posted from the audio thread find the player, or learn that it is gone.
struct TMP3Player::Notices {
  TMP3Player* owner;
};

TMP3Player::TMP3Player(AudioDevice& device, WindowTimers& timers, Clock& clock)
    : device_(device), timers_(timers), clock_(clock), notices_(std::make_shared<Notices>(Notices{this})) {
  timerId_ = timers_.SetTimer(kTimerPeriodMs, [this] { UpdateFade(); });
}

TMP3Player::~TMP3Player() {
  timers_.KillTimer(timerId_);
  Stop();
  // Queued notices share this block and can outlive the player; the null turns them into no-ops.
  notices_->owner = nullptr;
}

void TMP3Player::Play(const std::filesystem::path& fileName) {
  Stop();
  TMemoryStream file;
  file.LoadFromFile(fileName);
  try {
    stream_ = Mp3Stream::Open(device_, std::move(file.Bytes()));
  } catch (const EMp3StreamError& error) {
    throw mp3::EDirectShowError(error.ResultName());
  }
  // Captured by value: if Stop raises generation_ from 3 to 4, a notice still carrying 3 is
  // ignored by OnEndOfFile.
  const uint64_t generation = generation_;
  std::shared_ptr<Notices> notices = notices_;
  WindowTimers& timers = timers_;
  // Audio thread: only queue the notice for the main thread.
  stream_->SetEndNotice([&timers, notices, generation] {
    timers.Post([notices, generation] {
      if (notices->owner) notices->owner->OnEndOfFile(generation);
    });
  });
  UpdateFade();
  stream_->Play();
  playing_ = true;
}

void TMP3Player::Stop() {
  stream_.reset();
  ++generation_;
  playing_ = false;
  looped_ = false;
}

void TMP3Player::OnEndOfFile(uint64_t generation) {
  if (generation != generation_ || !stream_) return;
  stream_->SetPositionSeconds(0);
  stream_->Play();
  looped_ = true;
}

void TMP3Player::FadeIn(int ms) {
  // Repeating the call during a running fade-in must not restart it from 0.
  if (fadingIn_) return;
  fadingOut_ = false;
  if (ms <= 0) {
    fadingIn_ = false;
    fadeTime_ = 0;
    fadeLevel_ = 100;
  } else {
    fadingIn_ = true;
    fadeTime_ = ms;
    fadeLevel_ = 0;
    fadeStart_ = clock_.NowMs();
  }
  UpdateFade();
}

void TMP3Player::FadeOut(int ms) {
  if (fadingOut_) return;
  fadingIn_ = false;
  if (ms <= 0) {
    fadingOut_ = false;
    fadeTime_ = 0;
    fadeLevel_ = 0;
  } else {
    fadingOut_ = true;
    fadeTime_ = ms;
    fadeLevel_ = 100;
    fadeStart_ = clock_.NowMs();
  }
  UpdateFade();
}

void TMP3Player::SetPanpot(int value) {
  panpot_ = std::clamp(value, 0, 100);
  if (stream_) stream_->SetPan(PanMillibels(panpot_));
}

void TMP3Player::SetVolume(int value) {
  volume_ = std::clamp(value, 0, 100);
  UpdateFade();
}

void TMP3Player::SetSpeed(int value) {
  speed_ = std::clamp(value, 1, 10000);
  if (stream_) stream_->SetRate(speed_ / 100.0);
}

double TMP3Player::GetPosition() { return stream_ ? stream_->PositionSeconds() : 0.0; }

void TMP3Player::UpdateFade() {
  if ((fadingIn_ || fadingOut_) && fadeTime_ > 0) {
    // A 2000 ms fade-out is at level 75 after 500 ms; at volume 100 that gives 75 * 35 - 3500 =
    // -875.
    const FadeStep step = StepFade(clock_.NowMs() - fadeStart_, fadeTime_, fadingOut_);
    fadeLevel_ = step.level;
    if (step.done) fadingIn_ = fadingOut_ = false;
  }
  if (stream_) stream_->SetVolume(VolumeMillibels(volume_, fadeLevel_));
}

}  // namespace kestrel

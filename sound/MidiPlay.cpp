/*
 * Sends a loaded MIDI song to an output device from a periodic timer and returns to the loop point
 * when the events run out. LoadFromFile fills the song, Play resets the playing state and picks
 * the starting tick, and TimerTick then sends the timed start-up stages followed by the events
 * that have come due. The public methods and the tick share this state under mutex_; the private
 * helpers don't take the lock, so their callers must hold it once the timer runs.
 */
#include "sound/MidiPlay.h"

#include <algorithm>

#include "platform/Stream.h"
#include "sound/SoundLevels.h"

namespace kestrel {

namespace {

constexpr int kTimerPeriodUs = TMidiPlayer::kTimerPeriodMs * 1000;
constexpr int kGmOnDelayMs = 50;
constexpr int kRangeAtMs = 100;
constexpr int kDefaultTempo = 500000;

}  // namespace

TMidiPlayer::TMidiPlayer(std::unique_ptr<MidiOut> midiOut, Clock& clock, TMidiPlayerPolicy policy)
    : out_(std::move(midiOut)), clock_(clock), policy_(policy), timer_(clock.CreateTimer()) {
  UpdateTempo();
  timer_->Start(kTimerPeriodMs, [this] { TimerTick(); });
}

TMidiPlayer::~TMidiPlayer() {
  Stop();
  // Not under the lock: a tick waiting for it would never let the timer stop.
  timer_->Stop();
  out_->Reset();
}

void TMidiPlayer::LoadFromFile(const std::filesystem::path& fileName) {
  {
    // The lock is released before the file is read, so ticks don't wait for the disk. If reading
    // throws, the song and name are already empty and Play returns without starting.
    std::lock_guard lock(mutex_);
    StopLocked();
    song_ = TMidiSong{};
    fileName_.clear();
  }
  TMemoryStream file;
  file.LoadFromFile(fileName);
  TMidiSong song = ReadMidiFile(file.Bytes());

  std::lock_guard lock(mutex_);
  song_ = std::move(song);
  stepTicks_ = int64_t{song_.Division} * kTimerPeriodUs;
  if (policy_.ResetControllersOnLoad) {
    for (int channel = 0; channel < 16; ++channel) SendControl(channel, 121, 0);
  }
  fileName_ = fileName.string();
}

void TMidiPlayer::Play() {
  std::lock_guard lock(mutex_);
  StopLocked();
  if (song_.Events.Count() == 0) return;
  eventIndex_ = 0;
  SetTickPosition(0);
  remainder_ = 0;
  // Volume, pan, speed and fade go back to their defaults here, so settings meant for this song
  // must be made after Play.
  panpot_ = 50;
  volume_ = 100;
  speed_ = 100;
  fadingIn_ = fadingOut_ = false;
  fadeTime_ = 0;
  fadeLevel_ = 100;
  gmOnSent_ = gmOnDone_ = rangeSent_ = volumesSent_ = pansSent_ = false;

  // The first tempo event sets the starting tempo even when it lies later in the song; the default
  // serves songs without one.
  tempo_ = kDefaultTempo;
  for (int i = 0; i < song_.Events.Count(); ++i) {
    const TMidiEvent* event = song_.Events.GetEvent(i);
    if (event->IsTempo()) {
      tempo_ = event->Tempo;
      break;
    }
  }
  UpdateTempo();

  // Skip the silence before the first sounding event, keeping half a beat of it.
  for (int i = 0; i < song_.Events.Count(); ++i) {
    const TMidiEvent* event = song_.Events.GetEvent(i);
    const uint32_t status = event->Message & 0xF0;
    const bool noteOn = status == 0x90;
    const bool loopPoint = status == 0xB0 && ((event->Message >> 8) & 0xFF) == 111;
    if (noteOn || loopPoint || (policy_.SysExStartsSong && event->IsSysEx())) {
      // With Division 480 and a first note at tick 1920, the song starts at 1680. eventIndex_
      // stays 0, so the skipped programs and controllers are still sent, as already due, once the
      // start-up is over.
      SetTickPosition(std::max<int64_t>(0, int64_t{event->Time} - song_.Division / 2));
      break;
    }
  }

  std::fill(std::begin(channelVolume_), std::end(channelVolume_), 100);
  std::fill(std::begin(channelPan_), std::end(channelPan_), 64);
  looped_ = false;
  startTime_ = clock_.NowMs();
  playing_ = true;
}

void TMidiPlayer::Stop() {
  std::lock_guard lock(mutex_);
  StopLocked();
}

void TMidiPlayer::StopLocked() {
  if (!playing_) return;
  playing_ = false;
  looped_ = false;
  for (int channel = 0; channel < 16; ++channel) {
    // Sustain is released before all notes off, because a held pedal would keep the notes
    // sounding.
    SendControl(channel, 64, 0);
    SendControl(channel, 123, 0);
  }
}

void TMidiPlayer::FadeIn(int ms) {
  std::lock_guard lock(mutex_);
  const int64_t now = clock_.NowMs();
  fadingOut_ = false;
  if (ms <= 0) {
    fadingIn_ = false;
    fadeTime_ = 0;
    fadeLevel_ = 100;
  } else {
    fadingIn_ = true;
    fadeTime_ = ms;
    fadeLevel_ = 0;
    fadeStartLevel_ = 0;
    fadeStart_ = now;
  }
  // Before the volume stage has run, only the state changes; that stage then sends the result.
  if (volumesSent_) UpdateVolumes(now);
}

void TMidiPlayer::FadeOut(int ms) {
  std::lock_guard lock(mutex_);
  const int64_t now = clock_.NowMs();
  fadingIn_ = false;
  if (ms <= 0) {
    fadingOut_ = false;
    fadeTime_ = 0;
    fadeLevel_ = 0;
  } else {
    fadingOut_ = true;
    fadeTime_ = ms;
    // Starts from the level reached so far, so cutting a fade-in short makes no jump. StepFade
    // still moves 100 points per fadeTime_: from level 40, a 1000 ms fade-out is over after about
    // 400 ms.
    fadeStartLevel_ = fadeLevel_;
    fadeStart_ = now;
  }
  if (volumesSent_) UpdateVolumes(now);
}

void TMidiPlayer::SetPanpot(int value) {
  std::lock_guard lock(mutex_);
  panpot_ = std::clamp(value, 0, 100);
  if (pansSent_) SendPanpots();
}

void TMidiPlayer::SetVolume(int value) {
  std::lock_guard lock(mutex_);
  volume_ = std::clamp(value, 0, 100);
  if (volumesSent_) UpdateVolumes(clock_.NowMs());
}

void TMidiPlayer::SetSpeed(int percent) {
  std::lock_guard lock(mutex_);
  speed_ = std::clamp(percent, 1, 10000);
  UpdateTempo();
}

bool TMidiPlayer::Playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

bool TMidiPlayer::Looped() const {
  std::lock_guard lock(mutex_);
  return looped_;
}

std::string TMidiPlayer::FileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}

int32_t TMidiPlayer::TickLength() const {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(tickLength_);
}

int32_t TMidiPlayer::TickDivisor() const {
  std::lock_guard lock(mutex_);
  return tickDivisor_;
}

int TMidiPlayer::FadeLevel() const {
  std::lock_guard lock(mutex_);
  return fadeLevel_;
}

void TMidiPlayer::UpdateTempo() {
  // A tick length of 0 (tempo 0) would divide by zero in AdvanceTicks.
  const int64_t length = std::max<int64_t>(int64_t{tempo_} * 100 / speed_, 1);
  // Split the length into a quotient that fits 16 bits and the divisor that loses the least.
  int bestDivisor = 0;
  int64_t bestRest = 0;
  // For 500000, divisors 1 to 7 leave quotients of 65536 or more; 8 gives 62500 with rest 0 and is
  // kept, since a later divisor must have a strictly smaller rest.
  for (int i = 1; i <= 128; ++i) {
    if (length / i >= 65536) continue;
    const int64_t rest = length % i;
    if (bestDivisor == 0 || rest < bestRest) {
      bestDivisor = i;
      bestRest = rest;
    }
  }
  // Reached from a length of 128 * 65536 = 8388608 up. Tempo 500000 at speed 1 gives 50000000,
  // which becomes 48828 * 1024 = 49999872.
  if (bestDivisor == 0) bestDivisor = 1024;
  tickQuotient_ = length / bestDivisor;
  tickDivisor_ = bestDivisor;
  tickLength_ = tickQuotient_ * tickDivisor_;
}

void TMidiPlayer::SendControl(int channel, int controller, int value) {
  out_->ShortMsg(static_cast<uint32_t>(0xB0 | channel) | (static_cast<uint32_t>(controller) << 8) |
                 (static_cast<uint32_t>(value) << 16));
}

void TMidiPlayer::UpdateVolumes(int64_t now) {
  if (fadeTime_ > 0 && (fadingIn_ || fadingOut_)) {
    const FadeStep step = StepFade(now - fadeStart_, fadeTime_, fadingOut_, fadeStartLevel_);
    fadeLevel_ = step.level;
    if (step.done) fadingIn_ = fadingOut_ = false;
  }
  for (int channel = 0; channel < 16; ++channel) {
    // Scales the file's own channel volume, so repeated changes don't add up: channel volume 100
    // at volume 50 and fade level 50 gives 50, then 25.
    const int64_t value = MulDiv(MulDiv(channelVolume_[channel], volume_, 100), fadeLevel_, 100);
    SendControl(channel, 7, static_cast<int>(std::clamp<int64_t>(value, 0, 127)));
  }
  lastVolumeTime_ = now;
}

void TMidiPlayer::SendPanpots() {
  for (int channel = 0; channel < 16; ++channel) {
    // A panpot of 50 leaves the channel's pan alone; 0 and 100 shift it by -100 and +100, so a
    // centred 64 ends at the limits 0 and 127.
    SendControl(channel, 10, std::clamp(channelPan_[channel] + 2 * panpot_ - 100, 0, 127));
  }
}

void TMidiPlayer::SetTickPosition(int64_t value) {
  tickPosition_.store(static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)), std::memory_order_relaxed);
}

void TMidiPlayer::AdvanceTicks() {
  // The remainder carries fractions of a tick between periods. With Division 480 and a tick length
  // of 500000, the first period gives 0 ticks and rest 480000, the second 960000, so 1 tick and
  // rest 460000.
  const int64_t budget = stepTicks_ + remainder_;
  SetTickPosition(int64_t{TickPosition()} + budget / tickLength_);
  remainder_ = budget % tickLength_;
}

void TMidiPlayer::SendSysEx(size_t index, int64_t now) {
  if (index >= song_.SysExList.size()) return;
  out_->LongMsg(song_.SysExList[index]);
  if (index == 0) {
    gmOnDone_ = true;
    // Later stages count from the actual send: if it happens at 1052, startTime_ becomes 1002 and
    // the pitch-bend range is due at 1102.
    startTime_ = now - kGmOnDelayMs;
  }
}

void TMidiPlayer::TimerTick() {
  std::lock_guard lock(mutex_);
  if (!playing_) return;
  const int64_t now = clock_.NowMs();

  // Start-up: General MIDI on, pitch-bend range, volumes and pans, one stage per tick.
  if (!gmOnSent_) {
    if (now >= startTime_ + kGmOnDelayMs) {
      SendSysEx(0, now);
      gmOnSent_ = true;
    }
    return;
  }
  if (!gmOnDone_) return;
  if (policy_.SendPitchBendRange && !rangeSent_) {
    if (now >= startTime_ + kRangeAtMs) {
      for (int channel = 0; channel < 16; ++channel) {
        // Controllers 101 and 100 select registered parameter 0, the bend range; 6 and 38 then set
        // it to 2 semitones and 0 cents.
        SendControl(channel, 101, 0);
        SendControl(channel, 100, 0);
        SendControl(channel, 6, 2);
        SendControl(channel, 38, 0);
      }
      rangeSent_ = true;
    }
    return;
  }
  if (!volumesSent_) {
    if (now >= startTime_ + policy_.VolumesAtMs) {
      UpdateVolumes(now);
      volumesSent_ = true;
    }
    return;
  }
  if (!pansSent_) {
    if (now >= startTime_ + policy_.PansAtMs) {
      SendPanpots();
      pansSent_ = true;
    }
    return;
  }
  if (now <= startTime_ + policy_.EventsAfterMs) return;

  AdvanceTicks();
  if ((fadingIn_ || fadingOut_) && now >= lastVolumeTime_ + 100) UpdateVolumes(now);

  const TMidiEventList& events = song_.Events;
  for (;;) {
    if (eventIndex_ >= events.Count()) {
      looped_ = true;
      // The index stays at the end, so later ticks stop here too while playing_ remains true.
      // Jumping back would make the looped events due at once, and this loop could go round
      // without end.
      if (song_.LoopTime >= song_.LastEventTime) break;  // nothing after the loop point: silence
      eventIndex_ = song_.LoopIndex;
      SetTickPosition(events.GetEvent(eventIndex_)->Time);
      remainder_ = 0;
    }
    const TMidiEvent& event = *events.GetEvent(eventIndex_);
    if (TickPosition() < event.Time) break;
    // Advanced before the event is handled, so leaving the loop after a system-exclusive message
    // resumes with the next event.
    ++eventIndex_;
    if (event.Message != 0) {
      const uint32_t status = event.Message & 0xFF;
      const int channel = static_cast<int>(status & 0x0F);
      const int controller = (event.Message >> 8) & 0xFF;
      const int value = (event.Message >> 16) & 0xFF;
      if ((status & 0xF0) == 0xB0 && controller == 7) {
        // Kept unscaled, so that UpdateVolumes can work out the level again when the volume or
        // fade changes.
        channelVolume_[channel] = value;
        SendControl(channel, 7, std::clamp(value * volume_ / 100 * fadeLevel_ / 100, 0, 127));
      } else if ((status & 0xF0) == 0xB0 && controller == 10) {
        channelPan_[channel] = value;
        SendControl(channel, 10, std::clamp(value + 2 * panpot_ - 100, 0, 127));
      } else {
        out_->ShortMsg(event.Message);
      }
    } else if (event.IsTempo()) {
      tempo_ = event.Tempo;
      UpdateTempo();
    } else if (event.IsSysEx()) {
      SendSysEx(static_cast<size_t>(event.SysExIndex), now);
      break;  // at most one system-exclusive message per tick
    }
  }
}

}  // namespace kestrel

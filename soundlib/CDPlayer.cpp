/*
 * Repeats a CD track by polling the drive and starting the play again after its end. PlayTrack
 * opens the drive, starts the track and sets the timer; Poll restarts through StartPlay and keeps
 * that timer. Stop undoes it all and may be called repeatedly.
 */
#include "soundlib/CDPlayer.h"

namespace kestrel::soundlib {

TCDPlayer::TCDPlayer(DriveOpener openDrive, WindowTimers& timers)
    : openDrive_(std::move(openDrive)), timers_(timers) {}

TCDPlayer::~TCDPlayer() { Stop(); }

bool TCDPlayer::PlayTrack(int track) {
  Stop();
  drive_ = openDrive_ ? openDrive_() : nullptr;
  if (!drive_) return false;
  trackCount_ = drive_->TrackCount();
  track_ = track;
  if (track < 1 || track > trackCount_ || !StartPlay()) {
    Stop();
    return false;
  }
  playing_ = true;
  pollTimer_ = timers_.SetTimer(kPollMs, [this, generation = generation_] { Poll(generation); });
  return true;
}

// Track 3 of 12 plays up to track 4; track 12 passes 0, for the end of the disc.
bool TCDPlayer::StartPlay() {
  heardPlaying_ = false;
  return drive_->Play(track_, track_ < trackCount_ ? track_ + 1 : 0);
}

void TCDPlayer::Stop() {
  track_ = 0;
  if (drive_) drive_->Stop();
  playing_ = false;
  looped_ = false;
  drive_.reset();
  if (pollTimer_ != 0) timers_.KillTimer(pollTimer_);
  pollTimer_ = 0;
  // A poll still pending after the timer is killed then fails the generation test.
  ++generation_;
}

void TCDPlayer::Poll(uint32_t generation) {
  if (generation != generation_ || track_ == 0 || !drive_) return;
  const CdAudioStatus status = drive_->Status();
  if (status == CdAudioStatus::Playing) {
    heardPlaying_ = true;
  } else if (status == CdAudioStatus::Ended && heardPlaying_) {
    if (StartPlay()) {
      looped_ = true;
    } else {
      Stop();  // the disc went away
    }
  }
}

}  // namespace kestrel::soundlib

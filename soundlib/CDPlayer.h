#pragma once
// One audio track of a CD, repeated for ever.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/CdAudio.h"
#include "platform/WindowTimers.h"

namespace kestrel::soundlib {

class TCDPlayer {
public:
  static constexpr int kPollMs = 250;
  using DriveOpener = std::function<std::unique_ptr<CdAudio>()>;

  // The drive is opened anew at every PlayTrack; its status is polled on the window timers.
  TCDPlayer(DriveOpener openDrive, WindowTimers& timers);
  ~TCDPlayer();
  TCDPlayer(const TCDPlayer&) = delete;
  TCDPlayer& operator=(const TCDPlayer&) = delete;

  // Stops, then plays track to the start of the next one (the last track to the end of the disc)
  // and repeats it whenever it ends. False, with nothing playing, when the drive cannot be
  // opened, holds no disc or no audio track of that number, or refuses to play.
  bool PlayTrack(int track);
  void Stop();

  int Track() const { return track_; }
  int TrackCount() const { return trackCount_; }
  bool Playing() const { return playing_; }
  bool Looped() const { return looped_; }

private:
  bool StartPlay();
  void Poll(uint32_t generation);

  DriveOpener openDrive_;
  WindowTimers& timers_;
  std::unique_ptr<CdAudio> drive_;
  int trackCount_ = 0;
  int track_ = 0;
  bool playing_ = false;
  bool looped_ = false;
  // Every PlayTrack and Stop starts a new generation; a poll of an older one does nothing.
  uint32_t generation_ = 0;
  // The drive reported this play as playing: only then is an end its own and not a late report.
  bool heardPlaying_ = false;
  int pollTimer_ = 0;
};

}  // namespace kestrel::soundlib

#pragma once
// Audio tracks of a CD, played by the drive through its own audio output.
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Environment.h"

namespace kestrel {

enum class CdAudioStatus {
  Playing,
  Paused,
  Ended,    // the play reached its end point, failed or has no status any more
  Unknown,  // the drive cannot tell
};

// One open handle on a drive; closed when destroyed. Calls on a drive without a disc answer
// 0, false or Unknown.
class CdAudio {
public:
  virtual ~CdAudio() = default;
  // Number of the last track on the disc; 0 without a disc.
  virtual int TrackCount() = 0;
  // Plays track from its start to the start of endTrack, or to the end of the disc when endTrack
  // is 0. False when the track is not an audio track of the disc or the drive refuses.
  virtual bool Play(int track, int endTrack) = 0;
  virtual CdAudioStatus Status() = 0;
  virtual void Stop() = 0;
};

// $KESTREL_CDROM, else /dev/cdrom.
std::filesystem::path CdAudioDevicePath(const Environment& environment);
// Opens the drive (without waiting for a disc); nullptr when it cannot be opened.
std::unique_ptr<CdAudio> OpenCdAudio(const std::filesystem::path& device);

// A drive and disc that exist only in memory. Tests set the disc, read what was asked and end
// a play when they like.
class FakeCdDrive {
public:
  struct PlayRequest {
    int track;
    int endTrack;
    bool operator==(const PlayRequest&) const = default;
  };

  bool present = true;     // false: the drive cannot be opened
  int trackCount = 0;      // 0: no disc
  bool refusePlay = false;
  CdAudioStatus status = CdAudioStatus::Unknown;
  // Answered before status, one a read: reports that arrive late.
  std::deque<CdAudioStatus> pendingStatuses;

  std::vector<PlayRequest> plays;
  int stops = 0;
  int openHandles = 0;

  // The play reaches its end point.
  void EndPlay() { status = CdAudioStatus::Ended; }
  // A handle on this drive; it must not outlive the drive. nullptr when not present.
  std::unique_ptr<CdAudio> Open();
};

}  // namespace kestrel

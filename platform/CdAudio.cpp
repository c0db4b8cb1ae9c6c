/*
 * Plays CD audio tracks through the Linux CD-ROM ioctls, and offers an in-memory drive behind the
 * same interface. A handle on a real drive owns its file descriptor and keeps nothing about the
 * disc between calls, so the table of contents is read again for each play. An in-memory handle
 * has no state of its own either: it reads and changes the drive object it was opened from.
 */
#include "platform/CdAudio.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrel {

namespace {

// The Linux CD-ROM ioctls on an open device node.
class LinuxCdAudio : public CdAudio {
public:
  explicit LinuxCdAudio(int fd) : fd_(fd) {}
  ~LinuxCdAudio() override { ::close(fd_); }

  int TrackCount() override {
    cdrom_tochdr header{};
    if (::ioctl(fd_, CDROMREADTOCHDR, &header) != 0) return 0;
    return header.cdth_trk1;
  }

  // Turns a track range into start and end addresses. On a disc with audio tracks 1 to 5, Play(2,
  // 4) covers tracks 2 and 3, and Play(5, 0) runs up to the lead-out, the entry that marks the end
  // of the disc.
  bool Play(int track, int endTrack) override {
    cdrom_tochdr header{};
    if (::ioctl(fd_, CDROMREADTOCHDR, &header) != 0) return false;
    if (track < header.cdth_trk0 || track > header.cdth_trk1) return false;
    if (endTrack != 0 && (endTrack <= track || endTrack > header.cdth_trk1)) return false;
    cdrom_tocentry from{};
    if (!ReadEntry(track, from) || (from.cdte_ctrl & CDROM_DATA_TRACK) != 0) return false;
    cdrom_tocentry to{};
    if (!ReadEntry(endTrack != 0 ? endTrack : CDROM_LEADOUT, to)) return false;
    cdrom_msf msf{};
    msf.cdmsf_min0 = from.cdte_addr.msf.minute;
    msf.cdmsf_sec0 = from.cdte_addr.msf.second;
    msf.cdmsf_frame0 = from.cdte_addr.msf.frame;
    msf.cdmsf_min1 = to.cdte_addr.msf.minute;
    msf.cdmsf_sec1 = to.cdte_addr.msf.second;
    msf.cdmsf_frame1 = to.cdte_addr.msf.frame;
    return ::ioctl(fd_, CDROMPLAYMSF, &msf) == 0;
  }

  CdAudioStatus Status() override {
    cdrom_subchnl channel{};
    channel.cdsc_format = CDROM_MSF;
    if (::ioctl(fd_, CDROMSUBCHNL, &channel) != 0) return CdAudioStatus::Unknown;
    switch (channel.cdsc_audiostatus) {
      case CDROM_AUDIO_PLAY: return CdAudioStatus::Playing;
      case CDROM_AUDIO_PAUSED: return CdAudioStatus::Paused;
      case CDROM_AUDIO_COMPLETED:
      case CDROM_AUDIO_ERROR:
      case CDROM_AUDIO_NO_STATUS: return CdAudioStatus::Ended;
      default: return CdAudioStatus::Unknown;
    }
  }

  void Stop() override { ::ioctl(fd_, CDROMSTOP); }

private:
  bool ReadEntry(int track, cdrom_tocentry& entry) {
    entry.cdte_track = static_cast<__u8>(track);
    // The address comes back in a union, and Play copies its minute, second and frame, so this
    // format must be requested.
    entry.cdte_format = CDROM_MSF;
    return ::ioctl(fd_, CDROMREADTOCENTRY, &entry) == 0;
  }

  int fd_;
};

// A handle on a FakeCdDrive.
class FakeCdAudio : public CdAudio {
public:
  explicit FakeCdAudio(FakeCdDrive& drive) : drive_(drive) { ++drive_.openHandles; }
  ~FakeCdAudio() override { --drive_.openHandles; }

  int TrackCount() override { return drive_.trackCount; }

  bool Play(int track, int endTrack) override {
    // With trackCount 0 no track passes. A refused request is not recorded and leaves the status
    // alone; an accepted one is stored with endTrack unchecked.
    if (drive_.refusePlay || track < 1 || track > drive_.trackCount) return false;
    drive_.plays.push_back({track, endTrack});
    drive_.status = CdAudioStatus::Playing;
    return true;
  }

  CdAudioStatus Status() override {
    // With Playing queued and status at Ended, the first read answers Playing and the second
    // Ended.
    if (drive_.pendingStatuses.empty()) return drive_.status;
    const CdAudioStatus status = drive_.pendingStatuses.front();
    drive_.pendingStatuses.pop_front();
    return status;
  }

  void Stop() override {
    ++drive_.stops;
    drive_.status = CdAudioStatus::Ended;
  }

private:
  FakeCdDrive& drive_;
};

}  // namespace

std::filesystem::path CdAudioDevicePath(const Environment& environment) {
  // A variable that is set but empty counts as unset.
  if (auto path = environment("KESTREL_CDROM"); path && !path->empty()) return *path;
  return "/dev/cdrom";
}

std::unique_ptr<CdAudio> OpenCdAudio(const std::filesystem::path& device) {
  // Without O_NONBLOCK the open waits for a disc, or fails on an empty tray.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<LinuxCdAudio>(fd);
}

std::unique_ptr<CdAudio> FakeCdDrive::Open() {
  if (!present) return nullptr;
  return std::make_unique<FakeCdAudio>(*this);
}

}  // namespace kestrel

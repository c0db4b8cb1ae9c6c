#pragma once
// MP3 music: decoded into the mix, looped by rewinding when the end is reported.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Mp3Stream.h"
#include "platform/WindowTimers.h"

namespace kestrel {

namespace mp3 {
// A file the decoder cannot play; the message names the result ("VFW_E_UNSUPPORTED_STREAM").
class EDirectShowError : public Exception {
public:
  explicit EDirectShowError(const std::string& resultName) : Exception("DirectShow Error\r(" + resultName + ")") {}
};
}  // namespace mp3

class TMP3Player {
public:
  static constexpr int kTimerPeriodMs = 50;

  // Main thread only; end-of-file notices come back through timers.Post.
  TMP3Player(AudioDevice& device, WindowTimers& timers, Clock& clock);
  ~TMP3Player();
  TMP3Player(const TMP3Player&) = delete;
  TMP3Player& operator=(const TMP3Player&) = delete;

  // Stops, then plays the file from its start at the current volume and fade level (pan and
  // speed are not carried over). mp3::EDirectShowError when it cannot be decoded.
  void Play(const std::filesystem::path& fileName);
  // Also drops end-of-file notices still queued for the stopped file.
  void Stop();
  void FadeIn(int ms);
  void FadeOut(int ms);
  void SetPanpot(int value);
  void SetVolume(int value);
  void SetSpeed(int value);
  double GetPosition();
  bool Playing() const { return playing_; }
  bool Looped() const { return looped_; }
  // The 50 ms timer's work, also run by the setters.
  void UpdateFade();

  int FadeLevel() const { return fadeLevel_; }
  Mp3Stream* Stream() const { return stream_.get(); }

private:
  struct Notices;
  void OnEndOfFile(uint64_t generation);

  AudioDevice& device_;
  WindowTimers& timers_;
  Clock& clock_;
  std::unique_ptr<Mp3Stream> stream_;
  std::shared_ptr<Notices> notices_;
  uint64_t generation_ = 0;
  bool playing_ = false;
  bool looped_ = false;
  int panpot_ = 50;
  int volume_ = 100;
  int speed_ = 100;
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  int fadeTime_ = 0;
  int fadeLevel_ = 100;
  int64_t fadeStart_ = 0;
  int timerId_ = 0;
};

}  // namespace kestrel

#pragma once
// MP3 decoding into the mixer as a pulled stream.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kestrel {

class AudioDevice;

// The data is not an MP3 stream (or the decoder failed); the result name says which.
class EMp3StreamError : public Exception {
public:
  explicit EMp3StreamError(const std::string& resultName) : Exception(resultName), resultName_(resultName) {}
  const std::string& ResultName() const { return resultName_; }

private:
  std::string resultName_;
};

// One MP3 file held in memory, decoded on the audio thread while it plays. Stopped when made.
// Callable from the main thread; the device must outlive it.
class Mp3Stream {
public:
  // Raises EMp3StreamError when the bytes do not start as an MP3 file does, or no MPEG audio can be
  // decoded from them.
  static std::unique_ptr<Mp3Stream> Open(AudioDevice& device, std::vector<uint8_t> bytes);

  virtual ~Mp3Stream() = default;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool Playing() = 0;
  virtual double PositionSeconds() = 0;
  virtual void SetPositionSeconds(double seconds) = 0;
  // Playback speed factor (1 = normal), 0.01..100.
  virtual void SetRate(double rate) = 0;
  // Level and balance in hundredths of a decibel, as for SoundBuffer.
  virtual void SetVolume(int millibels) = 0;
  virtual void SetPan(int millibels) = 0;
  virtual int SampleRate() const = 0;
  // Called once on the audio thread each time the stream plays to its end and stops. It must not
  // wait on the main thread.
  virtual void SetEndNotice(std::function<void()> notice) = 0;

  // Decodes the whole stream (no device) into interleaved stereo floats at the stream's rate.
  static std::vector<float> DecodeAll(const std::vector<uint8_t>& bytes, int* sampleRate);
};

}  // namespace kestrel

/*
 * Decodes an MP3 held in memory to stereo floats and feeds it to an audio device at a variable
 * speed. mpg123 reads the bytes through callbacks; the device's own callback pulls decoded blocks,
 * interpolates between two neighbouring frames and applies the gains. The control methods and that
 * callback share the decoder and the resampler state under one mutex. After a seek of the decoder
 * the resampler must be rewound too, or frames from the old position would still sound.
 */
#include "platform/Mp3Stream.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/AudioDevice.h"
#include "platform/Mp3Frames.h"

namespace kestrel {

namespace {

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

struct MemoryReader {
  const std::vector<uint8_t>* bytes = nullptr;
  int64_t position = 0;
};

ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  auto* reader = static_cast<MemoryReader*>(handle);
  const int64_t size = static_cast<int64_t>(reader->bytes->size());
  // The position may lie past the end after a seek; the lower bound of 0 turns that into an
  // ordinary end of file instead of a negative count.
  const int64_t n = std::clamp<int64_t>(size - reader->position, 0, static_cast<int64_t>(count));
  if (n > 0) std::memcpy(buffer, reader->bytes->data() + reader->position, static_cast<size_t>(n));
  reader->position += n;
  return static_cast<ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(handle);
  int64_t target = offset;
  if (whence == SEEK_CUR) target += reader->position;
  if (whence == SEEK_END) target += static_cast<int64_t>(reader->bytes->size());
  // A target before the start is refused and the position stays as it was. One past the end is
  // accepted, and the next read gives 0 bytes.
  if (target < 0) return -1;
  reader->position = target;
  return static_cast<off_t>(target);
}

// An mpg123 handle reading from bytes held by the caller, always giving stereo floats.
class Decoder {
public:
  explicit Decoder(const std::vector<uint8_t>& bytes) {
    // The decoder would find frame headers anywhere in any data after skipping what it cannot read.
    if (!StartsAsMp3(bytes)) throw EMp3StreamError("VFW_E_UNSUPPORTED_STREAM");
    InitLibrary();
    // Only the address is kept, so the vector must outlive the decoder and stay unchanged.
    reader_.bytes = &bytes;
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_) throw EMp3StreamError("E_OUTOFMEMORY");
    // A broken frame ends the stream rather than a search through what follows for the next one.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_NO_RESYNC, 0);
    // Clears the accepted formats, then allows stereo float at each rate the library supports. The
    // file keeps its own rate, and Read can count on two floats per frame.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_replace_reader_handle(handle_, &ReadMemory, &SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, &reader_) != MPG123_OK ||
        mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
      // The destructor does not run when a constructor throws, so the handle has to be freed here.
      mpg123_delete(handle_);
      throw EMp3StreamError("VFW_E_UNSUPPORTED_STREAM");
    }
    rate_ = static_cast<int>(rate);
  }
  ~Decoder() {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  int Rate() const { return rate_; }

  // Fills up to maxFrames stereo frames; 0 at the end of the stream (or on a decoding error).
  int Read(float* out, int maxFrames) {
    for (;;) {
      size_t done = 0;
      const int result = mpg123_read(handle_, out, static_cast<size_t>(maxFrames) * 2 * sizeof(float), &done);
      const int frames = static_cast<int>(done / (2 * sizeof(float)));
      if (frames > 0) return frames;
      // A format notice can arrive without any samples. It is not the end of the stream, so the
      // read is tried again.
      if (result != MPG123_NEW_FORMAT) return 0;
    }
  }

  void SeekFrame(int64_t frame) { mpg123_seek(handle_, static_cast<off_t>(std::max<int64_t>(frame, 0)), SEEK_SET); }

private:
  MemoryReader reader_;
  mpg123_handle* handle_ = nullptr;
  int rate_ = 0;
};

constexpr int kBlockFrames = 2048;

class DecodedStream : public Mp3Stream {
public:
  DecodedStream(AudioDevice& device, std::vector<uint8_t> bytes)
      : device_(device), bytes_(std::move(bytes)), decoder_(bytes_), pcm_(kBlockFrames * 2) {
    step_ = static_cast<double>(decoder_.Rate()) / device_.SampleRate();
    Rewind(0);
    // Registered last, when the first frame is loaded and the step is set, because the callback
    // uses both.
    streamId_ = device_.AddStream([this](float* out, int frames) { Render(out, frames); });
  }

  ~DecodedStream() override { device_.RemoveStream(streamId_); }

  void Play() override {
    std::lock_guard lock(mutex_);
    // Play after the end starts over from the beginning; after a Stop it goes on from where it
    // was.
    if (ended_) {
      decoder_.SeekFrame(0);
      Rewind(0);
    }
    playing_ = true;
  }

  void Stop() override {
    std::lock_guard lock(mutex_);
    playing_ = false;
  }

  bool Playing() override {
    std::lock_guard lock(mutex_);
    return playing_;
  }

  double PositionSeconds() override {
    std::lock_guard lock(mutex_);
    // pulled_ counts the frame in next_ as well, so current_ is frame pulled_ - 2. Right after a
    // rewind to 0, pulled_ is 1 and frac_ is 1.0, which gives 1 - 2 + 1 = 0.
    const double frame = std::max(0.0, static_cast<double>(pulled_) - 2.0 + frac_);
    return frame / decoder_.Rate();
  }

  void SetPositionSeconds(double seconds) override {
    std::lock_guard lock(mutex_);
    const auto frame = static_cast<int64_t>(std::max(0.0, seconds) * decoder_.Rate());
    decoder_.SeekFrame(frame);
    Rewind(frame);
  }

  void SetRate(double rate) override {
    std::lock_guard lock(mutex_);
    // Input frames per output frame: a 22050 Hz file at rate 2 on a 44100 Hz device gives 2 *
    // 22050 / 44100 = 1.
    step_ = std::clamp(rate, 0.01, 100.0) * decoder_.Rate() / device_.SampleRate();
  }

  void SetVolume(int millibels) override {
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(millibels, kSilentMillibels, 0);
    UpdateGains();
  }

  void SetPan(int millibels) override {
    std::lock_guard lock(mutex_);
    pan_ = std::clamp(millibels, -10000, 10000);
    UpdateGains();
  }

  // Needs no lock, as the rate is fixed when the decoder is built.
  int SampleRate() const override { return decoder_.Rate(); }

  void SetEndNotice(std::function<void()> notice) override {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
  }

private:
  void UpdateGains() {
    // Panning only lowers the opposite side. Volume -500 with pan 1000 gives -1500 on the left and
    // -500 on the right.
    gainLeft_ = MillibelGain(volume_ + std::min(0, -pan_));
    gainRight_ = MillibelGain(volume_ + std::min(0, pan_));
  }

  // Restarts the resampler at a decoder position that was just set.
  void Rewind(int64_t frame) {
    pcmLength_ = pcmPosition_ = 0;
    pulled_ = frame;
    ended_ = false;
    current_[0] = current_[1] = 0.0f;
    next_[0] = next_[1] = 0.0f;
    // A full step is due at once, so the first Render moves the frame loaded below into current_
    // and pulls its successor.
    frac_ = 1.0;
    // A position at or past the end finds no frame. The stream then counts as ended, and the next
    // Play restarts it.
    if (!Pull(next_)) ended_ = true;
  }

  bool Pull(float* frame) {
    if (pcmPosition_ >= pcmLength_) {
      pcmLength_ = decoder_.Read(pcm_.data(), kBlockFrames);
      pcmPosition_ = 0;
      if (pcmLength_ == 0) return false;
    }
    frame[0] = pcm_[2 * pcmPosition_];
    frame[1] = pcm_[2 * pcmPosition_ + 1];
    ++pcmPosition_;
    ++pulled_;
    return true;
  }

  // Audio thread.
  void Render(float* out, int frames) {
    std::function<void()> notice;
    {
      std::lock_guard lock(mutex_);
      if (!playing_) return;
      for (int i = 0; i < frames; ++i) {
        // A step above 1 passes over several input frames: with frac_ at 2.5 two frames are taken
        // and 0.5 remains.
        while (frac_ >= 1.0) {
          current_[0] = next_[0];
          current_[1] = next_[1];
          if (ended_ || !Pull(next_)) {
            // The last frame has been played: the stream ends here.
            ended_ = true;
            playing_ = false;
            notice = notice_;
            break;
          }
          frac_ -= 1.0;
        }
        if (!playing_) break;
        const auto f = static_cast<float>(frac_);
        out[2 * i] = (current_[0] + (next_[0] - current_[0]) * f) * gainLeft_;
        out[2 * i + 1] = (current_[1] + (next_[1] - current_[1]) * f) * gainRight_;
        frac_ += step_;
      }
    }
    // Called after the lock is released, so the notice may call this stream's methods, which take
    // the same non-recursive mutex.
    if (notice) notice();
  }

  AudioDevice& device_;
  const std::vector<uint8_t> bytes_;
  std::mutex mutex_;
  Decoder decoder_;
  std::vector<float> pcm_;
  int pcmLength_ = 0;
  int pcmPosition_ = 0;
  int64_t pulled_ = 0;
  bool playing_ = false;
  bool ended_ = false;
  float current_[2] = {0, 0};
  float next_[2] = {0, 0};
  double frac_ = 1.0;
  double step_ = 1.0;
  int volume_ = 0;
  int pan_ = 0;
  float gainLeft_ = 1.0f;
  float gainRight_ = 1.0f;
  std::function<void()> notice_;
  int streamId_ = 0;
};

}  // namespace

std::unique_ptr<Mp3Stream> Mp3Stream::Open(AudioDevice& device, std::vector<uint8_t> bytes) {
  return std::make_unique<DecodedStream>(device, std::move(bytes));
}

std::vector<float> Mp3Stream::DecodeAll(const std::vector<uint8_t>& bytes, int* sampleRate) {
  Decoder decoder(bytes);
  if (sampleRate) *sampleRate = decoder.Rate();
  std::vector<float> result;
  std::vector<float> block(kBlockFrames * 2);
  // Read also answers 0 on a decoding error, so a stream broken midway yields the sound before the
  // break.
  while (const int frames = decoder.Read(block.data(), kBlockFrames)) {
    result.insert(result.end(), block.begin(), block.begin() + frames * 2);
  }
  return result;
}

}  // namespace kestrel

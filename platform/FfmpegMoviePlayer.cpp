extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/MoviePlayer.h"

namespace kestrel {

namespace {

// Bounds memory, since the decoder blocks when the queue is full: eight 640x480 pictures take 8 *
// 614400 bytes, about 4.9 MB.
constexpr int kMaxQueuedPictures = 8;
constexpr int kMaxPictureSide = 4096;
constexpr int64_t kAudioLeadMs = 500;  // sound is decoded at most this far ahead of the picture clock

// Plays a file with two threads. The decoder thread reads packets, queues converted pictures and
// pushes sound; the caller's thread shows the pictures from inside WaitForEvent, so nothing new
// appears unless that is called repeatedly. Movie time is the clock's time minus base_. Open must
// succeed before Run, and Stop is final because stopping_ is never cleared.
class FfmpegMoviePlayer : public MoviePlayer {
public:
  FfmpegMoviePlayer(Clock& clock, GameWindow& window, AudioSink* sink) : clock_(clock), window_(window), sink_(sink) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  }

  ~FfmpegMoviePlayer() override {
    // The decoder thread uses the contexts below, so it has to be joined before they are freed.
    StopThread();
    sws_freeContext(sws_);
    swr_free(&swr_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&format_);
  }

  HResult Open(const std::string& path) override {
    if (format_) return VFW_E_CANNOT_RENDER;  // one file per player
    const int opened = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
    if (opened < 0) return opened == AVERROR_INVALIDDATA ? VFW_E_UNKNOWN_FILE_TYPE : VFW_E_CANNOT_RENDER;
    if (avformat_find_stream_info(format_, nullptr) < 0) return VFW_E_UNKNOWN_FILE_TYPE;
    // FFmpeg gives start_time in microseconds, so 1400000 becomes 1400 ms. TimeOf subtracts it to
    // make the movie begin at 0.
    startMs_ = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time / (AV_TIME_BASE / 1000);
    videoStream_ = OpenDecoder(AVMEDIA_TYPE_VIDEO, video_);
    audioStream_ = OpenDecoder(AVMEDIA_TYPE_AUDIO, audio_);
    // A picture of unusable size drops only the video stream; the file can still play as sound
    // alone.
    if (video_ && (video_->width <= 0 || video_->height <= 0 || video_->width > kMaxPictureSide ||
                   video_->height > kMaxPictureSide)) {
      avcodec_free_context(&video_);
      videoStream_ = -1;
    }
    if (audio_ && !OpenResampler()) {
      avcodec_free_context(&audio_);
      audioStream_ = -1;
    }
    if (!video_ && !audio_) return VFW_E_CANNOT_RENDER;
    return S_OK_RESULT;
  }

  void SetVideoRect(const TRect& rect) override {
    rect_ = rect;
    if (rect.IsEmpty()) {
      window_.ClearOverlay();
    } else if (lastShown_) {
      // Draws the last picture again, so a changed rectangle takes effect at once, even while
      // paused.
      Show(*lastShown_);
    }
  }

  void Run() override {
    if (!format_) return;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_.NowMs();
    if (!started_) {
      started_ = true;
      base_ = now;
      thread_ = std::thread([this] { Decode(); });
    } else if (paused_) {
      // Moves the base forward by the length of the pause. With base 1000, a pause at 5000 freezes
      // movie time at 4000; resuming at 8000 makes the base 4000, and movie time goes on from
      // 4000.
      base_ += now - pausedAt_;
    }
    paused_ = false;
    wake_.notify_all();
  }

  void Pause() override {
    std::lock_guard lock(mutex_);
    // A second Pause must not move pausedAt_, or movie time would jump.
    if (paused_ || !started_) return;
    paused_ = true;
    pausedAt_ = clock_.NowMs();
  }

  void Stop() override {
    // The thread is joined first, so it cannot push more sound after the Flush below.
    StopThread();
    lastShown_.reset();
    window_.ClearOverlay();
    if (sink_) sink_->Flush();
  }

  int WaitForEvent(int timeoutMs) override {
    const int64_t deadline = clock_.NowMs() + std::max(timeoutMs, 0);
    std::unique_lock lock(mutex_);
    for (;;) {
      const bool playing = started_ && !paused_;
      if (playing) {
        const int64_t time = MovieTime();
        std::optional<Picture> due;
        // Keeps only the newest picture that is due and drops the late ones. With pictures at 0,
        // 40, 80 and 120 and movie time 90, the one at 80 is shown and 120 stays queued.
        while (!queue_.empty() && queue_.front().TimeMs <= time) {
          due = std::move(queue_.front());
          queue_.pop_front();
        }
        if (due) {
          wake_.notify_all();
          // Presenting happens outside the lock so that the decoder can refill the queue
          // meanwhile. Time passes while it does, hence the fresh start of the loop afterwards.
          lock.unlock();
          lastShown_ = std::move(due);
          Show(*lastShown_);
          lock.lock();
          continue;
        }
        // The end needs all three: the decoder finished, the queue empty, and the last picture or
        // sound played for its full length.
        if (done_ && queue_.empty() && time >= endMs_) return failed_ ? kMovieErrorAbort : kMovieComplete;
      }
      const int64_t now = clock_.NowMs();
      if (now >= deadline) return kMovieNoEvent;
      int64_t wakeAt = deadline;
      if (playing) {
        const int64_t time = MovieTime();
        if (!queue_.empty()) {
          // Converts movie time to clock time: at clock 10000 and movie time 200, a picture due at
          // 240 gives 10040.
          wakeAt = std::min(wakeAt, now + queue_.front().TimeMs - time);
        } else if (done_) {
          wakeAt = std::min(wakeAt, now + endMs_ - time);
        } else if (decoderWaitsFor_ > time) {
          // The decoder is itself waiting for the movie clock, so sleep on the clock until then.
          // Waiting on wake_ would get nowhere if the clock advanced only through SleepMs.
          wakeAt = std::min(wakeAt, now + decoderWaitsFor_ - time);
        } else {
          // The decoder is busy making the next picture: wait for it, not for the clock.
          wake_.wait_for(lock, std::chrono::milliseconds(5));
          continue;
        }
      }
      lock.unlock();
      // Sleeps without the lock, and for at least 1 ms so that the loop cannot spin.
      clock_.SleepMs(std::max<int64_t>(wakeAt - now, 1));
      lock.lock();
      // Lets a decoder held in WaitForClock test the new time.
      wake_.notify_all();
    }
  }

private:
  struct Picture {
    int64_t TimeMs = 0;
    int Width = 0;
    int Height = 0;
    std::vector<uint16_t> Pixels;
  };

  // Answers the stream index, or -1 with context left null, which is how the rest of the class
  // knows the stream is absent.
  int OpenDecoder(AVMediaType type, AVCodecContext*& context) {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
    if (index < 0 || !codec) return -1;
    context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, format_->streams[index]->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
      avcodec_free_context(&context);
      return -1;
    }
    return index;
  }

  // Sample rate and channel layout stay the same; only the sample format changes, to interleaved
  // 16-bit for the sink.
  bool OpenResampler() {
    const int channels = audio_->ch_layout.nb_channels;
    if (channels <= 0 || channels > 8 || audio_->sample_rate <= 0) return false;
    if (swr_alloc_set_opts2(&swr_, &audio_->ch_layout, AV_SAMPLE_FMT_S16, audio_->sample_rate, &audio_->ch_layout,
                            audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0) {
      return false;
    }
    return swr_init(swr_) >= 0;
  }

  // Movie time in ms; the caller holds mutex_.
  int64_t MovieTime() const { return (paused_ ? pausedAt_ : clock_.NowMs()) - base_; }

  void Show(const Picture& picture) {
    if (rect_.IsEmpty()) return;
    // Pixels are RGB565, two bytes each with no padding between rows, so the stride is twice the
    // width.
    window_.PresentOverlay(picture.Pixels.data(), picture.Width, picture.Height, picture.Width * 2, rect_);
  }

  // The flag and the notify release the decoder from either of its waits. The join comes after the
  // lock is dropped, because the decoder needs the mutex to see the flag. A repeated call finds no
  // thread to join.
  void StopThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Answers -1 for a missing timestamp, which callers replace with an estimate. Times before the
  // start are clamped to 0 so they cannot be mistaken for it. A timestamp of 90000 in units of
  // 1/90000 s is 1000 ms; with startMs_ 400 the answer is 600.
  int64_t TimeOf(int64_t timestamp, const AVStream* stream) const {
    if (timestamp == AV_NOPTS_VALUE) return -1;
    return std::max<int64_t>(av_rescale_q(timestamp, stream->time_base, AVRational{1, 1000}) - startMs_, 0);
  }

  void Decode() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (packet && frame) {
      int status = 0;
      while (!Stopping() && (status = av_read_frame(format_, packet)) >= 0) {
        if (packet->stream_index == videoStream_) DecodeVideo(packet, frame);
        if (packet->stream_index == audioStream_) DecodeAudio(packet, frame);
        av_packet_unref(packet);
      }
      // A null packet drains the frames the codec still holds; without it the last pictures would
      // be lost.
      if (video_) DecodeVideo(nullptr, frame);
      if (audio_) DecodeAudio(nullptr, frame);
      std::lock_guard lock(mutex_);
      // A read error after something was shown is a damaged tail: what could be played was played.
      failed_ = status < 0 && status != AVERROR_EOF && endMs_ == 0;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    std::lock_guard lock(mutex_);
    // Reached even if the allocations failed, since WaitForEvent would otherwise never report an
    // end.
    done_ = true;
    decoderWaitsFor_ = -1;
    wake_.notify_all();
  }

  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  void DecodeVideo(const AVPacket* packet, AVFrame* frame) {
    if (avcodec_send_packet(video_, packet) < 0) return;  // a damaged packet is skipped
    const AVStream* stream = format_->streams[videoStream_];
    const AVRational rate = av_guess_frame_rate(format_, format_->streams[videoStream_], nullptr);
    // At 30000/1001 frames per second this gives 1000 * 1001 / 30000 = 33 ms; an unknown rate
    // counts as 40 ms.
    const int64_t frameMs = rate.num > 0 && rate.den > 0 ? std::max<int64_t>(1000LL * rate.den / rate.num, 1) : 40;
    while (avcodec_receive_frame(video_, frame) >= 0) {
      Picture picture;
      picture.Width = frame->width;
      picture.Height = frame->height;
      int64_t time = TimeOf(frame->best_effort_timestamp, stream);
      if (time < 0) time = lastVideoMs_ + frameMs;
      lastVideoMs_ = time;
      picture.TimeMs = time;
      const bool sizeOk = picture.Width > 0 && picture.Height > 0 && picture.Width <= kMaxPictureSide &&
                          picture.Height <= kMaxPictureSide;
      if (sizeOk) {
        // The context is reused until the size or pixel format changes. Source and target sizes
        // are equal, so this converts the format without scaling.
        sws_ = sws_getCachedContext(sws_, picture.Width, picture.Height, static_cast<AVPixelFormat>(frame->format),
                                    picture.Width, picture.Height, AV_PIX_FMT_RGB565, SWS_POINT, nullptr, nullptr,
                                    nullptr);
      }
      if (sizeOk && sws_) {
        picture.Pixels.resize(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.Pixels.data()), nullptr, nullptr, nullptr};
        const int strides[4] = {picture.Width * 2, 0, 0, 0};
        sws_scale(sws_, frame->data, frame->linesize, 0, picture.Height, planes, strides);
        std::unique_lock lock(mutex_);
        // Waits for room in the queue; WaitForEvent makes it by taking pictures, and StopThread
        // ends the wait.
        wake_.wait(lock, [this] { return stopping_ || static_cast<int>(queue_.size()) < kMaxQueuedPictures; });
        if (!stopping_) {
          // Includes the picture's own duration, so the last one stays up for its full time.
          endMs_ = std::max(endMs_, time + frameMs);
          queue_.push_back(std::move(picture));
          wake_.notify_all();
        }
      }
      av_frame_unref(frame);
    }
  }

  void DecodeAudio(const AVPacket* packet, AVFrame* frame) {
    if (avcodec_send_packet(audio_, packet) < 0) return;
    const AVStream* stream = format_->streams[audioStream_];
    const int channels = audio_->ch_layout.nb_channels;
    const int rate = audio_->sample_rate;
    while (avcodec_receive_frame(audio_, frame) >= 0) {
      int64_t time = TimeOf(frame->best_effort_timestamp, stream);
      // A block without a timestamp is taken to follow directly on the previous one.
      if (time < 0) time = nextAudioMs_;
      // An upper limit in samples per channel; swr_convert reports how many were really written.
      const int capacity = swr_get_out_samples(swr_, frame->nb_samples);
      if (capacity > 0) {
        std::vector<int16_t> samples(static_cast<size_t>(capacity) * static_cast<size_t>(channels));
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        const int got = swr_convert(swr_, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        if (got > 0) {
          // 1024 samples at 48000 Hz last 21 ms, rounded down.
          const int64_t lengthMs = static_cast<int64_t>(got) * 1000 / rate;
          nextAudioMs_ = time + lengthMs;
          // Sound stamped 2000 is held until movie time 1500. The same thread decodes video, so
          // pictures further on in the file wait as well.
          if (!WaitForClock(time - kAudioLeadMs)) {
            av_frame_unref(frame);
            return;
          }
          if (sink_) sink_->Push(samples.data(), static_cast<size_t>(got), channels, rate);
          std::lock_guard lock(mutex_);
          endMs_ = std::max(endMs_, time + lengthMs);
        }
      }
      av_frame_unref(frame);
    }
  }

  // Holds the decoder until the movie clock reaches timeMs; false when the player stops meanwhile.
  bool WaitForClock(int64_t timeMs) {
    std::unique_lock lock(mutex_);
    while (!stopping_ && (!started_ || paused_ || MovieTime() < timeMs)) {
      // Tells WaitForEvent how far to let the clock run before the decoder can go on.
      decoderWaitsFor_ = timeMs;
      // The wait is timed because the clock can pass timeMs without anyone signalling wake_.
      wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
    decoderWaitsFor_ = -1;
    return !stopping_;
  }

  Clock& clock_;
  GameWindow& window_;
  AudioSink* sink_;
  TRect rect_;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  int64_t startMs_ = 0;
  int64_t lastVideoMs_ = -1;   // decoder thread only
  int64_t nextAudioMs_ = 0;    // decoder thread only
  std::optional<Picture> lastShown_;  // main thread only

  std::thread thread_;
  // Guards queue_ and the members after it, down to pausedAt_. The FFmpeg contexts are set up in
  // Open, before the decoder thread exists.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Picture> queue_;
  bool stopping_ = false;
  bool done_ = false;
  bool failed_ = false;
  int64_t endMs_ = 0;
  int64_t decoderWaitsFor_ = -1;
  bool started_ = false;
  bool paused_ = false;
  int64_t base_ = 0;
  int64_t pausedAt_ = 0;
};

}  // namespace

std::unique_ptr<MoviePlayer> FfmpegMovieSystem::CreatePlayer() {
  // The player keeps references to the clock and window and a plain pointer to the sink, so these
  // must outlive it. The sink may be null, and the movie then plays silently with the same timing.
  return std::make_unique<FfmpegMoviePlayer>(clock_, window_, sink_);
}

}  // namespace kestrel

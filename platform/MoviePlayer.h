#pragma once
// Movie files played in a rectangle of the game window, with their sound handed to an audio sink.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/GameWindow.h"
#include "platform/Rect.h"
#include "platform/ResultCodes.h"

namespace kestrel {

// Where a movie's sound goes. Push runs on the decoder thread.
class AudioSink {
public:
  virtual ~AudioSink() = default;
  // frames x channels interleaved signed 16-bit samples at rate Hz.
  virtual void Push(const int16_t* samples, size_t frames, int channels, int rate) = 0;
  // Drops the sound pushed and not yet heard (the movie stopped).
  virtual void Flush() = 0;
};

// Events a player reports while it runs.
enum MovieEvent : int { kMovieNoEvent = 0, kMovieComplete = 1, kMovieUserAbort = 2, kMovieErrorAbort = 3 };

class MoviePlayer {
public:
  virtual ~MoviePlayer() = default;
  // S_OK, or VFW_E_UNKNOWN_FILE_TYPE / VFW_E_CANNOT_RENDER when the file cannot be played.
  virtual HResult Open(const std::string& path) = 0;
  // Where the pictures go, in the window's logical pixels; an empty rectangle hides them.
  virtual void SetVideoRect(const TRect& rect) = 0;
  virtual void Run() = 0;
  virtual void Pause() = 0;
  // Ends playback and takes the picture off the window.
  virtual void Stop() = 0;
  // Shows the pictures that fall due while it waits up to timeoutMs for an event; answers the event
  // (kMovieNoEvent on timeout). Main thread.
  virtual int WaitForEvent(int timeoutMs) = 0;
};

class MovieSystem {
public:
  virtual ~MovieSystem() = default;
  // A fresh player, or nullptr when no movie can be played at all.
  virtual std::unique_ptr<MoviePlayer> CreatePlayer() = 0;
};

// FFmpeg decoding on a thread of its own; the main thread shows each picture when it falls due.
class FfmpegMovieSystem : public MovieSystem {
public:
  FfmpegMovieSystem(Clock& clock, GameWindow& window, AudioSink* sink = nullptr)
      : clock_(clock), window_(window), sink_(sink) {}
  void SetAudioSink(AudioSink* sink) { sink_ = sink; }
  std::unique_ptr<MoviePlayer> CreatePlayer() override;

private:
  Clock& clock_;
  GameWindow& window_;
  AudioSink* sink_;
};

// Players that log their calls and answer scripted events.
class FakeMovieSystem : public MovieSystem {
public:
  std::unique_ptr<MoviePlayer> CreatePlayer() override;

  bool Available = true;                  // false: CreatePlayer answers nullptr
  HResult OpenResult = S_OK_RESULT;
  std::deque<int> Events;                 // answers of WaitForEvent; kMovieComplete once empty
  std::function<void(int call)> OnWait;   // before each WaitForEvent answers (call counts from 1)
  std::vector<std::string> Log;           // "create", "open NAME", "rect L,T,R,B", "run", "pause", "stop", "wait N"
  int Created = 0;
  int Alive = 0;
};

}  // namespace kestrel

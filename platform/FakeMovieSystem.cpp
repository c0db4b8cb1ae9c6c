/*
 * Stands in for real movie playback with a scripted player. Each player writes its calls to the
 * Log of the FakeMovieSystem that made it and takes its results from there, so the system must
 * outlive its players.
 */
#include <string>

#include "platform/MoviePlayer.h"

namespace kestrel {

namespace {

class FakeMoviePlayer : public MoviePlayer {
public:
  explicit FakeMoviePlayer(FakeMovieSystem& system) : system_(system) {
    ++system_.Alive;
    system_.Log.push_back("create");
  }
  ~FakeMoviePlayer() override { --system_.Alive; }

  HResult Open(const std::string& path) override {
    system_.Log.push_back("open " + path);
    return system_.OpenResult;
  }
  void SetVideoRect(const TRect& r) override {
    system_.Log.push_back("rect " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                          std::to_string(r.Right) + "," + std::to_string(r.Bottom));
  }
  void Run() override { system_.Log.push_back("run"); }
  void Pause() override { system_.Log.push_back("pause"); }
  void Stop() override { system_.Log.push_back("stop"); }
  int WaitForEvent(int timeoutMs) override {
    system_.Log.push_back("wait " + std::to_string(timeoutMs));
    ++calls_;
    // Runs before the queue is examined, so the hook can add the event that this very call
    // returns. Calls are numbered from 1 for each player.
    if (system_.OnWait) system_.OnWait(calls_);
    // With no events scripted, the movie ends at the first wait.
    if (system_.Events.empty()) return kMovieComplete;
    const int event = system_.Events.front();
    system_.Events.pop_front();
    return event;
  }

private:
  FakeMovieSystem& system_;
  int calls_ = 0;
};

}  // namespace

std::unique_ptr<MoviePlayer> FakeMovieSystem::CreatePlayer() {
  if (!Available) return nullptr;
  ++Created;
  return std::make_unique<FakeMoviePlayer>(*this);
}

}  // namespace kestrel

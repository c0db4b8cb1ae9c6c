#pragma once
// The MIDI music player: a whole file in memory, sent by a 1 ms timer, looping forever.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "sound/MidiEvents.h"

namespace kestrel {

// What differs between the game's player and the sound library's.
struct TMidiPlayerPolicy {
  bool ResetControllersOnLoad = true;  // controller 121 on every channel after a load
  bool SysExStartsSong = true;         // a system-exclusive event ends the skipped leading silence
  bool SendPitchBendRange = true;      // the pitch-bend range stage of the start-up
  // Start-up stages, in ms after the moment General MIDI on is due (50 ms after Play).
  int VolumesAtMs = 120;
  int PansAtMs = 130;
  int EventsAfterMs = 140;

  static TMidiPlayerPolicy Runtime() { return {}; }
  static TMidiPlayerPolicy Library() { return {false, false, false, 100, 110, 120}; }
};

class TMidiPlayer {
public:
  static constexpr int kTimerPeriodMs = 1;

  // Starts the 1 ms timer at once; ticks do nothing until Play.
  TMidiPlayer(std::unique_ptr<MidiOut> midiOut, Clock& clock,
              TMidiPlayerPolicy policy = TMidiPlayerPolicy::Runtime());
  ~TMidiPlayer();
  TMidiPlayer(const TMidiPlayer&) = delete;
  TMidiPlayer& operator=(const TMidiPlayer&) = delete;

  // Stops, then reads the file. EInvalidMidiFile for a bad header or chunk; EFOpenError when the
  // file cannot be opened. Damaged track data loads as a song that plays nothing.
  void LoadFromFile(const std::filesystem::path& fileName);
  void Play();
  void Stop();
  void FadeIn(int ms);
  void FadeOut(int ms);
  void SetPanpot(int value);
  void SetVolume(int value);
  void SetSpeed(int percent);

  bool Playing() const;
  bool Looped() const;
  // Readable from any thread.
  int32_t TickPosition() const { return tickPosition_.load(std::memory_order_relaxed); }
  std::string FileName() const;

  // The work of one timer period; the timer calls it.
  void TimerTick();

  // State a test looks at.
  int32_t TickLength() const;
  int32_t TickDivisor() const;
  int FadeLevel() const;

private:
  void StopLocked();
  void UpdateTempo();
  void UpdateVolumes(int64_t now);
  void SendPanpots();
  void AdvanceTicks();
  void SendSysEx(size_t index, int64_t now);
  void SendControl(int channel, int controller, int value);
  void SetTickPosition(int64_t value);

  std::unique_ptr<MidiOut> out_;
  Clock& clock_;
  const TMidiPlayerPolicy policy_;
  std::unique_ptr<PeriodicTimer> timer_;

  // Everything below is read by the tick and guarded by mutex_.
  mutable std::mutex mutex_;
  std::string fileName_;
  TMidiSong song_;
  bool playing_ = false;
  bool looped_ = false;
  int64_t stepTicks_ = 0;  // Division x timer period in microseconds
  int32_t tempo_ = 500000;
  int64_t tickLength_ = 500000;
  int64_t tickQuotient_ = 0;
  int32_t tickDivisor_ = 1;
  int channelVolume_[16] = {};
  int channelPan_[16] = {};
  int eventIndex_ = 0;
  std::atomic<int32_t> tickPosition_ = 0;
  int64_t remainder_ = 0;
  int panpot_ = 50;
  int volume_ = 100;
  int speed_ = 100;
  bool fadingIn_ = false;
  bool fadingOut_ = false;
  int fadeTime_ = 0;
  int fadeLevel_ = 100;
  int fadeStartLevel_ = 0;
  bool gmOnSent_ = false;
  bool gmOnDone_ = false;
  bool rangeSent_ = false;
  bool volumesSent_ = false;
  bool pansSent_ = false;
  int64_t fadeStart_ = 0;
  int64_t lastVolumeTime_ = 0;
  int64_t startTime_ = 0;
};

}  // namespace kestrel

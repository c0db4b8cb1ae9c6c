#include "soundlib/Cantor.h"

#include <memory>
#include <mutex>
#include <string>

#include "soundlib/AudioCantor.h"
#include "soundlib/LibraryServices.h"

namespace kestrel::soundlib {

namespace {

constexpr int32_t kVersion = 200;

// Held by every export, and by the timer thread while it runs timers.
std::mutex libraryLock;
std::unique_ptr<TLibraryServices> libraryServices;
// The facade behind the exports: empty until CantorCreate, emptied by CantorRelease.
std::unique_ptr<TAudioCantor> CantorFacade;

int32_t Truth(bool value) { return value ? -1 : 0; }

// Calls the facade under the lock; 0 without a facade or on any failure.
template <typename F>
int32_t WithFacade(F&& call) {
  std::lock_guard lock(libraryLock);
  if (!CantorFacade) return 0;
  try {
    return call(*CantorFacade);
  } catch (...) {
    return 0;
  }
}

template <typename F>
int32_t Ask(F&& operation) {
  return WithFacade([&](TAudioCantor& facade) { return Truth(operation(facade)); });
}

// The name is copied into a string of our own; a null name answers 0.
template <typename F>
int32_t AskWithName(const char* fileName, F&& operation) {
  return WithFacade([&](TAudioCantor& facade) {
    return fileName ? Truth(operation(facade, std::string(fileName))) : 0;
  });
}

int32_t Create() {
  std::lock_guard lock(libraryLock);
  if (CantorFacade) return 0;
  try {
    auto services = std::make_unique<TLibraryServices>();
    auto facade = std::make_unique<TAudioCantor>(services->Services());
    services->StartTimerThread(libraryLock);
    libraryServices = std::move(services);
    CantorFacade = std::move(facade);
  } catch (...) {
    return 0;
  }
  return -1;
}

// The facade is taken out under the lock and its threads are stopped outside it: the timer thread
// may be waiting for the lock, and a join while holding it would never end.
int32_t Release() {
  std::unique_ptr<TAudioCantor> facade;
  std::unique_ptr<TLibraryServices> services;
  {
    std::lock_guard lock(libraryLock);
    if (!CantorFacade) return 0;
    facade = std::move(CantorFacade);
    services = std::move(libraryServices);
  }
  services->StopTimerThread();
  facade.reset();  // ends the MIDI timer, the CD play and the wave output
  services.reset();  // the audio device last
  return -1;
}

// The library is never unloaded (it is linked to stay), so this runs at the host's exit: a host
// that never called CantorRelease must not leave the MIDI timer, the audio callback and the timer
// thread running while the process tears down the libraries under them.
struct TUnloadRelease {
  ~TUnloadRelease() { Release(); }
} unloadRelease;

}  // namespace

}  // namespace kestrel::soundlib

using kestrel::soundlib::Ask;
using kestrel::soundlib::AskWithName;
using kestrel::soundlib::TAudioCantor;

extern "C" {

int32_t CantorGetVersion(void) { return kestrel::soundlib::kVersion; }
int32_t CantorCreate(void) { return kestrel::soundlib::Create(); }
int32_t CantorRelease(void) { return kestrel::soundlib::Release(); }
int32_t CantorInitMidi(void) { return Ask([](TAudioCantor& f) { return f.InitMidi(); }); }
int32_t CantorInitWave(void) { return Ask([](TAudioCantor& f) { return f.InitWave(); }); }
int32_t CantorTermMidi(void) { return Ask([](TAudioCantor& f) { return f.TermMidi(); }); }
int32_t CantorTermWave(void) { return Ask([](TAudioCantor& f) { return f.TermWave(); }); }
int32_t CantorCheckValidMidi(void) { return Ask([](TAudioCantor& f) { return f.CheckValidMidi(); }); }
int32_t CantorCheckValidWave(void) { return Ask([](TAudioCantor& f) { return f.CheckValidWave(); }); }
int32_t CantorFadeInMusic(int32_t ms) { return Ask([&](TAudioCantor& f) { return f.FadeInMusic(ms); }); }
int32_t CantorFadeOutMusic(int32_t ms) { return Ask([&](TAudioCantor& f) { return f.FadeOutMusic(ms); }); }
int32_t CantorSetMusicVolume(int32_t volume) { return Ask([&](TAudioCantor& f) { return f.SetMusicVolume(volume); }); }
int32_t CantorSetMusicSpeed(int32_t tempo) { return Ask([&](TAudioCantor& f) { return f.SetMusicSpeed(tempo); }); }
int32_t CantorSetMusicPanpot(int32_t balance) {
  return Ask([&](TAudioCantor& f) { return f.SetMusicPanpot(balance); });
}

int32_t CantorPlayMusic(const char* fileName) {
  return AskWithName(fileName, [](TAudioCantor& f, const std::string& name) { return f.PlayMusic(name); });
}

int32_t CantorStopMusic(void) { return Ask([](TAudioCantor& f) { return f.StopMusic(); }); }
int32_t CantorGetMusicPlaying(void) { return Ask([](TAudioCantor& f) { return f.GetMusicPlaying(); }); }
int32_t CantorGetMusicLooping(void) { return Ask([](TAudioCantor& f) { return f.GetMusicLooping(); }); }

int32_t CantorPlaySound(const char* fileName) {
  return AskWithName(fileName, [](TAudioCantor& f, const std::string& name) { return f.PlaySound(name); });
}

int32_t CantorPlaySoundEx(const char* fileName, int32_t volume, int32_t tempo, int32_t balance) {
  return AskWithName(fileName, [&](TAudioCantor& f, const std::string& name) {
    return f.PlaySoundEx(name, volume, tempo, balance);
  });
}

int32_t CantorStopSound(void) { return Ask([](TAudioCantor& f) { return f.StopSound(); }); }

int32_t CantorCacheSound(const char* fileName) {
  return AskWithName(fileName, [](TAudioCantor& f, const std::string& name) { return f.CacheSound(name); });
}

int32_t CantorReserveSound(const char* fileName) {
  return AskWithName(fileName, [](TAudioCantor& f, const std::string& name) { return f.ReserveSound(name); });
}

int32_t CantorCancelSound(const char* fileName) {
  return AskWithName(fileName, [](TAudioCantor& f, const std::string& name) { return f.CancelSound(name); });
}

int32_t CantorGetMidiTick(void) {
  return kestrel::soundlib::WithFacade([](TAudioCantor& f) { return static_cast<int32_t>(f.GetMidiTick()); });
}

}  // extern "C"

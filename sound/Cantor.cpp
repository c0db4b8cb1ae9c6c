#include "sound/Cantor.h"

#include <string>

namespace kestrel {

std::unique_ptr<TAudioCantor> CantorFacade;

namespace {

TSoundServices& Services() {
  static TSoundServices services;
  return services;
}

int Truth(bool value) { return value ? -1 : 0; }

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// Calls the facade when there is one; 0 otherwise or when anything goes wrong.
template <typename F>
int WithFacade(F&& call) {
  if (!CantorFacade) return 0;
  try {
    return Truth(call(*CantorFacade));
  } catch (...) {
    return 0;
  }
}

}  // namespace

void CantorSetServices(TSoundServices services) { Services() = std::move(services); }

int CantorCreate() {
  if (CantorFacade) return 0;
  try {
    CantorFacade = std::make_unique<TAudioCantor>(Services());
  } catch (...) {
    return 0;
  }
  return -1;
}

int CantorRelease() {
  if (!CantorFacade) return 0;
  try {
    CantorFacade.reset();
  } catch (...) {
  }
  return -1;
}

int CantorInitMidi() { return WithFacade([](TAudioCantor& f) { return f.InitMidi(); }); }
int CantorInitWave() { return WithFacade([](TAudioCantor& f) { return f.InitWave(); }); }
int CantorTermWave() { return WithFacade([](TAudioCantor& f) { return f.TermWave(); }); }

int CantorPlayMusic(const char* fileName) {
  return WithFacade([&](TAudioCantor& f) { return f.PlayMusic(Text(fileName)); });
}

int CantorFadeInMusic(int ms) { return WithFacade([&](TAudioCantor& f) { return f.FadeInMusic(ms); }); }
int CantorFadeOutMusic(int ms) { return WithFacade([&](TAudioCantor& f) { return f.FadeOutMusic(ms); }); }
int CantorSetMusicVolume(int volume) { return WithFacade([&](TAudioCantor& f) { return f.SetMusicVolume(volume); }); }
int CantorSetMusicSpeed(int percent) { return WithFacade([&](TAudioCantor& f) { return f.SetMusicSpeed(percent); }); }
int CantorSetMusicPanpot(int panpot) { return WithFacade([&](TAudioCantor& f) { return f.SetMusicPanpot(panpot); }); }
int CantorStopMusic() { return WithFacade([](TAudioCantor& f) { return f.StopMusic(); }); }
int CantorGetMusicPlaying() { return WithFacade([](TAudioCantor& f) { return f.GetMusicPlaying(); }); }
int CantorGetMusicLooping() { return WithFacade([](TAudioCantor& f) { return f.GetMusicLooping(); }); }

int CantorPlaySoundEx(const char* fileName, int volume, int speed, int panpot) {
  return WithFacade([&](TAudioCantor& f) { return f.PlaySoundEx(Text(fileName), volume, speed, panpot); });
}

int CantorStopSound() { return WithFacade([](TAudioCantor& f) { return f.StopSound(); }); }

int CantorReserveSound(const char* fileName) {
  return WithFacade([&](TAudioCantor& f) { return f.ReserveSound(Text(fileName)); });
}

int CantorCancelSound(const char* fileName) {
  return WithFacade([&](TAudioCantor& f) { return f.CancelSound(Text(fileName)); });
}

int CantorGetMidiTick() {
  if (!CantorFacade) return 0;
  try {
    return CantorFacade->GetMidiTick();
  } catch (...) {
    return 0;
  }
}

}  // namespace kestrel

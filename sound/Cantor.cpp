/*
 * Turns the facade's methods into plain functions that return int. Each sound call is first
 * written to the call log, then run on CantorFacade if there is one, with exceptions caught and
 * the bool answer turned into -1 or 0. The services and the log are held apart from the facade, so
 * they outlast a release. The working order is CantorSetServices, CantorCreate, the Init calls,
 * playing, then CantorRelease.
 */
#include "sound/Cantor.h"

#include <string>

namespace kestrel {

std::unique_ptr<TAudioCantor> CantorFacade;

namespace {

// A static inside a function is built on first use, so it is ready whatever order global objects
// are initialised in. CallLog works the same way.
TSoundServices& Services() {
  static TSoundServices services;
  return services;
}

// The two overloads let Log take file names and numbers alike.
std::string ToText(const std::string& text) { return text; }
std::string ToText(int value) { return std::to_string(value); }

int Truth(bool value) { return value ? -1 : 0; }

// Building a std::string from a null pointer is undefined, so null becomes an empty name, both in
// the log and for the facade.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

std::function<void(const std::string&)>& CallLog() {
  static std::function<void(const std::string&)> log;
  return log;
}

// Joins the arguments from left to right; the separator is empty before the first and ", "
// afterwards, so Log("CantorFadeInMusic", 500) gives "CantorFadeInMusic(500)". With no arguments
// the fold expands to nothing and leaves separator unused, hence maybe_unused.
template <typename... Args>
void Log(const char* function, const Args&... args) {
  if (!CallLog()) return;
  std::string call = std::string(function) + "(";
  [[maybe_unused]] const char* separator = "";
  ((call += separator, call += ToText(args), separator = ", "), ...);
  CallLog()(call + ")");
}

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

// A facade already running keeps the copy it was built with; new services count from the next
// CantorCreate.
void CantorSetServices(TSoundServices services) { Services() = std::move(services); }

void CantorSetCallLog(std::function<void(const std::string& call)> log) { CallLog() = std::move(log); }

int CantorCreate() {
  Log("CantorCreate");
  // A second create answers 0 and leaves the running facade untouched.
  if (CantorFacade) return 0;
  try {
    CantorFacade = std::make_unique<TAudioCantor>(Services());
  } catch (...) {
    return 0;
  }
  return -1;
}

int CantorRelease() {
  Log("CantorRelease");
  if (!CantorFacade) return 0;
  try {
    // Destroys the players along with the facade; CantorCreate can then build a new one from the
    // same services.
    CantorFacade.reset();
  } catch (...) {
  }
  return -1;
}

int CantorInitMidi() {
  Log("CantorInitMidi");
  return WithFacade([](TAudioCantor& f) { return f.InitMidi(); });
}
int CantorInitWave() {
  Log("CantorInitWave");
  return WithFacade([](TAudioCantor& f) { return f.InitWave(); });
}
int CantorTermWave() {
  Log("CantorTermWave");
  return WithFacade([](TAudioCantor& f) { return f.TermWave(); });
}

// -1 means that a player took the file; 0 covers no facade, an unreadable file and a format
// without a player.
int CantorPlayMusic(const char* fileName) {
  Log("CantorPlayMusic", Text(fileName));
  return WithFacade([&](TAudioCantor& f) { return f.PlayMusic(Text(fileName)); });
}

int CantorFadeInMusic(int ms) {
  Log("CantorFadeInMusic", ms);
  return WithFacade([&](TAudioCantor& f) { return f.FadeInMusic(ms); });
}
int CantorFadeOutMusic(int ms) {
  Log("CantorFadeOutMusic", ms);
  return WithFacade([&](TAudioCantor& f) { return f.FadeOutMusic(ms); });
}
int CantorSetMusicVolume(int volume) {
  Log("CantorSetMusicVolume", volume);
  return WithFacade([&](TAudioCantor& f) { return f.SetMusicVolume(volume); });
}
int CantorSetMusicSpeed(int percent) {
  Log("CantorSetMusicSpeed", percent);
  return WithFacade([&](TAudioCantor& f) { return f.SetMusicSpeed(percent); });
}
int CantorSetMusicPanpot(int panpot) {
  Log("CantorSetMusicPanpot", panpot);
  return WithFacade([&](TAudioCantor& f) { return f.SetMusicPanpot(panpot); });
}
int CantorStopMusic() {
  Log("CantorStopMusic");
  return WithFacade([](TAudioCantor& f) { return f.StopMusic(); });
}
int CantorGetMusicPlaying() {
  Log("CantorGetMusicPlaying");
  return WithFacade([](TAudioCantor& f) { return f.GetMusicPlaying(); });
}
int CantorGetMusicLooping() {
  Log("CantorGetMusicLooping");
  return WithFacade([](TAudioCantor& f) { return f.GetMusicLooping(); });
}

int CantorPlaySoundEx(const char* fileName, int volume, int speed, int panpot) {
  Log("CantorPlaySoundEx", Text(fileName), volume, speed, panpot);
  return WithFacade([&](TAudioCantor& f) { return f.PlaySoundEx(Text(fileName), volume, speed, panpot); });
}

int CantorStopSound() {
  Log("CantorStopSound");
  return WithFacade([](TAudioCantor& f) { return f.StopSound(); });
}

int CantorReserveSound(const char* fileName) {
  Log("CantorReserveSound", Text(fileName));
  return WithFacade([&](TAudioCantor& f) { return f.ReserveSound(Text(fileName)); });
}

int CantorCancelSound(const char* fileName) {
  Log("CantorCancelSound", Text(fileName));
  return WithFacade([&](TAudioCantor& f) { return f.CancelSound(Text(fileName)); });
}

// Does not use WithFacade, whose Truth would turn a tick of 480 into -1. A 0 can mean no facade, a
// failure or simply that nothing plays.
int CantorGetMidiTick() {
  Log("CantorGetMidiTick");
  if (!CantorFacade) return 0;
  try {
    return CantorFacade->GetMidiTick();
  } catch (...) {
    return 0;
  }
}

}  // namespace kestrel

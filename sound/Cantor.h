#pragma once
// The flat sound interface over the one global facade. No function raises: -1 is true, 0 false,
// and every function answers 0 while there is no facade.
#include <functional>
#include <memory>
#include <string>

#include "sound/AudioCantor.h"

namespace kestrel {

// The facade every flat function calls; empty until CantorCreate, emptied by CantorRelease.
extern std::unique_ptr<TAudioCantor> CantorFacade;

// The services CantorCreate builds the facade with; set by the program before CantorCreate.
void CantorSetServices(TSoundServices services);

// Hears every flat call with its arguments, as "CantorPlaySoundEx(a.wav, 100, 100, 50)", whether a
// facade exists or not; tests log with it what the game played. An empty function logs nothing.
void CantorSetCallLog(std::function<void(const std::string& call)> log);

int CantorCreate();
int CantorRelease();
int CantorInitMidi();
int CantorInitWave();
int CantorTermWave();
int CantorPlayMusic(const char* fileName);
int CantorFadeInMusic(int ms);
int CantorFadeOutMusic(int ms);
int CantorSetMusicVolume(int volume);
int CantorSetMusicSpeed(int percent);
int CantorSetMusicPanpot(int panpot);
int CantorStopMusic();
int CantorGetMusicPlaying();
int CantorGetMusicLooping();
int CantorPlaySoundEx(const char* fileName, int volume, int speed, int panpot);
int CantorStopSound();
int CantorReserveSound(const char* fileName);
int CantorCancelSound(const char* fileName);
// The MIDI tick position itself (not a truth value).
int CantorGetMidiTick();

}  // namespace kestrel

/* The exported functions of the Cantor sound library, in their ordinal order. C and C++.
 *
 * Every function answers a signed 32-bit integer: -1 for true or success, 0 for false or
 * failure; every one but CantorGetVersion and CantorCreate answers 0 while the library has no
 * facade (before CantorCreate, after CantorRelease). File names are NUL-terminated; the text is
 * copied, so the caller's buffer need only live for the call. A null name answers 0. The
 * functions may be called from any thread; one lock serialises them. */
#ifndef KESTREL_SOUNDLIB_CANTOR_H
#define KESTREL_SOUNDLIB_CANTOR_H

#include <stdint.h>

#if defined(__GNUC__)
#define CANTOR_API __attribute__((visibility("default")))
#else
#define CANTOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 200, with or without a facade. */
CANTOR_API int32_t CantorGetVersion(void);
/* Creates the facade; 0 when it exists already. */
CANTOR_API int32_t CantorCreate(void);
/* Frees the facade, which ends MIDI, wave and CD output. */
CANTOR_API int32_t CantorRelease(void);
CANTOR_API int32_t CantorInitMidi(void);
CANTOR_API int32_t CantorInitWave(void);
CANTOR_API int32_t CantorTermMidi(void);
CANTOR_API int32_t CantorTermWave(void);
CANTOR_API int32_t CantorCheckValidMidi(void);
CANTOR_API int32_t CantorCheckValidWave(void);
CANTOR_API int32_t CantorFadeInMusic(int32_t milliseconds);
CANTOR_API int32_t CantorFadeOutMusic(int32_t milliseconds);
/* Percent. */
CANTOR_API int32_t CantorSetMusicVolume(int32_t volume);
/* Tempo in percent. */
CANTOR_API int32_t CantorSetMusicSpeed(int32_t tempo);
/* Balance 0..100, 50 centre. */
CANTOR_API int32_t CantorSetMusicPanpot(int32_t balance);
/* A MIDI or wave file, or "*CD-" and a track number for an audio CD track. */
CANTOR_API int32_t CantorPlayMusic(const char* fileName);
CANTOR_API int32_t CantorStopMusic(void);
CANTOR_API int32_t CantorGetMusicPlaying(void);
CANTOR_API int32_t CantorGetMusicLooping(void);
/* A wave file at volume 100, tempo 100, balance 50. */
CANTOR_API int32_t CantorPlaySound(const char* fileName);
CANTOR_API int32_t CantorPlaySoundEx(const char* fileName, int32_t volume, int32_t tempo, int32_t balance);
CANTOR_API int32_t CantorStopSound(void);
CANTOR_API int32_t CantorCacheSound(const char* fileName);
CANTOR_API int32_t CantorReserveSound(const char* fileName);
CANTOR_API int32_t CantorCancelSound(const char* fileName);
/* Not a truth value: the MIDI position in ticks (0 without MIDI output). */
CANTOR_API int32_t CantorGetMidiTick(void);

#ifdef __cplusplus
}
#endif

#endif

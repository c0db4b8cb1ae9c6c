/* A host program of the Cantor library, written in C and linked to nothing of the project: it
 * loads the library by path and drives its exports.
 *
 *   cantor_host LIBRARY calls FOLDER   every export against files in FOLDER (song.mid, a.wav,
 *                                      b.wav, c.wav, d.wav, music.wav, notes.txt)
 *   cantor_host LIBRARY unload FOLDER  starts playing, unloads without CantorRelease, loads the
 *                                      library again and finds the facade still playing; its
 *                                      release ends every thread the library started (SIGALRM
 *                                      ends it when it hangs)
 *   cantor_host LIBRARY reload FOLDER  three rounds of load, create, MIDI, play song.mid, release
 *                                      and unload, each ended by SIGALRM when it hangs; the last
 *                                      round plays until the song's note has sounded a while
 *
 * Exits 0 when every answer was as expected; prints each one that was not. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "soundlib/Cantor.h"

#define EXPORTS(X)                                                                                    \
  X(CantorGetVersion) X(CantorCreate) X(CantorRelease) X(CantorInitMidi) X(CantorInitWave)            \
  X(CantorTermMidi) X(CantorTermWave) X(CantorCheckValidMidi) X(CantorCheckValidWave)                 \
  X(CantorFadeInMusic) X(CantorFadeOutMusic) X(CantorSetMusicVolume) X(CantorSetMusicSpeed)           \
  X(CantorSetMusicPanpot) X(CantorPlayMusic) X(CantorStopMusic) X(CantorGetMusicPlaying)              \
  X(CantorGetMusicLooping) X(CantorPlaySound) X(CantorPlaySoundEx) X(CantorStopSound)                 \
  X(CantorCacheSound) X(CantorReserveSound) X(CantorCancelSound) X(CantorGetMidiTick)

/* One pointer a export, typed from the header's declaration. */
#define DECLARE(name) static __typeof__(&name) p##name;
EXPORTS(DECLARE)

static void* library;
static int failures;

static int LoadLibrary(const char* path) {
  library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 0;
  }
#define LOOK_UP(name)                                        \
  *(void**)(&p##name) = dlsym(library, #name);               \
  if (!p##name) {                                            \
    fprintf(stderr, "%s is not exported\n", #name);          \
    return 0;                                                \
  }
  EXPORTS(LOOK_UP)
  return 1;
}

static void Expect(const char* call, long answer, long expected) {
  if (answer != expected) {
    fprintf(stderr, "%s answered %ld, expected %ld\n", call, answer, expected);
    ++failures;
  }
}

#define CALL(expression, expected) Expect(#expression, (long)(expression), (long)(expected))

/* Every export but CantorGetVersion and CantorCreate, without a facade. */
static void ExpectNoFacade(void) {
  CALL(pCantorRelease(), 0);
  CALL(pCantorInitMidi(), 0);
  CALL(pCantorInitWave(), 0);
  CALL(pCantorTermMidi(), 0);
  CALL(pCantorTermWave(), 0);
  CALL(pCantorCheckValidMidi(), 0);
  CALL(pCantorCheckValidWave(), 0);
  CALL(pCantorFadeInMusic(100), 0);
  CALL(pCantorFadeOutMusic(100), 0);
  CALL(pCantorSetMusicVolume(50), 0);
  CALL(pCantorSetMusicSpeed(50), 0);
  CALL(pCantorSetMusicPanpot(50), 0);
  CALL(pCantorPlayMusic("music.wav"), 0);
  CALL(pCantorStopMusic(), 0);
  CALL(pCantorGetMusicPlaying(), 0);
  CALL(pCantorGetMusicLooping(), 0);
  CALL(pCantorPlaySound("a.wav"), 0);
  CALL(pCantorPlaySoundEx("a.wav", 100, 100, 50), 0);
  CALL(pCantorStopSound(), 0);
  CALL(pCantorCacheSound("a.wav"), 0);
  CALL(pCantorReserveSound("a.wav"), 0);
  CALL(pCantorCancelSound("a.wav"), 0);
  CALL(pCantorGetMidiTick(), 0);
}

static void Calls(void) {
  CALL(pCantorGetVersion(), 200);
  ExpectNoFacade();

  CALL(pCantorCreate(), -1);
  CALL(pCantorCreate(), 0);
  CALL(pCantorCheckValidMidi(), 0);
  CALL(pCantorCheckValidWave(), 0);
  CALL(pCantorGetMidiTick(), 0);
  CALL(pCantorInitMidi(), -1);
  CALL(pCantorInitWave(), -1);
  CALL(pCantorCheckValidMidi(), -1);
  CALL(pCantorCheckValidWave(), -1);

  CALL(pCantorPlayMusic("song.mid"), -1);
  CALL(pCantorGetMusicPlaying(), -1);
  CALL(pCantorGetMusicLooping(), 0);
  CALL(pCantorGetMidiTick() >= 0, 1);
  CALL(pCantorFadeInMusic(500), -1);
  CALL(pCantorSetMusicVolume(80), -1);
  CALL(pCantorSetMusicSpeed(120), -1);
  CALL(pCantorSetMusicPanpot(30), -1);
  CALL(pCantorFadeOutMusic(500), -1);
  CALL(pCantorPlayMusic("music.wav"), -1);
  CALL(pCantorGetMusicPlaying(), -1);
  CALL(pCantorGetMusicLooping(), 0);
  CALL(pCantorFadeInMusic(100000), -1);

  CALL(pCantorPlaySound("a.wav"), -1);
  CALL(pCantorPlaySoundEx("b.wav", 80, 120, 30), -1);
  CALL(pCantorPlaySoundEx("b.wav", 80, 120, 30), -1);
  CALL(pCantorCacheSound("c.wav"), -1);
  CALL(pCantorReserveSound("d.wav"), -1);
  CALL(pCantorReserveSound("d.wav"), -1);
  CALL(pCantorPlaySound("d.wav"), -1);
  CALL(pCantorCancelSound("d.wav"), -1);
  CALL(pCantorCancelSound("a.wav"), -1);
  CALL(pCantorStopSound(), -1);
  CALL(pCantorPlaySound("notes.txt"), 0);
  CALL(pCantorPlaySound("missing.wav"), 0);

  CALL(pCantorPlayMusic("missing.mid"), 0);
  CALL(pCantorPlayMusic("notes.txt"), 0);
  CALL(pCantorGetMusicPlaying(), 0);
  setenv("KESTREL_CDROM", "/nonexistent/cdrom", 1);
  CALL(pCantorPlayMusic("*CD-03"), 0);
  CALL(pCantorPlayMusic("*cd-x"), 0);
  CALL(pCantorGetMusicPlaying(), 0);

  CALL(pCantorPlayMusic(NULL), 0);
  CALL(pCantorPlaySound(NULL), 0);
  CALL(pCantorPlaySoundEx(NULL, 100, 100, 50), 0);
  CALL(pCantorCacheSound(NULL), 0);
  CALL(pCantorReserveSound(NULL), 0);
  CALL(pCantorCancelSound(NULL), 0);

  CALL(pCantorStopMusic(), -1);
  CALL(pCantorTermMidi(), -1);
  CALL(pCantorCheckValidMidi(), 0);
  CALL(pCantorGetMidiTick(), 0);
  CALL(pCantorPlayMusic("song.mid"), 0);
  CALL(pCantorTermWave(), -1);
  CALL(pCantorCheckValidWave(), 0);
  CALL(pCantorPlaySound("a.wav"), 0);
  CALL(pCantorCacheSound("a.wav"), 0);
  CALL(pCantorReserveSound("a.wav"), -1);
  CALL(pCantorStopSound(), -1);
  CALL(pCantorInitWave(), -1);
  CALL(pCantorPlaySound("a.wav"), -1);

  CALL(pCantorRelease(), -1);
  CALL(pCantorRelease(), 0);
  CALL(pCantorGetVersion(), 200);
  ExpectNoFacade();
  CALL(pCantorCreate(), -1);
  CALL(pCantorRelease(), -1);
}

static int ThreadCount(void) {
  DIR* tasks = opendir("/proc/self/task");
  int count = 0;
  struct dirent* entry;
  if (!tasks) return -1;
  while ((entry = readdir(tasks)) != NULL) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

static volatile sig_atomic_t round_;

/* A round that hangs ends the host here; nothing else would end it. */
static void RoundHung(int signal) {
  char message[] = "round ? hung\n";
  (void)signal;
  message[6] = (char)('1' + round_);
  if (write(STDERR_FILENO, message, sizeof message - 1) < 0) _exit(3);
  _exit(3);
}

static void Reload(const char* path) {
  const int rounds = 3;
  const struct timespec millisecond = {0, 1000000};
  for (round_ = 0; round_ < rounds; ++round_) {
    alarm(10);
    if (!LoadLibrary(path)) {
      ++failures;
      return;
    }
    CALL(pCantorCreate(), -1);
    /* A facade of its own: no output and no music from the round before. */
    CALL(pCantorCheckValidMidi(), 0);
    CALL(pCantorGetMusicPlaying(), 0);
    CALL(pCantorInitMidi(), -1);
    CALL(pCantorPlayMusic("song.mid"), -1);
    /* Half the note (480 ticks) is far more than one device period. */
    while (round_ == rounds - 1 && pCantorGetMusicPlaying() && pCantorGetMidiTick() < 240) {
      nanosleep(&millisecond, NULL);
    }
    CALL(pCantorRelease(), -1);
    dlclose(library);
    alarm(0);
  }
}

int main(int argc, char** argv) {
  int before, playing, after;
  struct sigaction hung;
  if (argc != 4) {
    fprintf(stderr, "usage: %s LIBRARY calls|unload|reload FOLDER\n", argv[0]);
    return 2;
  }
  if (chdir(argv[3]) != 0) {
    perror(argv[3]);
    return 2;
  }
  memset(&hung, 0, sizeof hung);
  hung.sa_handler = RoundHung;
  sigaction(SIGALRM, &hung, NULL);
  if (strcmp(argv[2], "reload") == 0) {
    Reload(argv[1]);
    return failures == 0 ? 0 : 1;
  }
  before = ThreadCount();
  if (!LoadLibrary(argv[1])) return 1;

  if (strcmp(argv[2], "calls") == 0) {
    Calls();  /* the library stays loaded, so a leak checker sees only its own leaks */
  } else {
    alarm(10);
    CALL(pCantorCreate(), -1);
    CALL(pCantorInitMidi(), -1);
    CALL(pCantorInitWave(), -1);
    CALL(pCantorPlayMusic("song.mid"), -1);
    CALL(pCantorPlaySound("a.wav"), -1);
    playing = ThreadCount();
    CALL(playing > before, 1);
    dlclose(library);
    /* The library stays in the process, and its facade plays on. */
    CALL(dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != NULL, 1);
    CALL(ThreadCount() > before, 1);
    if (!LoadLibrary(argv[1])) return 1;
    CALL(pCantorCreate(), 0);
    CALL(pCantorGetMusicPlaying(), -1);
    CALL(pCantorInitMidi(), -1);
    CALL(pCantorRelease(), -1);
    after = ThreadCount();
    CALL(after, before);
    dlclose(library);
  }
  return failures == 0 ? 0 : 1;
}

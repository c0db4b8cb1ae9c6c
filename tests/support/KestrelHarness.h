#pragma once
// Runs the real program object, frame loop included, headless: on a virtual clock (1 ms per message
// poll or sleep), with keys scripted by frame-wait number, a recording window, silent sound with a log
// of every flat sound call, recorded message boxes and an end that returns.
//
//   TKestrelHarness run(dir / "Game" / "Kestrel", {"TestPlay", "", "Window"});
//   run.Press(30, VK_F12);
//   run.CloseAt(200);
//   EXPECT_EQ(run.Run(), 0);
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/DateSource.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/GlyphRenderer.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "platform/MidiOut.h"
#include "platform/MoviePlayer.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "scenes/GameMain.h"
#include "tests/support/RecordingGameWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

class TKestrelHarness {
public:
  // The program as if started from programPath (its folder is the game folder) with these words.
  explicit TKestrelHarness(std::filesystem::path programPath, std::vector<std::string> words = {});
  ~TKestrelHarness();
  TKestrelHarness(const TKestrelHarness&) = delete;
  TKestrelHarness& operator=(const TKestrelHarness&) = delete;

  // The script, by frame wait: wait 1 is the first frame wait of the run. A key goes into the key
  // state (the input poll and the asynchronous key state see it) and, going down, into the window's
  // key events (the display sees F4, F5, F12).
  void KeyDown(int64_t wait, int virtualKey);
  void KeyUp(int64_t wait, int virtualKey);
  void Press(int64_t wait, int virtualKey, int64_t heldWaits = 1);
  // The window's close box at that wait.
  void CloseAt(int64_t wait);
  // Random keys from wait first to wait last, from a seeded generator; F12 now and then when asked.
  void Autoplay(uint32_t seed, int64_t first, int64_t last, bool withF12);

  // Runs the program to its end; answers its exit status.
  int Run();

  // Called at every frame wait, before the script's events of that wait.
  std::function<void(int64_t wait)> OnWait;
  // The scenes to make in place of the game's.
  std::optional<TSceneFactories> Scenes;
  // Without a close by then, the run closes the window at this wait (and TimedOut is set).
  int64_t MaxWaits = 100000;

  // During the run: the game object (set when its form is created).
  TFormLcfGameMain* Game = nullptr;
  int64_t Waits = 0;
  bool TimedOut = false;
  // Every flat sound call of the run.
  std::vector<std::string> SoundLog;

  TempDir Scratch;
  VirtualClock Clock{1000000};
  FakeEventLoop Application{Clock};
  TRecordingGameWindow Window;
  RecordingMessageBox Messages;
  KeyState Keys;
  FakeJoystick Joystick;
  FakeMovieSystem Movies;
  Files GameFiles;
  Registry GameRegistry;
  std::unique_ptr<AudioDevice> Device;
  // The MIDI output of the last MIDI player made.
  RecordingMidiOut* Midi = nullptr;
  // A random generator in place of the program's own seeded one (not owned).
  RandomGenerator* Random = nullptr;
  // What saves are stamped with: 13 December 2026, noon.
  FixedDateSource Dates{EncodeDateTime(2026, 12, 13, 12)};
  FakeGlyphRenderer Glyphs;
  // The resources the running test program carries, if any.
  ElfResources ProgramResourceSet = ProgramResources();

private:
  void AtWait();

  std::filesystem::path programPath_;
  std::vector<std::string> words_;
  std::multimap<int64_t, std::function<void()>> script_;
};

}  // namespace kestrel::test

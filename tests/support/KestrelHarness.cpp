/*
 * Puts fakes behind the services that RunKestrel takes and steers the program by its frame waits.
 * The key and close calls only store callbacks under a wait number; during Run each frame wait
 * reaches AtWait, which counts it, calls OnWait and then runs that wait's callbacks. A script
 * therefore has to be set up before its wait comes.
 */
#include "tests/support/KestrelHarness.h"

#include "platform/Random.h"
#include "platform/VirtualKeys.h"
#include "sound/Cantor.h"

namespace kestrel::test {

// Scratch is declared before GameFiles and GameRegistry, so it already exists when their paths are
// made from it.
TKestrelHarness::TKestrelHarness(std::filesystem::path programPath, std::vector<std::string> words)
    : GameFiles(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (Scratch / "run").string()},
                                                  {"HOME", (Scratch / "home").string()}})),
      GameRegistry(Scratch / "registry"),
      Device(AudioDevice::CreateOffline()),
      programPath_(std::move(programPath)),
      words_(std::move(words)) {
  std::filesystem::create_directories(Scratch / "run");
  std::filesystem::create_directories(Scratch / "home");
  Joystick.Devices = 0;
  Application.OnProcess = [this] { Clock.Advance(1); };
}

// The log callback holds this object. Run clears it too, but not when RunKestrel throws.
TKestrelHarness::~TKestrelHarness() { CantorSetCallLog(nullptr); }

void TKestrelHarness::KeyDown(int64_t wait, int virtualKey) {
  script_.emplace(wait, [this, virtualKey] {
    Keys.SetKey(virtualKey, true);
    KeyEvent key;
    key.VirtualKey = virtualKey;
    Application.QueueKey(key);
  });
}

void TKestrelHarness::KeyUp(int64_t wait, int virtualKey) {
  script_.emplace(wait, [this, virtualKey] { Keys.SetKey(virtualKey, false); });
}

// A hold below 1 counts as 1, so the release falls on a later wait than the press: Press(30, key,
// 0) releases at 31.
void TKestrelHarness::Press(int64_t wait, int virtualKey, int64_t heldWaits) {
  KeyDown(wait, virtualKey);
  KeyUp(wait + std::max<int64_t>(heldWaits, 1), virtualKey);
}

void TKestrelHarness::CloseAt(int64_t wait) {
  script_.emplace(wait, [this] { Application.QueueClose(); });
}

void TKestrelHarness::Autoplay(uint32_t seed, int64_t first, int64_t last, bool withF12) {
  static constexpr int kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X', VK_RETURN, VK_ESCAPE, VK_SPACE, VK_SHIFT};
  // Every choice draws from this one generator, so a draw added or left out, as withF12 does,
  // changes the keys that follow for the same seed.
  SeededRandom random(seed);
  for (int64_t wait = first; wait <= last; ++wait) {
    if (random.Random(4) == 0) Press(wait, kKeys[random.Random(std::size(kKeys))], 1 + random.Random(30));
    if (withF12 && random.Random(600) == 0) Press(wait, VK_F12, 1 + random.Random(40));
  }
}

void TKestrelHarness::AtWait() {
  ++Waits;
  if (OnWait) OnWait(Waits);
  // Looked up after OnWait, so OnWait can still add events for this very wait. Events of one wait
  // run in the order they were added.
  const auto [begin, end] = script_.equal_range(Waits);
  for (auto it = begin; it != end; ++it) it->second();
  if (Waits == MaxWaits) {
    TimedOut = true;
    Application.QueueClose();
  }
}

int TKestrelHarness::Run() {
  TSoundServices sound;
  sound.clock = &Clock;
  sound.timers = &Application;
  sound.device = Device.get();
  // The caller owns the output; Midi only points at it, and a later player's output takes its
  // place.
  sound.openMidiOut = [this] {
    auto midi = std::make_unique<RecordingMidiOut>(&Clock);
    Midi = midi.get();
    return midi;
  };
  TKestrelServices services{
      .ProgramPath = programPath_,
      .Words = words_,
      .GameClock = Clock,
      .Application = Application,
      .Window = Window,
      .Messages = Messages,
      .Movies = &Movies,
      .Keys = Keys,
      .GameJoystick = Joystick,
      .GameFiles = GameFiles,
      .GameRegistry = GameRegistry,
      .Sound = sound,
      .Glyphs = Glyphs,
      .ProgramResources = ProgramResourceSet,
      .Random = Random,
      .Dates = &Dates,
      .Scenes = Scenes ? &*Scenes : nullptr,
      .OnFormCreate = [this](TFormLcfGameMain& form) {
        // The frame wait can be hooked only once the form exists, so AtWait is attached here.
        Game = &form;
        form.GameDraw->OnWaitFrame = [this] { AtWait(); };
      },
  };
  CantorSetCallLog([this](const std::string& call) { SoundLog.push_back(call); });
  const int status = RunKestrel(services);
  CantorSetCallLog(nullptr);
  // The sound services point at the clock, loop and device of this harness, so they are not left
  // set after the run.
  CantorSetServices({});
  Game = nullptr;
  Midi = nullptr;
  return status;
}

}  // namespace kestrel::test

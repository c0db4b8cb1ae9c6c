/*
 * Drives the flat Cantor functions, which answer -1 for true and 0 for false, and looks behind
 * them through CantorFacade to see which player or slot did the work. SetUp only hands over the
 * services; a test calls Start, or creates the facade and its players itself. Time stands still
 * unless a test moves it: the virtual clock and the queued timers drive the fades, the clock alone
 * the MIDI position, and rendered frames the wave music. TearDown releases the facade before the
 * fixture's clock, timers and device go away.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/Stream.h"
#include "sound/Cantor.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

// The flat interface over a facade built on a virtual clock, queued window timers, an offline
// mix and a recording MIDI output.
class CantorTest : public ::testing::Test {
protected:
  void SetUp() override {
    TSoundServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.device = device.get();
    // Reads midiAvailable when the output is opened, so a test can still clear it before
    // CantorInitMidi. The returned pointer owns the output; recorder only looks at it and dangles
    // once the output is destroyed.
    services.openMidiOut = [this]() -> std::unique_ptr<MidiOut> {
      if (!midiAvailable) throw EMidiError("no MIDI output");
      auto out = std::make_unique<RecordingMidiOut>(&clock);
      recorder = out.get();
      return out;
    };
    CantorSetServices(services);
  }
  // A test may already have released the facade; the second release then just answers 0. The empty
  // services drop the pointers to this fixture's members.
  void TearDown() override {
    CantorRelease();
    CantorSetServices({});
  }
  // The facade has to come first, as both Init calls answer 0 without one.
  void Start() {
    ASSERT_EQ(CantorCreate(), -1);
    ASSERT_EQ(CantorInitMidi(), -1);
    ASSERT_EQ(CantorInitWave(), -1);
  }
  TAudioCantor& Facade() { return *CantorFacade; }
  // Names the file loaded in a slot, playing or not. Needs a wave player, so not for use after
  // CantorTermWave.
  std::string Slot(int slot) { return Facade().WavePlayer()->GetBuffer(slot)->FileName(); }

  // One note in a track of 960 ticks at 480 ticks a quarter. With no tempo event the MIDI default
  // of 500 ms a quarter holds, so the note lasts 500 ms and the track one second.
  std::filesystem::path Midi(const std::string& name) {
    return test::MakeMidi(dir, name,
                          "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Note_on_c, 0, 60, 100\n"
                          "1, 480, Note_off_c, 0, 60, 0\n1, 960, End_track\n0, 0, End_of_file\n");
  }
  std::filesystem::path Mp3(const std::string& name) {
    const auto wave = test::MakeWave(dir, "mp3source.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 440");
    test::RunTool("lame --quiet '" + wave.string() + "' '" + (dir / name).string() + "'");
    return dir / name;
  }

  // The order matters: Wave is built from dir and timers from clock, and members are destroyed in
  // reverse.
  test::TempDir dir;
  test::WaveCopies Wave{dir};
  VirtualClock clock{0};
  QueuedWindowTimers timers{clock};
  std::unique_ptr<AudioDevice> device = AudioDevice::CreateOffline(44100);
  RecordingMidiOut* recorder = nullptr;
  bool midiAvailable = true;
};

// Leaves out Start on purpose, so there is no facade while the table runs. Afterwards a second
// create and a second release both answer 0, since each finds its work already done.
TEST_F(CantorTest, EveryFunctionAnswersZeroWithoutAFacade) {
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"Release", [] { return CantorRelease(); }},
      {"InitMidi", [] { return CantorInitMidi(); }},
      {"InitWave", [] { return CantorInitWave(); }},
      {"TermWave", [] { return CantorTermWave(); }},
      {"PlayMusic", [] { return CantorPlayMusic("a.mid"); }},
      {"FadeInMusic", [] { return CantorFadeInMusic(100); }},
      {"FadeOutMusic", [] { return CantorFadeOutMusic(100); }},
      {"SetMusicVolume", [] { return CantorSetMusicVolume(50); }},
      {"SetMusicSpeed", [] { return CantorSetMusicSpeed(50); }},
      {"SetMusicPanpot", [] { return CantorSetMusicPanpot(50); }},
      {"StopMusic", [] { return CantorStopMusic(); }},
      {"GetMusicPlaying", [] { return CantorGetMusicPlaying(); }},
      {"GetMusicLooping", [] { return CantorGetMusicLooping(); }},
      {"PlaySoundEx", [] { return CantorPlaySoundEx("a.wav", 100, 100, 50); }},
      {"StopSound", [] { return CantorStopSound(); }},
      {"ReserveSound", [] { return CantorReserveSound("a.wav"); }},
      {"CancelSound", [] { return CantorCancelSound("a.wav"); }},
      {"GetMidiTick", [] { return CantorGetMidiTick(); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), 0) << name;

  EXPECT_EQ(CantorCreate(), -1);
  EXPECT_EQ(CantorCreate(), 0);
  EXPECT_EQ(CantorRelease(), -1);
  EXPECT_EQ(CantorRelease(), 0);
  EXPECT_EQ(CantorFacade, nullptr);
}

TEST_F(CantorTest, SeventeenthSoundTakesTheSlotAfterTheLastChosen) {
  Start();
  // No frames are rendered in the loop, so no sound comes to its end and each new one needs a slot
  // of its own.
  for (int i = 0; i < 16; ++i) {
    const auto file = Wave("s" + std::to_string(i) + ".wav");
    ASSERT_EQ(CantorPlaySoundEx(file.c_str(), 100, 100, 50), -1);
    EXPECT_EQ(Slot(i), file.string());
  }
  EXPECT_EQ(Facade().LastSlot(), 15);
  // With all 16 slots busy the choice goes round: the slot after 15 is 0, then 1, and the sound
  // that played there is replaced.
  const auto seventeenth = Wave("s16.wav");
  EXPECT_EQ(CantorPlaySoundEx(seventeenth.c_str(), 100, 100, 50), -1);
  EXPECT_EQ(Slot(0), seventeenth.string());
  const auto eighteenth = Wave("s17.wav");
  EXPECT_EQ(CantorPlaySoundEx(eighteenth.c_str(), 100, 100, 50), -1);
  EXPECT_EQ(Slot(1), eighteenth.string());
  // Playing a loaded sound again uses its own slot.
  EXPECT_EQ(CantorPlaySoundEx(Wave("s5.wav").c_str(), 100, 100, 50), -1);
  // Replaying s5 found its file in slot 5 without a search, so the last chosen slot is still the
  // one s17 took.
  EXPECT_EQ(Facade().LastSlot(), 1);
  EXPECT_EQ(CantorStopSound(), -1);
  EXPECT_FALSE(Facade().WavePlayer()->GetBuffer(5)->IsPlaying());
}

// A reservation keeps a slot for one file: other sounds pass it by even when it is silent, while
// the file itself plays there. Cancelling lifts the reservation but does not unload the file.
TEST_F(CantorTest, ReservedSlots) {
  Start();
  const auto a = Wave("a.wav");
  const auto b = Wave("b.wav");
  EXPECT_EQ(CantorReserveSound(a.c_str()), -1);
  EXPECT_EQ(Slot(0), a.string());
  EXPECT_TRUE(Facade().Reserved(0));
  // Reserving again (as every game reset does) keeps the one slot.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(CantorReserveSound(a.c_str()), -1);
  for (int slot = 1; slot < 16; ++slot) EXPECT_FALSE(Facade().Reserved(slot)) << slot;

  EXPECT_EQ(CantorPlaySoundEx(b.c_str(), 100, 100, 50), -1);
  EXPECT_EQ(Slot(1), b.string());  // slot 0 is free of sound but reserved
  EXPECT_EQ(CantorPlaySoundEx(a.c_str(), 100, 100, 50), -1);
  EXPECT_TRUE(Facade().WavePlayer()->GetBuffer(0)->IsPlaying());

  EXPECT_EQ(CantorCancelSound(b.c_str()), -1);  // not reserved: nothing changes
  EXPECT_TRUE(Facade().Reserved(0));
  EXPECT_EQ(CantorCancelSound(a.c_str()), -1);
  EXPECT_FALSE(Facade().Reserved(0));
  EXPECT_EQ(Slot(0), a.string());  // the file stays loaded

  // A new wave player starts with no slot reserved.
  EXPECT_EQ(CantorReserveSound(b.c_str()), -1);
  EXPECT_EQ(Facade().FindReservedSound(b.string()), 2);  // slots 0 and 1 play
  // Reservations belong to the wave player, so ending it loses them, and a caller has to reserve
  // again after CantorInitWave.
  EXPECT_EQ(CantorTermWave(), -1);
  EXPECT_EQ(CantorInitWave(), -1);
  for (int slot = 0; slot < 16; ++slot) EXPECT_FALSE(Facade().Reserved(slot)) << slot;
  EXPECT_EQ(Facade().GetFreeSlot(), 0);
}

// The content decides before the name does: wave data named .mp3 goes to the wave player and MIDI
// data named .wav to the MIDI player. The extension counts only when the first bytes settle
// nothing, and its case is ignored. A program named .mp3 is still refused, as the name alone does
// not make it playable.
TEST_F(CantorTest, MusicIsRoutedByFirstBytesThenExtension) {
  Start();
  const auto midi = Midi("song.mid");
  const auto wave = Wave("song.wav");
  const auto mp3 = Mp3("song.mp3");
  auto copy = [&](const std::filesystem::path& from, const std::string& name) {
    return dir.Write(name, test::ReadFileBytes(from));
  };
  const auto waveNamedMp3 = copy(wave, "wave.mp3");
  const auto midiNamedWav = copy(midi, "midi.wav");
  const auto upperMp3 = copy(mp3, "LOUD.MP3");
  const auto text = dir.Write("notes.ogg", "just some text");
  const auto library = copy(test::OwnProgram(), "program.mp3");
  enum Player { kNone, kMidi, kWave, kMp3 };
  const struct {
    const std::filesystem::path* file;
    int result;
    Player player;
  } cases[] = {
      {&midi, -1, kMidi}, {&wave, -1, kWave},      {&mp3, -1, kMp3},   {&waveNamedMp3, -1, kWave},
      {&midiNamedWav, -1, kMidi}, {&upperMp3, -1, kMp3}, {&text, 0, kNone}, {&library, 0, kNone},
  };
  // Nothing stops the music between cases, so each one also shows that a new file silences the
  // player before it. The two refused files show that a failed call leaves no music playing
  // either.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file->filename().string());
    EXPECT_EQ(CantorPlayMusic(c.file->c_str()), c.result);
    EXPECT_EQ(Facade().MidiPlayer()->Playing(), c.player == kMidi);
    EXPECT_EQ(Facade().WavePlayer()->Music().IsPlaying(), c.player == kWave);
    EXPECT_EQ(Facade().MP3Player()->Playing(), c.player == kMp3);
    EXPECT_EQ(CantorGetMusicPlaying(), c.player == kNone ? 0 : -1);
  }
  EXPECT_EQ(CantorPlayMusic((dir / "missing.mid").c_str()), 0);
  EXPECT_EQ(CantorPlayMusic(nullptr), 0);
  // Three bytes are too few for the four-letter MIDI mark.
  EXPECT_EQ(CantorPlayMusic(dir.Write("short.mid", "MTh").c_str()), 0);
  EXPECT_EQ(CantorStopMusic(), -1);
  EXPECT_EQ(CantorGetMusicPlaying(), 0);
}

TEST_F(CantorTest, MidiTickAndLooping) {
  Start();
  EXPECT_EQ(CantorPlayMusic(Wave("music.wav").c_str()), -1);
  // 110250 frames are 2.5 s, and the tick drops the half.
  test::RenderFrames(*device, 44100 * 2 + 22050);
  EXPECT_EQ(CantorGetMidiTick(), 2);  // wave music: whole seconds
  test::RenderFrames(*device, 44100);
  EXPECT_EQ(CantorGetMusicLooping(), 0);  // wave music never reports looping
  EXPECT_EQ(CantorGetMusicPlaying(), -1);

  EXPECT_EQ(CantorPlayMusic(Midi("song.mid").c_str()), -1);
  // At 500 ms a quarter the position is one quarter, 480 ticks. Another 1000 ms lead to 1500 ms,
  // past the track's end at 1000 ms, so the music has looped by then.
  clock.Advance(641);  // 500 ms after the first events
  EXPECT_EQ(CantorGetMidiTick(), Facade().MidiPlayer()->TickPosition());
  EXPECT_NEAR(CantorGetMidiTick(), 480, 2);
  EXPECT_EQ(CantorGetMusicLooping(), 0);
  clock.Advance(1000);
  EXPECT_EQ(CantorGetMusicLooping(), -1);
}

// Volume v becomes v * 35 - 3500 hundredths of a decibel, so 50 gives -1750 and 80 gives -700. Pan
// p becomes (p - 50) * 60, so 0 gives -3000 and 30 gives -1200. Speed is a percentage of the
// file's own rate: 200 turns 22050 into 44100.
TEST_F(CantorTest, MusicSettingsReachThePlayers) {
  Start();
  EXPECT_EQ(CantorPlayMusic(Wave("music.wav").c_str()), -1);
  EXPECT_EQ(CantorSetMusicVolume(50), -1);
  EXPECT_EQ(CantorSetMusicSpeed(200), -1);
  EXPECT_EQ(CantorSetMusicPanpot(0), -1);
  SoundBuffer* voice = Facade().WavePlayer()->Music().Voice(0);
  EXPECT_EQ(voice->GetVolume(), -1750);
  EXPECT_EQ(voice->GetFrequency(), 44100);
  EXPECT_EQ(voice->GetPan(), -3000);
  // A fade of zero length acts at once, with no timer, and level 0 is full silence rather than the
  // -3500 of the formula.
  EXPECT_EQ(CantorFadeOutMusic(0), -1);
  EXPECT_EQ(voice->GetVolume(), -10000);
  EXPECT_EQ(CantorFadeInMusic(1000), -1);
  clock.Advance(500);
  // Advancing the clock only makes the fade timer due; RunPending lets it act. Halfway the level
  // is 50, which scales volume 50 to 25 and gives 25 * 35 - 3500 = -2625.
  timers.RunPending();
  EXPECT_EQ(voice->GetVolume(), 50 * 50 / 100 * 35 - 3500);

  // The balance is the last argument of PlaySoundEx.
  const auto effect = Wave("effect.wav");
  EXPECT_EQ(CantorPlaySoundEx(effect.c_str(), 80, 120, 30), -1);
  voice = Facade().WavePlayer()->GetBuffer(0)->Voice(0);
  EXPECT_EQ(voice->GetVolume(), -700);
  EXPECT_EQ(voice->GetFrequency(), 22050 * 120 / 100);
  EXPECT_EQ(voice->GetPan(), -1200);
}

// Each output may be missing on its own. The Init call for it answers 0, calls that need its
// player answer 0, and the other player works on.
TEST_F(CantorTest, MissingOutputsOnlyRemoveTheirPlayers) {
  midiAvailable = false;
  ASSERT_EQ(CantorCreate(), -1);
  EXPECT_EQ(CantorInitMidi(), 0);
  EXPECT_EQ(CantorInitWave(), -1);
  EXPECT_EQ(CantorPlayMusic(Midi("song.mid").c_str()), 0);
  EXPECT_EQ(CantorPlaySoundEx(Wave("a.wav").c_str(), 100, 100, 50), -1);
  EXPECT_EQ(CantorGetMidiTick(), 0);
  EXPECT_EQ(CantorTermWave(), -1);
  EXPECT_EQ(CantorPlaySoundEx(Wave("a.wav").c_str(), 100, 100, 50), 0);
  EXPECT_EQ(CantorReserveSound(Wave("a.wav").c_str()), -1);  // true even without a slot
  EXPECT_EQ(CantorStopSound(), -1);
  // The old facade must go before the services change, or the next CantorCreate would answer 0 and
  // keep it.
  EXPECT_EQ(CantorRelease(), -1);

  // No services at all: the facade exists and reports every player missing.
  CantorSetServices({});
  ASSERT_EQ(CantorCreate(), -1);
  EXPECT_EQ(Facade().MP3Player(), nullptr);
  EXPECT_EQ(CantorInitMidi(), 0);
  EXPECT_EQ(CantorInitWave(), 0);
  EXPECT_EQ(CantorPlayMusic(Mp3("a.mp3").c_str()), 0);
  EXPECT_EQ(CantorStopMusic(), -1);
  EXPECT_EQ(CantorGetMusicPlaying(), 0);
}

// A file that starts like a known format but cannot be loaded answers 0, just as a missing one
// does, and no exception reaches the caller.
TEST_F(CantorTest, BadFilesAnswerFalse) {
  Start();
  const auto broken = dir.Write("broken.wav", "RIFF\x10\0\0\0WAVEjunk");
  EXPECT_EQ(CantorPlaySoundEx(broken.c_str(), 100, 100, 50), 0);
  EXPECT_EQ(CantorReserveSound(broken.c_str()), 0);
  EXPECT_EQ(CantorPlayMusic(broken.c_str()), 0);
  EXPECT_EQ(CantorPlaySoundEx((dir / "missing.wav").c_str(), 100, 100, 50), 0);
  const auto badMidi = dir.Write("bad.mid", "MThd\0\0\0\x07");
  EXPECT_EQ(CantorPlayMusic(badMidi.c_str()), 0);
  EXPECT_EQ(CantorGetMusicPlaying(), 0);
}

}  // namespace
}  // namespace kestrel

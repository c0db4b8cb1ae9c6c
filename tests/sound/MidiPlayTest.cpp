/*
 * Plays small songs through TMidiPlayer and checks which MIDI messages go out and at what
 * millisecond. The fixture turns midicsv text into a file, loads it and starts it; moving the
 * virtual clock makes the timer tick, and the recording output keeps each message with its time
 * for the tests to filter. The player owns that output, so the recorder pointer is good only as
 * long as the player lives. The last test uses the system clock instead, to let loading and
 * ticking overlap on two threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Stream.h"
#include "sound/MidiPlay.h"
#include "tests/sound/SoundFixtures.h"

namespace kestrel {
namespace {

using Message = RecordingMidiOut::Message;

// A short message is packed with the status in the low byte and the data bytes above it: 0x643C90
// is a note-on (90) for note 60 (3C) with velocity 100 (64).
uint32_t Status(const Message& m) { return m.shortMsg & 0xFF; }
int Data1(const Message& m) { return (m.shortMsg >> 8) & 0xFF; }
int Data2(const Message& m) { return (m.shortMsg >> 16) & 0xFF; }
// Masking the low four bits of the status drops the channel, so a match on any of the 16 channels
// counts.
bool IsControl(const Message& m, int controller) { return (Status(m) & 0xF0) == 0xB0 && Data1(m) == controller; }
// Velocity is not looked at, so a note-on with velocity 0 would match too.
bool IsNoteOn(const Message& m, int note) { return (Status(m) & 0xF0) == 0x90 && Data1(m) == note; }

// The matches are copied in the order sent, so the result outlives the temporary list that Sent
// returns.
std::vector<Message> Where(const std::vector<Message>& messages, const std::function<bool(const Message&)>& test) {
  std::vector<Message> result;
  for (const auto& m : messages) {
    if (test(m)) result.push_back(m);
  }
  return result;
}

// The events must bring their own End_track record, and every record belongs to track 1 and ends
// with a newline.
std::string Song(const std::string& events, int division = 480) {
  return "0, 0, Header, 0, 1, " + std::to_string(division) + "\n1, 0, Start_track\n" + events + "0, 0, End_of_file\n";
}

// A player on a virtual clock whose timer ticks inside Advance, sending to a recording output.
class MidiPlayerTest : public ::testing::Test {
protected:
  void Make(TMidiPlayerPolicy policy = TMidiPlayerPolicy::Runtime()) {
    // The raw pointer is taken before the output moves into the player. A second call replaces
    // both, so an older recorder pointer must not be used after it.
    auto out = std::make_unique<RecordingMidiOut>(&clock);
    recorder = out.get();
    player = std::make_unique<TMidiPlayer>(std::move(out), clock, policy);
  }
  void Load(const std::string& events, int division = 480) {
    // A test that needs another policy calls Make first; otherwise the runtime policy is taken.
    // The counter in the name gives every load a file of its own.
    if (!player) Make();
    player->LoadFromFile(test::MakeMidi(dir, "song" + std::to_string(++files) + ".mid", Song(events, division)));
  }
  // Loads, plays and forgets the start-up messages' history before time 0 of the play.
  void LoadAndPlay(const std::string& events, int division = 480) {
    Load(events, division);
    recorder->Clear();
    player->Play();
  }
  std::vector<Message> Sent() const { return recorder->Messages(); }

  test::TempDir dir;
  int files = 0;
  // Declared before player and therefore destroyed after it, as the player and its output are both
  // handed this clock.
  VirtualClock clock{0};
  RecordingMidiOut* recorder = nullptr;
  std::unique_ptr<TMidiPlayer> player;
};

const char* const kOneNote =
    "1, 0, Note_on_c, 0, 60, 100\n"
    "1, 480, Note_off_c, 0, 60, 0\n"
    "1, 960, End_track\n";

// Times count in milliseconds from Play. The runtime policy has one stage more, the pitch bend
// range at 100, and its volumes, pans and first note all come 20 ms later than in the library: 120
// against 100, 130 against 110, 141 against 121. A rangeAt of -1 means that the stage must be
// missing.
TEST_F(MidiPlayerTest, StartUpStagesAtTheirTimes) {
  const struct {
    const char* name;
    TMidiPlayerPolicy policy;
    int resets;  // controller 121 messages after the load
    int rangeAt, volumesAt, pansAt, firstNoteAt;
  } cases[] = {
      {"runtime", TMidiPlayerPolicy::Runtime(), 16, 100, 120, 130, 141},
      {"library", TMidiPlayerPolicy::Library(), 0, -1, 100, 110, 121},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting each case at 0 lets the recorded times be compared directly with the table.
    clock.Set(0);
    Make(c.policy);
    Load(kOneNote);
    EXPECT_EQ(Where(Sent(), [](const Message& m) { return IsControl(m, 121); }).size(), static_cast<size_t>(c.resets));
    recorder->Clear();
    player->Play();
    clock.Advance(300);
    const auto sent = Sent();

    const auto gmOn = Where(sent, [](const Message& m) { return !m.longMsg.empty(); });
    ASSERT_EQ(gmOn.size(), 1u);
    EXPECT_EQ(gmOn[0].timeMs, 50);
    EXPECT_EQ(test::ToHex(gmOn[0].longMsg), test::ToHex(test::HexBytes("F0 7E 7F 09 01 F7")));

    // Controller 101 selects a registered parameter and controller 6 carries its value, one of
    // each for every channel.
    const auto range = Where(sent, [](const Message& m) { return IsControl(m, 101); });
    if (c.rangeAt < 0) {
      EXPECT_TRUE(range.empty());
    } else {
      ASSERT_EQ(range.size(), 16u);
      EXPECT_EQ(range[0].timeMs, c.rangeAt);
      const auto entry = Where(sent, [](const Message& m) { return IsControl(m, 6); });
      ASSERT_EQ(entry.size(), 16u);
      EXPECT_EQ(Data2(entry[15]), 2);  // two semitones
    }
    // The song sets neither volume nor pan, so 100 and the centre 64 are the player's own starting
    // values.
    const auto volumes = Where(sent, [](const Message& m) { return IsControl(m, 7); });
    ASSERT_EQ(volumes.size(), 16u);
    EXPECT_EQ(volumes[0].timeMs, c.volumesAt);
    EXPECT_EQ(Data2(volumes[0]), 100);
    const auto pans = Where(sent, [](const Message& m) { return IsControl(m, 10); });
    ASSERT_EQ(pans.size(), 16u);
    EXPECT_EQ(pans[0].timeMs, c.pansAt);
    EXPECT_EQ(Data2(pans[0]), 64);
    const auto notes = Where(sent, [](const Message& m) { return IsNoteOn(m, 60); });
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].timeMs, c.firstNoteAt);
    // The next round sets the clock back to 0 before it calls Make, so this player has to be gone
    // by then.
    player.reset();
  }
}

TEST_F(MidiPlayerTest, LoopsFromTheStartWithoutController111) {
  LoadAndPlay(kOneNote);
  // The first note sounds at 141 ms, which puts the end of the song near 1141: not yet reached at
  // 1100, passed at 1200.
  clock.Advance(1100);
  EXPECT_FALSE(player->Looped());
  EXPECT_EQ(Where(Sent(), [](const Message& m) { return IsNoteOn(m, 60); }).size(), 1u);
  clock.Advance(100);
  EXPECT_TRUE(player->Looped());
  const auto notes = Where(Sent(), [](const Message& m) { return IsNoteOn(m, 60); });
  ASSERT_EQ(notes.size(), 2u);
  // 960 ticks at 480 per 500 ms take 1000 ms.
  EXPECT_NEAR(notes[1].timeMs - notes[0].timeMs, 1000, 2);
  EXPECT_TRUE(player->Playing());
}

TEST_F(MidiPlayerTest, LoopsToController111) {
  LoadAndPlay(
      "1, 0, Note_on_c, 0, 60, 100\n"
      "1, 240, Note_off_c, 0, 60, 0\n"
      "1, 480, Control_c, 0, 111, 0\n"
      "1, 480, Note_on_c, 0, 62, 100\n"
      "1, 720, Note_off_c, 0, 62, 0\n"
      "1, 960, End_track\n");
  // Ticks 480 to 960 repeat, which is 500 ms a round. Note 62 comes at about 641, 1141 and 1641 ms
  // and so on, while note 60 lies before the loop point and must not return.
  clock.Advance(3000);
  const auto sent = Sent();
  EXPECT_EQ(Where(sent, [](const Message& m) { return IsNoteOn(m, 60); }).size(), 1u);
  const auto loopNotes = Where(sent, [](const Message& m) { return IsNoteOn(m, 62); });
  ASSERT_GE(loopNotes.size(), 3u);
  EXPECT_NEAR(loopNotes[1].timeMs - loopNotes[0].timeMs, 500, 2);
  EXPECT_TRUE(player->Looped());
}

// The loop point and the end share tick 960, so the repeated part has no length. The player still
// counts as playing and looped, but sends no more notes.
TEST_F(MidiPlayerTest, Controller111AtTheEndPlaysOnceThenStaysSilent) {
  LoadAndPlay(
      "1, 0, Note_on_c, 0, 60, 100\n"
      "1, 480, Note_off_c, 0, 60, 0\n"
      "1, 960, Control_c, 0, 111, 0\n"
      "1, 960, End_track\n");
  clock.Advance(4000);
  EXPECT_EQ(Where(Sent(), [](const Message& m) { return IsNoteOn(m, 60); }).size(), 1u);
  EXPECT_TRUE(player->Looped());
  EXPECT_TRUE(player->Playing());
}

TEST_F(MidiPlayerTest, SpeedAndTempo) {
  LoadAndPlay(kOneNote);
  player->SetSpeed(200);
  // Double speed halves the 500000 microseconds of a beat. Divided by 4 that leaves 62500, which
  // fits in 16 bits.
  EXPECT_EQ(player->TickLength(), 250000);
  EXPECT_EQ(player->TickDivisor(), 4);
  clock.Advance(1000);
  const auto sent = Sent();
  const auto on = Where(sent, [](const Message& m) { return IsNoteOn(m, 60); });
  const auto off = Where(sent, [](const Message& m) { return (Status(m) & 0xF0) == 0x80; });
  ASSERT_FALSE(on.empty());
  ASSERT_FALSE(off.empty());
  EXPECT_NEAR(off[0].timeMs - on[0].timeMs, 250, 2);

  // Lengths that would divide by zero or overflow 16 bits.
  const struct {
    int speed;
    const char* tempo;
    int32_t length;
  } cases[] = {
      {100, "0", 1},
      {10000, "1", 1},
      {1, "16777215", 1638399 * 1024},
      {100, "500000", 500000},
      {300, "500000", 166665},  // 55555 x 3: no divisor of 166666 fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    LoadAndPlay(std::string("1, 0, Tempo, ") + c.tempo + "\n" + kOneNote);
    player->SetSpeed(c.speed);
    // The clock has not moved since Play, so the song's first tempo must already be in force
    // before the first tick.
    EXPECT_EQ(player->TickLength(), c.length);
    clock.Advance(300);  // ticks run without dividing by zero
  }
}

// Keeping the first tempo throughout would put the notes 1000 ms apart, and using the second
// throughout 500 ms; only a change at tick 480 gives 750.
TEST_F(MidiPlayerTest, TempoChangeInsideTheSong) {
  LoadAndPlay(
      "1, 0, Tempo, 500000\n"
      "1, 0, Note_on_c, 0, 60, 100\n"
      "1, 480, Tempo, 250000\n"
      "1, 960, Note_on_c, 0, 62, 100\n"
      "1, 1000, End_track\n");
  clock.Advance(1500);
  const auto sent = Sent();
  const auto first = Where(sent, [](const Message& m) { return IsNoteOn(m, 60); });
  const auto second = Where(sent, [](const Message& m) { return IsNoteOn(m, 62); });
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NEAR(second[0].timeMs - first[0].timeMs, 750, 3);  // 500 ms, then 250 ms for the second beat
}

TEST_F(MidiPlayerTest, FadesVolumeAndPan) {
  LoadAndPlay(
      "1, 0, Control_c, 0, 7, 90\n"
      "1, 0, Control_c, 0, 10, 30\n"
      "1, 0, Note_on_c, 0, 60, 100\n"
      "1, 4800, End_track\n");
  clock.Advance(200);
  // Fetches the messages anew on each call, so back() is the newest one for channel 0. Nothing may
  // have been cleared since the last message of that controller, or the list is empty.
  auto channel0 = [&](int controller) {
    return Where(Sent(), [controller](const Message& m) { return IsControl(m, controller) && (Status(m) & 0x0F) == 0; });
  };
  EXPECT_EQ(Data2(channel0(7).back()), 90);
  EXPECT_EQ(Data2(channel0(10).back()), 30);

  // Volume and pan go out at once, without a tick. Volume scales the song's value, 90 * 50 / 100 =
  // 45. Pan shifts it by two for each step away from 50: 30 + 25 * 2 = 80, and at 100 the sum of
  // 130 is cut to 127.
  player->SetVolume(50);
  EXPECT_EQ(Data2(channel0(7).back()), 45);
  player->SetPanpot(75);
  EXPECT_EQ(Data2(channel0(10).back()), 80);
  player->SetPanpot(0);
  EXPECT_EQ(Data2(channel0(10).back()), 0);  // 30 - 100, clamped
  player->SetPanpot(100);
  EXPECT_EQ(Data2(channel0(10).back()), 127);
  // Back to full volume, so that the fades below end at the song's own 90.
  player->SetVolume(100);

  player->FadeOut(0);
  EXPECT_EQ(Data2(channel0(7).back()), 0);
  EXPECT_EQ(player->FadeLevel(), 0);

  recorder->Clear();
  const int64_t start = clock.NowMs();
  player->FadeIn(3000);
  clock.Advance(3200);
  const auto steps = channel0(7);
  // Steps of 100 ms make about 30 messages in 3000 ms; the lower bound leaves some room.
  ASSERT_GE(steps.size(), 25u);
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_GE(Data2(steps[i]), Data2(steps[i - 1]));
    EXPECT_LE(steps[i].timeMs - steps[i - 1].timeMs, 101);
  }
  EXPECT_EQ(Data2(steps.back()), 90);
  // The first message at full volume may not come before the whole fade time has passed.
  const auto full = std::find_if(steps.begin(), steps.end(), [](const Message& m) { return Data2(m) == 90; });
  EXPECT_GE(full->timeMs, start + 3000);
  EXPECT_EQ(player->FadeLevel(), 100);

  // A fade-out during a fade-in starts from the level reached.
  player->FadeIn(1000);
  clock.Advance(500);
  // The time stands for the full range of 100 and not for what is left of it: 1000 ms means 10 for
  // each step, so 300 ms bring the level from 50 to 20.
  player->FadeOut(1000);
  EXPECT_EQ(player->FadeLevel(), 50);
  clock.Advance(300);  // the level moves in steps of 100 ms
  EXPECT_EQ(player->FadeLevel(), 20);
  // A negative time is an immediate change too.
  player->FadeIn(-5);
  EXPECT_EQ(player->FadeLevel(), 100);
  // Time passes once more to show that the replaced fade-out no longer pulls the level down.
  clock.Advance(500);
  EXPECT_EQ(player->FadeLevel(), 100);
}

// The game fades music out, then starts the next song and fades that out as well.
TEST_F(MidiPlayerTest, SecondFadeOutAfterPlayStartsFromFullVolume) {
  LoadAndPlay(kOneNote);
  clock.Advance(200);
  player->FadeOut(1000);
  clock.Advance(1100);
  EXPECT_EQ(player->FadeLevel(), 0);

  recorder->Clear();
  // Plays the loaded song again without a new load. The level is 0 from the fade before, and the
  // start-up volumes, sent within the 200 ms below, must be back at 100.
  player->Play();
  clock.Advance(200);
  auto lastVolume = [&] {
    const auto volumes =
        Where(Sent(), [](const Message& m) { return IsControl(m, 7) && (Status(m) & 0x0F) == 0; });
    // -1 tells "no volume message at all" apart from a volume of 0.
    return volumes.empty() ? -1 : Data2(volumes.back());
  };
  EXPECT_EQ(lastVolume(), 100);
  player->FadeOut(1000);
  clock.Advance(500);
  EXPECT_EQ(player->FadeLevel(), 50);
  EXPECT_EQ(lastVolume(), 50);
}

TEST_F(MidiPlayerTest, SystemExclusiveDuringPlayOnePerTick) {
  LoadAndPlay(
      "1, 0, Note_on_c, 0, 60, 100\n"
      "1, 100, System_exclusive, 3, 65, 16, 247\n"
      "1, 100, System_exclusive, 3, 65, 17, 247\n"
      "1, 2000, End_track\n");
  clock.Advance(400);
  const auto sysex = Where(Sent(), [](const Message& m) { return !m.longMsg.empty(); });
  ASSERT_EQ(sysex.size(), 3u);  // General MIDI on, then the file's two
  // The record type supplies the F0 and the record the rest: 65, 16, 247 are 41 10 F7. Both
  // messages stand at tick 100, so the second has to wait for the next timer tick.
  EXPECT_EQ(test::ToHex(sysex[1].longMsg), test::ToHex(test::HexBytes("F0 41 10 F7")));
  EXPECT_EQ(test::ToHex(sysex[2].longMsg), test::ToHex(test::HexBytes("F0 41 11 F7")));
  EXPECT_EQ(sysex[2].timeMs, sysex[1].timeMs + 1);
}

// Play starts half a beat, 240 ticks, before the first event that counts: 960 - 240 = 720, 300 -
// 240 = 60. The start of 69760 would be lost in a 16-bit position.
TEST_F(MidiPlayerTest, LeadingSilenceIsSkipped) {
  const struct {
    const char* name;
    TMidiPlayerPolicy policy;
    std::string events;
    int32_t start;
  } cases[] = {
      {"half a beat before the first note", TMidiPlayerPolicy::Runtime(),
       "1, 960, Note_on_c, 0, 60, 100\n1, 1000, End_track\n", 720},
      {"a system exclusive counts in the game", TMidiPlayerPolicy::Runtime(),
       "1, 480, System_exclusive, 2, 1, 247\n1, 960, Note_on_c, 0, 60, 100\n1, 1000, End_track\n", 240},
      {"but not in the library", TMidiPlayerPolicy::Library(),
       "1, 480, System_exclusive, 2, 1, 247\n1, 960, Note_on_c, 0, 60, 100\n1, 1000, End_track\n", 720},
      {"beyond 16 bits", TMidiPlayerPolicy::Runtime(), "1, 70000, Note_on_c, 0, 60, 100\n1, 70001, End_track\n",
       69760},
      {"a loop point counts", TMidiPlayerPolicy::Runtime(),
       "1, 300, Control_c, 0, 111, 0\n1, 960, Note_on_c, 0, 60, 100\n1, 1000, End_track\n", 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The policy is fixed when the player is made, and Load keeps an existing player, so each case
    // needs a new one.
    Make(c.policy);
    LoadAndPlay(c.events);
    EXPECT_EQ(player->TickPosition(), c.start);
  }
}

TEST_F(MidiPlayerTest, StopSilencesEveryChannel) {
  LoadAndPlay(kOneNote);
  // After 200 ms the note begun at 141 ms is still held, so Stop has something to silence. It
  // releases the pedal (controller 64) and all notes (controller 123) on each of the 16 channels.
  clock.Advance(200);
  recorder->Clear();
  player->Stop();
  const auto sent = Sent();
  EXPECT_EQ(Where(sent, [](const Message& m) { return IsControl(m, 64) && Data2(m) == 0; }).size(), 16u);
  EXPECT_EQ(Where(sent, [](const Message& m) { return IsControl(m, 123); }).size(), 16u);
  EXPECT_FALSE(player->Playing());
  EXPECT_FALSE(player->Looped());
  recorder->Clear();
  clock.Advance(1000);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MidiPlayerTest, LoadFailures) {
  Make();
  EXPECT_THROW(player->LoadFromFile(dir / "missing.mid"), EFOpenError);
  const auto bad = dir.Write("bad.mid", "RIFF\0\0\0\0WAVE");
  EXPECT_THROW(player->LoadFromFile(bad), EInvalidMidiFile);
  // A failed load leaves no file name behind, while the damaged file below keeps its name although
  // it has nothing to play.
  EXPECT_EQ(player->FileName(), "");
  // Damaged track data: loads, plays nothing.
  const auto damaged = dir.Write("damaged.mid", test::HexBytes("4D546864 00000006 0000 0001 01E0 4D54726B 00000004 003C4000"));
  player->LoadFromFile(damaged);
  EXPECT_EQ(player->FileName(), damaged.string());
  player->Play();
  EXPECT_FALSE(player->Playing());
}

// The tick runs on the timer thread while the main thread loads and plays other files.
TEST(MidiPlayerThreads, LoadingWhileTheTimerTicks) {
  test::TempDir dir;
  std::string events;
  // Notes and system exclusives alternate up to tick 998, so both kinds of message are being sent
  // while the main thread changes songs.
  for (int i = 0; i < 200; ++i) {
    events += "1, " + std::to_string(i * 5) + ", Note_on_c, 0, " + std::to_string(40 + i % 40) + ", 90\n";
    events += "1, " + std::to_string(i * 5 + 3) + ", System_exclusive, 2, 1, 247\n";
  }
  events += "1, 1000, End_track\n";
  const auto a = test::MakeMidi(dir, "a.mid", Song(events, 24));
  const auto b = test::MakeMidi(dir, "b.mid", Song(kOneNote));
  SystemClock clock;
  auto out = std::make_unique<RecordingMidiOut>();
  RecordingMidiOut* recorder = out.get();
  auto player = std::make_unique<TMidiPlayer>(std::move(out), clock);
  for (int i = 0; i < 20; ++i) {
    player->LoadFromFile(i % 2 ? b : a);
    player->Play();
    player->SetSpeed(10000);
    std::this_thread::yield();
    // Waits until the timer thread has sent something, but for 2000 turns at most, so a slow
    // machine cannot hang the test. The recorder is not cleared between rounds: once it holds 64
    // messages, later rounds go straight on. Its list is read here while the timer may be adding
    // to it, so it has to stand calls from two threads.
    for (int k = 0; k < 2000 && recorder->Messages().size() < 64; ++k) std::this_thread::yield();
    player->FadeOut(10);
    (void)player->TickPosition();
  }
  player.reset();  // stops the timer while it may be ticking
  // No result is compared; reaching this point without a crash or deadlock is the check.
  SUCCEED();
}

}  // namespace
}  // namespace kestrel

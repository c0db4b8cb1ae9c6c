/*
 * Exercises the state a save keeps for the game system: switches and variables, the music, sounds,
 * transitions and graphics that may stand in for the database's, and the calls made to the sound
 * layer. Tests fill the database record through db_, build a TLcfgSystem over the same fake
 * services and compare its getters, its saved chunks or the logged calls. The override setters
 * share one rule: a value equal to the database's is stored as none, so the getter falls through
 * to db_. Pictures must be on disk before the state is built, as its construction already loads
 * the system graphic.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_System.h"
#include "graphics/LumenPng.h"
#include "sound/Cantor.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel {
namespace {

using test::GameFolderTest;

using test::ChunkList;
using test::Chunks;
using test::IntBody;
using test::Load;
using test::Saved;

// Records cannot be copied: these live to the end of the full expression that uses them.
std::unique_ptr<TLcfMusic> MusicOf(const std::string& name, int32_t volume = 100, int32_t tempo = 100,
                                   int32_t balance = 50, int32_t fadeIn = 0) {
  auto music = std::make_unique<TLcfMusic>();
  music->Name = name;
  music->Volume = volume;
  music->Tempo = tempo;
  music->Balance = balance;
  music->FadeIn = fadeIn;
  return music;
}
// Being function-like, the macro touches only the word Music followed by a parenthesis, so names
// such as BattleMusic stay as they are. Omitted arguments fall to MusicOf's defaults: volume 100,
// tempo 100, balance 50, no fade-in.
#define Music(...) (*MusicOf(__VA_ARGS__))

std::unique_ptr<TLcfSound> SoundOf(const std::string& name, int32_t volume = 100) {
  auto sound = std::make_unique<TLcfSound>();
  sound->Name = name;
  sound->Volume = volume;
  return sound;
}
#define Sound(...) (*SoundOf(__VA_ARGS__))

// A system state over a game folder and fake services; every flat sound call is logged.
class SystemStateTest : public GameFolderTest {
protected:
  SystemStateTest() {
    CantorSetCallLog([this](const std::string& call) { calls_.push_back(call); });
  }
  ~SystemStateTest() override {
    // Unhooked first, so that the release is not logged and the callback cannot reach a destroyed
    // calls_.
    CantorSetCallLog(nullptr);
    CantorRelease();
  }

  // The calls logged since the last look.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }

  test::TFakeGameServices fake_;
  // Refers into fake_, which must stay declared above it, since members are initialised in
  // declaration order.
  TLcfSystem& db_ = fake_.DataBase.LcfSystem;
  std::vector<std::string> calls_;
};

TEST_F(SystemStateTest, StartsAtItsDefaultsAndWritesOnlyWhatIsNotDefault) {
  TLcfgSystem system(fake_.Services);
  EXPECT_EQ(system.SceneState, ssField);
  EXPECT_EQ(system.MessagePosition, 2);
  EXPECT_EQ(system.MessageAutoMove, 1);
  EXPECT_EQ(system.LastSaveSlot, 1);
  EXPECT_EQ(system.TeleportAllowed + system.EscapeAllowed + system.SaveAllowed + system.MainMenuAllowed, 4);
  EXPECT_EQ(system.BattleEndShowTransition, kTransitionFromDataBase);
  // Silence is a name of its own, "(OFF)". An empty name in BattleMusic and its kind means that
  // the database's music applies.
  EXPECT_EQ(system.CurrentMusic.Name, "(OFF)");
  EXPECT_EQ(system.BattleMusic.Name, "");
  EXPECT_EQ(system.ItemUseSound.Name, "");
  EXPECT_EQ(system.FaceSheet.Width(), 48);
  EXPECT_EQ(system.FaceSheet.Height(), 48);

  // Fixed blocks, buffers and records are always written; everything else only when it differs.
  std::vector<int32_t> ids;
  for (const auto& [id, body] : Chunks(Saved(system))) ids.push_back(id);
  // The lists are compared by position, so the ids are added in ascending order. 32 and 34 are the
  // switch and variable blocks, there even when empty; their counts, 31 and 33, are 0 here and
  // left out.
  std::vector<int32_t> expected = {1, 32, 34};
  for (int32_t id = 71; id <= 82; ++id) expected.push_back(id);
  for (int32_t id = 91; id <= 102; ++id) expected.push_back(id);
  for (int32_t id = 111; id <= 116; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);
}

TEST_F(SystemStateTest, ChunksRoundTripAndOmittedOnesKeepTheirDefaults) {
  TLcfgSystem system(fake_.Services);
  system.SceneState = ssMenu;
  system.FrameCount = 123456;
  system.SystemGraphicName = "Blue";
  system.WindowBackMode = 1;
  system.FontKind = 1;
  system.SetSwitch(3, 1);
  system.SetVariable(2, -77);
  system.MessagePosition = 0;
  system.MessageAutoMove = 0;
  system.FaceName = "Hero";
  system.FaceIndex = 5;
  system.MusicStopped = 1;
  system.StoredMusic.Assign(Music("Stored", 80));
  system.InnMusic.Assign(Music("Inn"));
  system.EvasionSound.Assign(Sound("Miss", 60));
  system.BattleStartShowTransition = 7;
  system.SaveAllowed = 0;
  system.MapBattleBackground = "Field";
  system.SaveCount = 9;
  system.LastSaveSlot = 4;
  system.Chunk140Flag = 1;
  const std::vector<uint8_t> bytes = Saved(system);

  TLcfgSystem copy(fake_.Services);
  Load(copy, bytes);
  // Saving the copy again compares all written chunks at once; the checks below name single
  // fields, so that a value lost in both saves is noticed.
  EXPECT_EQ(Saved(copy), bytes);
  EXPECT_EQ(copy.SceneState, ssMenu);
  EXPECT_EQ(copy.GetSwitch(3), 1);
  EXPECT_EQ(copy.GetVariable(2), -77);
  EXPECT_EQ(copy.StoredMusic.Volume, 80);
  EXPECT_EQ(copy.InnMusic.Name, "Inn");
  EXPECT_EQ(copy.EvasionSound.Volume, 60);
  EXPECT_EQ(copy.BattleStartShowTransition, 7);
  EXPECT_EQ(copy.Chunk140Flag, 1);

  // A list with a single chunk: everything else takes its initial value, not the one held before.
  Load(copy, ChunkList({{42, IntBody(1)}}));
  EXPECT_EQ(copy.MessagePosition, 1);
  EXPECT_EQ(copy.SceneState, ssField);
  EXPECT_EQ(copy.MessageAutoMove, 1);
  EXPECT_EQ(copy.SaveAllowed, 1);
  EXPECT_EQ(copy.LastSaveSlot, 1);
  EXPECT_EQ(copy.BattleStartShowTransition, kTransitionFromDataBase);
  EXPECT_EQ(copy.InnMusic.Name, "");
  EXPECT_EQ(copy.StoredMusic.Name, "(OFF)");
  EXPECT_EQ(copy.SwitchCount, 0);
  EXPECT_EQ(copy.GetSwitch(3), 0);
}

TEST_F(SystemStateTest, SwitchesAndVariablesGrowOnWriteWithinTheirLimit) {
  TLcfgSystem system(fake_.Services);
  // Ids start at 1 and the list grows to exactly the id written, with zeros for the rest.
  system.SetVariable(5000, 1);
  EXPECT_EQ(system.VariableCount, 5000);
  for (int32_t id = 1; id < 5000; ++id) ASSERT_EQ(system.GetVariable(id), 0) << id;
  EXPECT_EQ(system.GetVariable(5000), 1);
  EXPECT_EQ(Chunks(Saved(system))[34].size(), 20000u);
  EXPECT_EQ(Chunks(Saved(system))[33], IntBody(5000));

  struct Case {
    int32_t id;
    bool kept;
  };
  const int32_t cap = TLcfgSystem::kMaxSwitchId;
  // Ids below 1 and above the cap are ignored on write and give 0 on read; the cap itself still
  // works. The smallest int32_t is written as a difference because 2147483648 does not fit an int.
  for (const Case c : {Case{0, false}, Case{-1, false}, Case{-2147483647 - 1, false}, Case{cap + 1, false},
                       Case{2147483647, false}, Case{cap, true}}) {
    TLcfgSystem s(fake_.Services);
    s.SetSwitch(c.id, 1);
    s.SetVariable(c.id, 9);
    EXPECT_EQ(s.SwitchCount, c.kept ? cap : 0) << c.id;
    EXPECT_EQ(s.VariableCount, c.kept ? cap : 0) << c.id;
    EXPECT_EQ(s.GetSwitch(c.id), c.kept ? 1 : 0) << c.id;
    EXPECT_EQ(s.GetVariable(c.id), c.kept ? 9 : 0) << c.id;
  }

  // Shrinking drops the entries past the new count, and entry 4 reads 0 when the list grows again.
  // A negative count is taken as 0.
  system.ResizeVariables(3);
  EXPECT_EQ(system.VariableCount, 3);
  system.ResizeVariables(4);
  EXPECT_EQ(system.GetVariable(4), 0);
  system.ResizeSwitches(-5);
  EXPECT_EQ(system.SwitchCount, 0);
}

TEST_F(SystemStateTest, LoadedBuffersTakeExactlyTheirClampedCounts) {
  struct Case {
    int32_t count;
    std::vector<uint8_t> block;
    int32_t expectCount;
  };
  const Case cases[] = {
      {10, {1, 0, 1}, 10},                // short block: zero-filled
      {2, {1, 1, 1, 1, 1}, 2},            // long block: cut
      {0, {1, 1}, 0},
      {-3, {1}, 0},
      {2147483647, {1}, TLcfgSystem::kMaxSwitchId},
  };
  for (const Case& c : cases) {
    TLcfgSystem system(fake_.Services);
    // Builds a variable block that matches the switch block: each switch byte becomes the low byte
    // of a four-byte, little-endian value. {1, 0, 1} gives 12 bytes that read as 1, 0, 1, so one
    // expectation serves both lists.
    std::vector<uint8_t> variables(c.block.size() * 4, 0);
    for (size_t i = 0; i < c.block.size(); ++i) variables[4 * i] = c.block[i];
    // 31 and 33 hold the counts, 32 and 34 the blocks. The clamped count decides the size,
    // whatever the block's length.
    Load(system, ChunkList({{31, IntBody(c.count)}, {32, c.block}, {33, IntBody(c.count)}, {34, variables}}));
    EXPECT_EQ(system.SwitchCount, c.expectCount) << c.count;
    EXPECT_EQ(system.Switches.size(), static_cast<size_t>(c.expectCount)) << c.count;
    EXPECT_EQ(system.VariableCount, c.expectCount) << c.count;
    EXPECT_EQ(system.Variables.size(), static_cast<size_t>(c.expectCount)) << c.count;
    for (int32_t id = 1; id <= std::min<int32_t>(c.expectCount, 12); ++id) {
      // Id n lies at block[n - 1]. With a count of 10 and three bytes, ids 1 to 3 come from the
      // block and 4 to 10 must be 0.
      const int32_t want = static_cast<size_t>(id) <= c.block.size() ? c.block[static_cast<size_t>(id - 1)] : 0;
      EXPECT_EQ(system.GetSwitch(id), want) << c.count << " " << id;
      EXPECT_EQ(system.GetVariable(id), want) << c.count << " " << id;
    }
  }
  // A variable block of a partial entry drops it.
  TLcfgSystem system(fake_.Services);
  // Six bytes are one whole value, 5, and half of another. The half is not read as 6: variable 2
  // stays 0.
  Load(system, ChunkList({{33, IntBody(2)}, {34, {5, 0, 0, 0, 6, 0}}}));
  EXPECT_EQ(system.GetVariable(1), 5);
  EXPECT_EQ(system.GetVariable(2), 0);
}

TEST_F(SystemStateTest, OverridesStandForTheDataBaseUnlessSetToSomethingElse) {
  TLcfgSystem system(fake_.Services);

  using MusicGet = const TLcfMusic& (TLcfgSystem::*)() const;
  using MusicSet = void (TLcfgSystem::*)(const TLcfMusic&);
  // Pointers to members let one loop run the same checks for each music; field is the state's own
  // record, base the database's.
  struct MusicCase {
    MusicGet get;
    MusicSet set;  // nullptr: the title music has no setter
    TLcfMusic TLcfgSystem::*field;
    TLcfMusic TLcfSystem::*base;
  };
  const MusicCase musics[] = {
      {&TLcfgSystem::GetTitleMusic, nullptr, &TLcfgSystem::TitleMusic, &TLcfSystem::TitleMusic},
      {&TLcfgSystem::GetBattleMusic, &TLcfgSystem::SetBattleMusic, &TLcfgSystem::BattleMusic, &TLcfSystem::BattleMusic},
      {&TLcfgSystem::GetVictoryMusic, &TLcfgSystem::SetVictoryMusic, &TLcfgSystem::VictoryMusic, &TLcfSystem::VictoryMusic},
      {&TLcfgSystem::GetInnMusic, &TLcfgSystem::SetInnMusic, &TLcfgSystem::InnMusic, &TLcfSystem::InnMusic},
      {&TLcfgSystem::GetBoatMusic, &TLcfgSystem::SetBoatMusic, &TLcfgSystem::BoatMusic, &TLcfSystem::BoatMusic},
      {&TLcfgSystem::GetShipMusic, &TLcfgSystem::SetShipMusic, &TLcfgSystem::ShipMusic, &TLcfSystem::ShipMusic},
      {&TLcfgSystem::GetAirshipMusic, &TLcfgSystem::SetAirshipMusic, &TLcfgSystem::AirshipMusic, &TLcfSystem::AirshipMusic},
      {&TLcfgSystem::GetGameOverMusic, &TLcfgSystem::SetGameOverMusic, &TLcfgSystem::GameOverMusic,
       &TLcfSystem::GameOverMusic},
  };
  int k = 0;
  for (const MusicCase& c : musics) {
    ++k;
    (db_.*c.base).Assign(Music("Base" + std::to_string(k), 90));
    // Compares addresses: the getter has to hand out the database's record itself, not an equal
    // copy.
    EXPECT_EQ(&(system.*c.get)(), &(db_.*c.base)) << k;
    (system.*c.field).Assign(Music("Own"));
    EXPECT_EQ(&(system.*c.get)(), &(system.*c.field)) << k;
    (system.*c.field).Name.clear();
    // The line above ends the override by clearing the name alone. The rest needs a setter, so the
    // title music stops here.
    if (!c.set) continue;
    (system.*c.set)(Music("Base" + std::to_string(k), 90));  // the database's value: no override
    EXPECT_EQ((system.*c.field).Name, "") << k;
    EXPECT_EQ((system.*c.get)().Volume, 90) << k;
    (system.*c.set)(Music("Base" + std::to_string(k), 91));  // differs in the volume only
    // One differing field is enough to keep the whole record, with its name, although the database
    // has the same name.
    EXPECT_EQ((system.*c.field).Name, "Base" + std::to_string(k));
    EXPECT_EQ((system.*c.get)().Volume, 91) << k;
  }

  using SoundGet = const TLcfSound& (TLcfgSystem::*)() const;
  using SoundSet = void (TLcfgSystem::*)(const TLcfSound&);
  struct SoundCase {
    SoundGet get;
    SoundSet set;
    TLcfSound TLcfgSystem::*field;
    TLcfSound TLcfSystem::*base;
  };
// Works because the getter, the setter and both fields are spelled from the same name. A sound
// named differently on one side would need its row written out.
#define SOUND(N) SoundCase{&TLcfgSystem::Get##N, &TLcfgSystem::Set##N, &TLcfgSystem::N, &TLcfSystem::N}
  const SoundCase sounds[] = {SOUND(CursorSound),      SOUND(DecisionSound),    SOUND(CancelSound),
                              SOUND(BuzzerSound),      SOUND(BattleStartSound), SOUND(EscapeSound),
                              SOUND(EnemyAttackSound), SOUND(EnemyDamageSound), SOUND(AllyDamageSound),
                              SOUND(EvasionSound),     SOUND(EnemyDefeatSound), SOUND(ItemUseSound)};
#undef SOUND
  k = 0;
  for (const SoundCase& c : sounds) {
    ++k;
    (db_.*c.base).Assign(Sound("Base" + std::to_string(k)));
    EXPECT_EQ(&(system.*c.get)(), &(db_.*c.base)) << k;
    (system.*c.set)(Sound("Other"));
    EXPECT_EQ((system.*c.get)().Name, "Other") << k;
    (system.*c.set)(Sound("Base" + std::to_string(k)));
    // An empty name marks the override as gone, so the getter returns to the database's record.
    EXPECT_EQ((system.*c.field).Name, "") << k;
    EXPECT_EQ(&(system.*c.get)(), &(db_.*c.base)) << k;
  }

  using TransitionGet = TTransitionType (TLcfgSystem::*)() const;
  using TransitionSet = void (TLcfgSystem::*)(TTransitionType);
  struct TransitionCase {
    TransitionGet get;
    TransitionSet set;
    uint8_t TLcfgSystem::*field;
    uint8_t TLcfSystem::*base;
  };
#define TRANSITION(N)                                                                              \
  TransitionCase {                                                                                 \
    &TLcfgSystem::Get##N##Transition, &TLcfgSystem::Set##N##Transition, &TLcfgSystem::N##Transition, \
        &TLcfSystem::N##Transition                                                                 \
  }
  const TransitionCase transitions[] = {TRANSITION(TeleportErase),    TRANSITION(TeleportShow),
                                        TRANSITION(BattleStartErase), TRANSITION(BattleStartShow),
                                        TRANSITION(BattleEndErase),   TRANSITION(BattleEndShow)};
#undef TRANSITION
  k = 0;
  for (const TransitionCase& c : transitions) {
    ++k;
    // The database values run from 1 to 6. None may equal ttWave, or setting ttWave would count as
    // no override and the check of the field would fail.
    db_.*c.base = static_cast<uint8_t>(k);
    EXPECT_EQ((system.*c.get)(), k);
    (system.*c.set)(ttWave);
    EXPECT_EQ(system.*c.field, ttWave);
    EXPECT_EQ((system.*c.get)(), ttWave);
    (system.*c.set)(static_cast<TTransitionType>(k));
    // A transition has no name to leave empty, so a reserved value says that the database's
    // applies.
    EXPECT_EQ(system.*c.field, kTransitionFromDataBase) << k;
    EXPECT_EQ((system.*c.get)(), k);
  }
}

TEST_F(SystemStateTest, SystemGraphicOverrideTakesNameModeAndFontTogether) {
  db_.SystemGraphic = "Base";
  db_.System2Graphic = "Base2";
  db_.WindowBackMode = 1;
  db_.FontKind = 1;
  TLcfgSystem system(fake_.Services);
  EXPECT_EQ(system.GetSystemGraphicName(), "Base");
  EXPECT_EQ(system.GetSystem2GraphicName(), "Base2");
  EXPECT_EQ(system.GetWindowBackMode(), 1);

  system.WindowBackMode = 0;  // ignored without a name
  EXPECT_EQ(system.GetWindowBackMode(), 1);

  // The name and the mode equal the database's, but the font differs (0 against 1), so all three
  // are stored, "Base" included.
  system.SetSystemGraphic("Base", 1, 0);
  EXPECT_EQ(system.SystemGraphicName, "Base");
  EXPECT_EQ(system.GetWindowBackMode(), 1);
  EXPECT_EQ(system.GetFontKind(), 0);

  // Now all three match and the override is dropped: the stored mode and font go back to 0, yet
  // the getter gives the database's 1.
  system.SetSystemGraphic("Base", 1, 1);
  EXPECT_EQ(system.SystemGraphicName, "");
  EXPECT_EQ(system.WindowBackMode, 0);
  EXPECT_EQ(system.FontKind, 0);
  EXPECT_EQ(system.GetFontKind(), 1);

  system.System2GraphicName = "Own2";
  EXPECT_EQ(system.GetSystem2GraphicName(), "Own2");
}

TEST_F(SystemStateTest, PlayMusicRestartsOnlyWhatIsNotPlaying) {
  game_.AddFile("Music/Theme.mid", {'M', 'T', 'h', 'd'});
  TLcfgSystem system(fake_.Services);
  const std::string theme = GameFolder + "Music/Theme.mid";
  TakeCalls();

  system.PlayMusic(Music("Theme", 80, 110, 40, 500), false);
  game_.Write();  // the file appears only now: the path above was the bare name
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CantorPlayMusic(Theme)", "CantorFadeInMusic(500)",
                                                   "CantorSetMusicVolume(80)", "CantorSetMusicSpeed(110)",
                                                   "CantorSetMusicPanpot(40)"}));
  EXPECT_EQ(system.CurrentMusic.Volume, 80);

  // The same music again: only volume, tempo and balance.
  system.PlayMusic(Music("Theme", 60, 100, 50, 500), false);
  // The fade-in of 500 is passed again but not sent, as the music runs on.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CantorSetMusicVolume(60)", "CantorSetMusicSpeed(100)",
                                                   "CantorSetMusicPanpot(50)"}));
  // Forced, it restarts.
  system.PlayMusic(Music("Theme"), true);
  EXPECT_EQ(TakeCalls().front(), "CantorPlayMusic(" + theme + ")");

  // After a fade-out even the same music restarts; a second fade-out does nothing.
  system.FadeOutMusic(1000);
  // MusicStopped is already 1, so the second request sends nothing.
  system.FadeOutMusic(1000);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CantorFadeOutMusic(1000)"}));
  EXPECT_EQ(system.MusicStopped, 1);
  system.PlayMusic(Music("Theme"), false);
  EXPECT_EQ(TakeCalls().front(), "CantorPlayMusic(" + theme + ")");
  EXPECT_EQ(system.MusicStopped, 0);

  system.StopMusic();
  system.PlayMusic(Music("(OFF)", 70), false);
  // The first stop comes from StopMusic, the second from playing "(OFF)", which starts nothing but
  // still sends volume, tempo and balance.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CantorStopMusic()", "CantorStopMusic()",
                                                   "CantorSetMusicVolume(70)", "CantorSetMusicSpeed(100)",
                                                   "CantorSetMusicPanpot(50)"}));
  EXPECT_EQ(system.CurrentMusic.Name, "(OFF)");

  // Playing restarts the display's frame schedule.
  fake_.Clock.Advance(500);
  // Advancing the clock without drawing would otherwise leave the display behind its schedule.
  system.PlayMusic(Music("(OFF)"), false);
  EXPECT_EQ(fake_.Draw.GetLagFrames(), 0);
}

TEST_F(SystemStateTest, PlaySoundSkipsTheSilentName) {
  TLcfgSystem system(fake_.Services);
  TakeCalls();
  system.PlaySound(Sound("(OFF)"));
  auto sound = SoundOf("Bell", 70);
  sound->Tempo = 120;
  sound->Balance = 30;
  system.PlaySound(*sound);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CantorPlaySoundEx(Bell, 70, 120, 30)"}));
}

TEST_F(SystemStateTest, SystemSoundsAreReservedAndExchangedBySetters) {
  db_.CursorSound.Name = "Cursor";
  db_.DecisionSound.Name = "Decision";
  db_.CancelSound.Name = "(OFF)";
  db_.BuzzerSound.Name = "Buzzer";
  TLcfgSystem system(fake_.Services);
  const std::vector<std::string> preload = {"CantorReserveSound(Cursor)", "CantorReserveSound(Decision)",
                                            "CantorReserveSound((OFF))", "CantorReserveSound(Buzzer)"};
  // The construction reserves four of the database's sounds in a fixed order, and Initialize does
  // so again. Even "(OFF)" is handed on.
  EXPECT_EQ(TakeCalls(), preload);
  system.Initialize();
  EXPECT_EQ(TakeCalls(), preload);
  // A change of one of the four gives up the old sound and reserves the new one. The escape sound
  // adds no call, and going back to the database's sound exchanges them again while the override
  // is cleared.
  system.SetCursorSound(Sound("Click"));
  system.SetEscapeSound(Sound("Run"));  // not one of the four
  system.SetCursorSound(Sound("Cursor"));
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"CantorCancelSound(Cursor)", "CantorReserveSound(Click)",
                                                   "CantorCancelSound(Click)", "CantorReserveSound(Cursor)"}));
  EXPECT_EQ(system.CursorSound.Name, "");
}

// Sixteen-bit mono PCM, a few samples.
std::vector<uint8_t> WaveFile() {
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                                'd', 'a', 't', 'a', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
  return bytes;
}

TEST_F(SystemStateTest, TwentyResetsKeepAtMostFourReservedSlots) {
  for (const char* name : {"Cursor", "Decision", "Cancel", "Buzzer"}) {
    game_.AddFile(std::string("Sound/") + name + ".wav", WaveFile());
  }
  game_.Write();
  db_.CursorSound.Name = "Cursor";
  db_.DecisionSound.Name = "Decision";
  db_.CancelSound.Name = "Cancel";
  db_.BuzzerSound.Name = "Buzzer";
  auto device = AudioDevice::CreateOffline();
  TSoundServices services;
  services.clock = &fake_.Clock;
  services.timers = &fake_.Application;
  services.device = device.get();
  CantorSetServices(services);
  ASSERT_EQ(CantorCreate(), -1);
  ASSERT_EQ(CantorInitWave(), -1);

  auto reserved = [] {
    int count = 0;
    for (int slot = 0; slot < TAudioCantor::kSlots; ++slot) count += CantorFacade->Reserved(slot) ? 1 : 0;
    return count;
  };
  TLcfgSystem system(fake_.Services);
  // With the construction this makes 21 rounds of four reservations. Four slots in use at the end
  // show that a repeated reservation takes no new one.
  for (int i = 0; i < 20; ++i) system.Initialize();
  EXPECT_EQ(reserved(), 4);
  // Buzzer.wav gives up its slot and Decision.wav already has one: 4 - 1 = 3.
  system.SetBuzzerSound(Sound("Decision"));  // a file already reserved takes no second slot
  EXPECT_EQ(reserved(), 3);
  // Done here and not left to the fixture's destructor, because device is a local and is gone by
  // then.
  CantorRelease();
  CantorSetServices({});
}

// An 8-bit picture of the given size filled with one index.
std::vector<uint8_t> PictureFile(int32_t width, int32_t height, uint8_t index) {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, width, height);
  // Pixels are palette indices. The tests give each picture its own index, so one pixel read back
  // tells which file was loaded.
  for (int32_t y = 0; y < height; ++y) std::fill_n(bitmap.ScanLine(y), width, index);
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

TEST_F(SystemStateTest, TheSystemGraphicFollowsTheOverride) {
  game_.AddFile("System/Base.png", PictureFile(160, 80, 3));
  game_.AddFile("System/Blue.png", PictureFile(160, 80, 7));
  game_.AddFile("System2/Gauges.png", PictureFile(80, 96, 5));
  game_.AddFile("Frame/Border.png", PictureFile(320, 240, 9));
  game_.AddFile("System/Broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  game_.Write();
  db_.SystemGraphic = "Base";
  db_.System2Graphic = "Gauges";
  db_.FramePicture = "Border";
  db_.FontKind = 1;
  TLcfgSystem system(fake_.Services);
  // Taken once: SetSystemGraphic has to refill this object, as the checks after it read through
  // the same reference.
  TLcfSystemGraphic& graphic = *system.SystemGraphic;
  EXPECT_EQ(graphic.SystemSheet.GetScanLine(0)[0], 3);
  EXPECT_EQ(graphic.System2Sheet.GetScanLine(0)[0], 5);
  EXPECT_EQ(graphic.FontKind, 1);
  EXPECT_TRUE(graphic.FramePictureSheet.IsRectTransparent(graphic.FramePictureSheet.GetBounds()));  // no frame

  system.SetSystemGraphic("Blue", 1, 0);
  EXPECT_EQ(graphic.SystemSheet.GetScanLine(0)[0], 7);
  EXPECT_EQ(graphic.BackgroundMode, 1);
  EXPECT_EQ(graphic.FontKind, 0);

  // A load puts back what the save names; with the database's frame option the frame is drawn.
  db_.ShowFrame = 1;
  TLcfgSystem other(fake_.Services);
  // The second state was built with "Base" loaded, so index 7 shows that the load itself fetched
  // the saved picture.
  Load(other, Saved(system));
  EXPECT_EQ(other.SystemGraphic->SystemSheet.GetScanLine(0)[0], 7);
  EXPECT_EQ(other.SystemGraphic->FramePictureSheet.GetScanLine(0)[0], 9);
  // Initialize drops the loaded override, which brings back the database's picture, index 3.
  other.Initialize();
  EXPECT_EQ(other.SystemGraphic->SystemSheet.GetScanLine(0)[0], 3);

  // A picture that is not found leaves a transparent sheet; one that is found but cannot be
  // decoded throws.
  system.SetSystemGraphic("Missing", 0, 0);
  EXPECT_TRUE(graphic.SystemSheet.IsRectTransparent(graphic.SystemSheet.GetBounds()));
  EXPECT_ANY_THROW(system.SetSystemGraphic("Broken", 0, 0));
}

// A 192 x 192 face file whose 48 x 48 cell (column, row) is filled with index 1 + column + 4 row.
std::vector<uint8_t> FaceFile() {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, 192, 192);
  for (int y = 0; y < 192; ++y) {
    // The cells get 1 to 16, never 0, so 0 can mean an empty pixel in the tests.
    for (int x = 0; x < 192; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(1 + x / 48 + 4 * (y / 48));
  }
  // The left half of cell (1, 1) differs from its right half, so that mirroring shows.
  for (int y = 48; y < 96; ++y) {
    for (int x = 48; x < 72; ++x) bitmap.ScanLine(y)[x] = 99;
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

TEST_F(SystemStateTest, FaceIndexPicksColumnAndRowOfTheFaceFile) {
  game_.AddFile("FaceSet/Hero.png", FaceFile());
  game_.AddFile("FaceSet/Broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  game_.Write();
  TLcfgSystem system(fake_.Services);
  system.FaceName = "Hero";
  // Four faces to a row: 5 is column 5 % 4 = 1 and row 5 / 4 = 1.
  system.FaceIndex = 5;
  system.RefreshFace();
  EXPECT_EQ(system.FaceSheet.GetScanLine(0)[0], 99);    // cell (1, 1): its left half
  EXPECT_EQ(system.FaceSheet.GetScanLine(47)[47], 6);   // and its right half
  system.FaceMirrored = 1;
  system.RefreshFace();
  EXPECT_EQ(system.FaceSheet.GetScanLine(0)[0], 6);
  EXPECT_EQ(system.FaceSheet.GetScanLine(0)[47], 99);

  system.FaceMirrored = 0;
  struct Case {
    int32_t index;
    uint8_t corner;  // pixel (0, 0); 0 where the cell lies outside the picture
  };
  // 15 is the last cell, 1 + 3 + 4 x 3 = 16. Index 16 would be a fifth row, below the picture. The
  // extreme values must not overflow into a valid cell, and the sheet keeps its size.
  for (const Case c : {Case{0, 1}, Case{3, 4}, Case{15, 16}, Case{16, 0}, Case{-1, 0}, Case{2147483647, 0},
                       Case{-2147483647 - 1, 0}}) {
    system.FaceIndex = c.index;
    system.RefreshFace();
    EXPECT_EQ(system.FaceSheet.GetScanLine(0)[0], c.corner) << c.index;
    EXPECT_EQ(system.FaceSheet.Width(), 48);
  }

  // A face name alone is not enough: MessageFromEvent has to be set as well.
  EXPECT_FALSE(system.IsFaceShown());
  system.MessageFromEvent = 1;
  EXPECT_TRUE(system.IsFaceShown());

  // Found nowhere: a missing name, and a path out of the game folder to a file that exists.
  for (const std::string& missing : {std::string("Missing"), GamePath("FaceSet/Broken.png").string()}) {
    system.FaceName = missing;
    // The second name leads to the same damaged picture that throws below, so the absence of a
    // throw shows that it was not opened.
    EXPECT_NO_THROW(system.RefreshFace());
    EXPECT_TRUE(system.FaceSheet.IsRectTransparent(system.FaceSheet.GetBounds()));
  }
  system.FaceName = "Broken";
  EXPECT_ANY_THROW(system.RefreshFace());
  // MessageFromEvent is still 1, so the empty name alone hides the face.
  system.FaceName = "";
  system.RefreshFace();
  EXPECT_FALSE(system.IsFaceShown());
}

}  // namespace
}  // namespace kestrel

#pragma once
// The game the scene and battle command tables run in: the command game (heroes Alex, Brin and Cora
// in the party) with a troop of three enemies (a slime of 100 HP, a golem of 5000 HP, a hidden slime)
// set up and plugged in as the roster, two terrains, a battle animation of five frames, a sleep that
// blocks actions, the inn words, and a battle scene and a field scene that record. A row runs its
// script in the map's foreground interpreter, or in the battle interpreter with the scene id the
// battle's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "platform/Exception.h"
#include "sound/Cantor.h"
#include "tests/gamestate/CommandTableFixture.h"

namespace kestrel::test {

inline constexpr int32_t kTroop = 1;
inline constexpr int32_t kSlime = 1, kGolem = 2;
inline constexpr int32_t kSleep = 2;
inline constexpr int32_t kGrass = 1, kSand = 2;
inline constexpr int32_t kSparkle = 1, kSparkleFrames = 5;

// A battle scene that keeps the set-ups it is handed (answering the last one's result cell) and
// records what the battle commands ask of it.
class TSceneBattle : public TRecordingBattleScene {
public:
  void SetupBattle(const TBattleSetup& setup) override {
    Setups.push_back(setup);
    Calls.emplace_back("SetupBattle");
  }
  TResultCell ResultCell() const override { return Setups.empty() ? TResultCell() : Setups.back().ResultCell; }
  void SetEnemiesMayAct(bool value) override {
    FakeBattleScene::SetEnemiesMayAct(value);
    Calls.push_back(std::string("SetEnemiesMayAct ") + (value ? "1" : "0"));
  }
  void Flee(TLcfgUnitItem& battler) override { Calls.push_back("Flee " + Label(battler)); }
  void SetEscapeChance(int32_t percent) override { Calls.push_back("SetEscapeChance " + std::to_string(percent)); }
  void SetupBackdrop(const std::string& name, int32_t terrainId) override {
    Calls.push_back("SetupBackdrop " + name + " " + std::to_string(terrainId));
  }
  void AbortBattle() override { Calls.emplace_back("AbortBattle"); }
  void FadeOut(int32_t step) override { Calls.push_back("FadeOut " + std::to_string(step)); }
  int32_t LastTargetScope() const override { return TargetScope; }
  int32_t LastTargetIndex() const override { return TargetIndex; }
  int32_t LastActorId() const override { return ActorId; }
  int32_t LastActorCommand() const override { return ActorCommand; }

  // The calls but the interpreter's own SetEventsEnabled.
  std::vector<std::string> CommandCalls() const {
    std::vector<std::string> calls;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(calls),
                 [](const std::string& call) { return call.rfind("SetEventsEnabled", 0) != 0; });
    return calls;
  }

  std::vector<TBattleSetup> Setups;
  int32_t TargetScope = 0;
  int32_t TargetIndex = -1;
  int32_t ActorId = 0;
  int32_t ActorCommand = 0;
};

// A field scene that records the battle start (which switches the scene, as the real one does) and
// its fades besides the inn and the game-over check.
class TSceneField : public TRecordingFieldScene {
public:
  void StartBattle() override {
    Calls.emplace_back("StartBattle");
    if (System) System->SceneState = ssBattle;
  }
  void FadeOut(int32_t step) override { Calls.push_back("FadeOut " + std::to_string(step)); }

  TLcfgSystem* System = nullptr;
};

class TSceneGame {
public:
  TSceneGame() {
    TLcfDataBase& db = Commands.Game.Driver.Game.Database;
    const auto monster = [&db](int32_t id, const char* name, int32_t maxHp) {
      TLcfMonsterItem& m = *db.LcfMonster.GetOrCreate(id);
      m.Name = name;
      m.MaxHp = maxHp;
      m.MaxSp = 30;
      m.Actions.Clear();
    };
    monster(kSlime, "Slime", 100);
    monster(kGolem, "Golem", 5000);
    TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(kTroop);
    for (const auto& [id, hidden] : {std::pair{kSlime, 0}, std::pair{kGolem, 0}, std::pair{kSlime, 1}}) {
      TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
      member.MonsterID = id;
      member.X = 60 + 60 * troop.Members.Count();
      member.Y = 100;
      member.Hidden = static_cast<uint8_t>(hidden);
    }
    // Every tile of the map is sand.
    db.LcfChipSet.GetOrCreate(1)->TerrainIDs.fill(kSand);
    db.LcfGround.GetOrCreate(kGrass)->Field4 = "Meadow";
    db.LcfGround.GetOrCreate(kSand)->Field4 = "Dunes";
    TLcfAnimationItem& sparkle = *db.LcfAnimation.GetOrCreate(kSparkle);
    for (int32_t i = 1; i <= kSparkleFrames; ++i) sparkle.Frames.GetOrCreate(i);
    TLcfStatusItem& sleep = *db.LcfStatus.GetOrCreate(kSleep);
    sleep.Name = "Sleep";
    sleep.Priority = 10;
    sleep.Restriction = 1;
    TLcfVocabulary& words = db.LcfVocabulary;
    words.Term95 = "G";
    words.Inns[0] = {"A bed for", " tonight?", "Breakfast included.", "Stay", "Leave"};
    words.Inns[1] = {"Rest for", ".", "", "Yes", "No"};
    db.LcfSystem.GameOverMusic.Name = "Lament";
    db.LcfSystem.EnemyDefeatSound.Name = "Poof";
  }
  ~TSceneGame() { CantorSetCallLog(nullptr); }
  TSceneGame(const TSceneGame&) = delete;
  TSceneGame& operator=(const TSceneGame&) = delete;

  // The game begun, the troop set up, the scenes plugged in, the flat sound calls logged.
  void Begin() {
    Commands.Begin();
    TSceneHooks& hooks = Save().Hooks;
    hooks.BattleScene = &Battle;
    hooks.FieldScene = &Field;
    Field.System = &System();
    Save().LcfgMonster->Setup(kTroop);
    hooks.Enemies = Save().LcfgMonster.get();
    CantorSetCallLog([this](const std::string& call) { Sounds.push_back(call); });
  }

  // A frame of the map, or of the battle interpreter with the message box's frame before it.
  void RunFrames(int32_t count, bool inBattle) {
    for (int32_t i = 0; i < count; ++i) {
      if (inBattle) {
        Window().RunFrame();
        Save().LcfgBattleScripter->Update();
      } else {
        Commands.Game.Driver.RunFrame();
      }
    }
  }
  // The script on top of the map's foreground interpreter (event 1 owns it) or of the battle
  // interpreter (the scene id the battle's).
  TLcfgScriptData& Push(const std::string& script, bool inBattle) {
    if (!inBattle) return Commands.Game.Push(Dedented(script), 1);
    System().SceneState = ssBattle;
    return Save().LcfgBattleScripter->PushFrame(ScriptText(Dedented(script)), 0);
  }

  TLcfgSaveData& Save() { return Commands.Save(); }
  TLcfgSystem& System() { return Commands.System(); }
  TLcfgPartyInfo& Party() { return Commands.Party(); }
  TLcfgPlayerItem& Hero(int32_t id) { return Commands.Hero(id); }
  TLcfgMonsterItem& Enemy(int32_t index) { return *Save().LcfgMonster->GetEnemy(index); }
  TFakeMessageWindow& Window() { return Commands.Window(); }
  TLcfgBaseScripter& Interpreter(bool inBattle) {
    return inBattle ? static_cast<TLcfgBaseScripter&>(*Save().LcfgBattleScripter) : Commands.Scripter();
  }
  // The flat sound calls that start with prefix.
  std::vector<std::string> SoundCalls(const std::string& prefix) const {
    std::vector<std::string> calls;
    std::copy_if(Sounds.begin(), Sounds.end(), std::back_inserter(calls),
                 [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    return calls;
  }

  TCommandGame Commands;
  TSceneBattle Battle;
  TSceneField Field;
  std::vector<std::string> Sounds;
};

struct TSceneRow {
  std::string Name{};
  std::string Script{};
  bool InBattle = false;
  // After the script was pushed.
  std::function<void(TSceneGame&)> Setup{};
  int32_t Frames = 1;
  std::function<void(TSceneGame&)> Check{};
  // The message of the error the frames raise; empty when none may.
  std::string Error{};
};

// Runs every row in a game of its own.
inline void RunSceneRows(const std::vector<TSceneRow>& rows) {
  for (const TSceneRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TSceneGame game;
    game.Begin();
    game.Push(row.Script, row.InBattle);
    if (row.Setup) row.Setup(game);
    std::string error;
    try {
      game.RunFrames(row.Frames, row.InBattle);
    } catch (const Exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, row.Error);
    if (row.Check) row.Check(game);
  }
}

}  // namespace kestrel::test

#pragma once
// The game the command tables run in: map 1 with event 1 (whose script the rows run by default) at
// (0, 0) and event 2 at (2, 0), whose page 2 wins while switch 9 is on; five heroes, the first three
// in the party; a sword, a helmet and a potion; two common events; a battle scene and an enemy
// roster that record. A row is a script, a set-up of the live state, a number of frames, and the
// state expected afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "platform/Exception.h"
#include "tests/gamestate/BattlerFixture.h"
#include "tests/support/ScripterDriver.h"

namespace kestrel::test {

enum TItemId : int32_t { kSword = 1, kHelmet = 2, kPotion = 3 };
enum THeroId : int32_t { kAlex = 1, kBrin = 2, kCora = 3, kDane = 4, kEden = 5 };
// Event 2 shows page 2 while this switch is on.
inline constexpr int32_t kPageSwitch = 9;
// The palette index of every pixel of "FaceSet/Faces.png".
inline constexpr uint8_t kFaceInk = 7;

// A battle scene that records the calls a change of the party makes.
class TRecordingBattleScene : public FakeBattleScene {
public:
  int32_t GetCommandOrder(int32_t index) const override {
    return index >= 0 && index < 4 ? Order[static_cast<size_t>(index)] : -1;
  }
  void SetCommandOrder(int32_t index, int32_t value) override {
    if (index >= 0 && index < 4) Order[static_cast<size_t>(index)] = value;
  }
  void HideStatusWindow() override { Calls.emplace_back("HideStatusWindow"); }
  void SetupStatusLayout() override { Calls.emplace_back("SetupStatusLayout"); }
  void SetPhase(TBattlePhase phase) override { Calls.push_back("SetPhase " + std::to_string(phase)); }
  void SetStatusCursorVisible(bool visible) override {
    Calls.push_back(std::string("SetStatusCursorVisible ") + (visible ? "1" : "0"));
  }
  void SetStatusCursorIndex(int32_t index) override {
    Calls.push_back("SetStatusCursorIndex " + std::to_string(index));
  }
  void HideCommandWindow() override { Calls.emplace_back("HideCommandWindow"); }

  std::array<int32_t, 4> Order{-1, -1, -1, -1};
};

// What a row expects; empty fields are not compared.
struct TScriptState {
  std::map<int32_t, int32_t> Switches{};
  std::map<int32_t, int32_t> Variables{};
  std::optional<int32_t> Gold{};
  // Pieces held, by item id.
  std::map<int32_t, int32_t> Items{};
  std::optional<std::vector<int32_t>> Members{};
  // Every line and choice the box took, in order.
  std::optional<std::vector<std::string>> Shown{};
  std::optional<std::vector<std::string>> WindowCalls{};
  std::optional<std::vector<std::string>> FieldCalls{};
  // The active page of event 2: 1 while the pages were not refreshed since switch 9 went on.
  std::optional<int32_t> EventTwoPage{};
  // Whether the script still runs.
  std::optional<bool> Running{};
};

class TCommandGame;

// A script written in a raw string aligned with the code around it: the lines after the first lose
// the indent they share.
inline std::string Dedented(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t pos = 0; pos <= text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  size_t common = std::string_view::npos;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t indent = lines[i].find_first_not_of(' ');
    if (indent != std::string_view::npos) common = std::min(common, indent);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += i == 0 || lines[i].size() < common ? lines[i] : lines[i].substr(common);
  }
  return out;
}

struct TScriptRow {
  std::string Name{};
  std::string Script{};
  // On the live state, after the script was pushed.
  std::function<void(TCommandGame&)> Setup{};
  int32_t Frames = 1;
  TScriptState Expected{};
  // Further checks.
  std::function<void(TCommandGame&)> Check{};
  // The map event that owns the script; 0 for a common event's.
  int32_t EventId = 1;
};

class TCommandGame {
public:
  TCommandGame() {
    Game.Draw({"1.2"});
    TLcfDataBase& db = Game.Driver.Game.Database;
    const char* names[] = {"Alex", "Brin", "Cora", "Dane", "Eden"};
    for (int32_t id = kAlex; id <= kEden; ++id) {
      TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(id);
      hero.Name = names[id - 1];
      hero.InitialLevel = id + 2;
      hero.MaxLevel = 50;
      hero.SpriteName = "Walkers";
      hero.SpriteIndex = id;
      for (int32_t stat = 0; stat < 6; ++stat) {
        for (int32_t level = 0; level < kMaxLevel; ++level) {
          hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level)] = static_cast<uint16_t>(10 * stat + 20 + id);
        }
      }
    }
    db.LcfSystem.Party = {kAlex, kBrin, kCora};
    db.LcfSystem.PartyCount = 3;
    db.LcfItem.GetOrCreate(kSword)->Type = 1;
    db.LcfItem.GetOrCreate(kHelmet)->Type = 4;
    db.LcfItem.GetOrCreate(kPotion)->Type = 0;
    db.LcfStatus.GetOrCreate(1);
    Game.AddCommonEvent(1, 5, "ControlVariables 0 10 10 1 0 1");
    Game.AddCommonEvent(2, 5, "ControlVariables 0 11 11 1 0 1");
    // Calls itself while variable 1 is below variable 2.
    Game.AddCommonEvent(3, 5,
                        "ControlVariables 0 1 1 1 0 1\n"
                        "ConditionalBranch 1 1 1 2 4\n"
                        "  CallCommonEvent 3\n"
                        "22011");
    Game.Driver.Game.AddFile("FaceSet/Faces.png", SolidPicture(192, 96, kFaceInk));
    Game.Driver.Game.AddFile("CharSet/Walkers.png", SolidPicture(288, 256, kFaceInk));
    SetScript(Game.Page(1), "ControlVariables 0 12 12 1 0 1");
    SetScript(Game.Page(2), "ControlVariables 0 13 13 0 6 10005 1");
    TLcfEventPageItem& second = Game.Page(2, 2);
    second.Condition.Flags = TLcfEventCondition::kSwitchA;
    second.Condition.SwitchA = kPageSwitch;
  }

  // The game written and loaded, the party on (10, 10) facing left, the scenes plugged in.
  void Begin() {
    Game.Begin(10, 10);
    Game.Driver.Party().Facing = drLeft;
    Save().Hooks.BattleScene = &Battle;
    Save().Hooks.Enemies = &Enemies;
  }

  // Pushes the row's script, sets up, runs its frames and compares.
  void Run(const TScriptRow& row) {
    Begin();
    Game.Push(Dedented(row.Script), row.EventId);
    if (row.Setup) row.Setup(*this);
    Game.Driver.RunFrames(row.Frames);
    Expect(row.Expected);
    if (row.Check) row.Check(*this);
  }

  void Expect(const TScriptState& expected) {
    TLcfgSystem& system = System();
    for (const auto& [id, value] : expected.Switches) EXPECT_EQ(system.GetSwitch(id), value) << "switch " << id;
    for (const auto& [id, value] : expected.Variables) EXPECT_EQ(system.GetVariable(id), value) << "variable " << id;
    if (expected.Gold) {
      EXPECT_EQ(Party().Gold, *expected.Gold);
    }
    for (const auto& [id, count] : expected.Items) EXPECT_EQ(Party().ItemCount(id), count) << "item " << id;
    if (expected.Members) {
      std::vector<int32_t> members;
      for (int32_t i = 0; i < Party().MemberCount; ++i) members.push_back(Party().GetMemberId(i));
      EXPECT_EQ(members, *expected.Members);
    }
    if (expected.Shown) {
      EXPECT_EQ(Window().Shown, *expected.Shown);
    }
    if (expected.WindowCalls) {
      EXPECT_EQ(Window().Calls, *expected.WindowCalls);
    }
    if (expected.FieldCalls) {
      EXPECT_EQ(Game.Driver.FieldScene.Calls, *expected.FieldCalls);
    }
    if (expected.EventTwoPage) {
      EXPECT_EQ(Game.Event(2).GetPageId(), *expected.EventTwoPage);
    }
    if (expected.Running) {
      EXPECT_EQ(Game.Scripter().IsRunning(), *expected.Running);
    }
  }

  // The message of the error the row's script raises within its frames, or "" when none.
  std::string ErrorOf(const TScriptRow& row) {
    try {
      Run(row);
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  }

  TLcfgSaveData& Save() { return Game.Save(); }
  TLcfgSystem& System() { return Game.System(); }
  TLcfgPartyInfo& Party() { return *Save().LcfgPartyInfo; }
  TLcfgPlayerItem& Hero(int32_t id) { return *Save().LcfgPlayer->GetHero(id); }
  TLcfgEventItem& Event(int32_t id) { return Game.Event(id); }
  TLcfgScripter& Scripter() { return Game.Scripter(); }
  TFakeMessageWindow& Window() { return Game.Window(); }
  // Switch 9 on without a refresh of the pages: event 2 keeps page 1 until one comes.
  void StalePageSwitch() { System().SetSwitch(kPageSwitch, 1); }
  // An enemy at the end of the troop.
  TestBattler& AddEnemy() {
    if (!context_) context_.reset(new TBattlerContext{Game.Driver.Fake.Services, System(), Save().Hooks});
    enemies_.push_back(std::make_unique<TestBattler>(static_cast<int32_t>(enemies_.size()) + 1, *context_));
    Enemies.Enemies.push_back(enemies_.back().get());
    return *enemies_.back();
  }

  TScripterDriver Game;
  TRecordingBattleScene Battle;
  FakeEnemyRoster Enemies;

private:
  std::unique_ptr<TBattlerContext> context_;
  std::vector<std::unique_ptr<TestBattler>> enemies_;
};

// Runs every row in a game of its own.
inline void RunRows(const std::vector<TScriptRow>& rows) {
  for (const TScriptRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TCommandGame game;
    game.Run(row);
  }
}

}  // namespace kestrel::test

#pragma once
// The command game of the tables with map 2 beside map 1, a field scene that records the teleports
// and transitions and carries a teleport out by moving the party, and a battle scene that records
// the weapon sprites refreshed.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Scripter.h"
#include "tests/gamestate/CommandTableFixture.h"
#include "tests/support/MapText.h"

namespace kestrel::test {

class TTeleportFieldScene : public TRecordingFieldScene {
public:
  explicit TTeleportFieldScene(TLcfgParty& party) : party_(party) {}

  void ReserveTeleport(int32_t mapId, int32_t x, int32_t y, int32_t facing) override {
    Calls.push_back("ReserveTeleport " + std::to_string(mapId) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(facing));
    reserved_ = {mapId, x, y};
  }
  // As the field scene does: the party goes to the square reserved.
  void ExecuteTeleport() override {
    Calls.emplace_back("ExecuteTeleport");
    party_.MoveTo(reserved_[0], reserved_[1], reserved_[2]);
  }
  void TransitionOut(int32_t transition) override { Calls.push_back("TransitionOut " + std::to_string(transition)); }
  void TransitionIn(int32_t transition) override { Calls.push_back("TransitionIn " + std::to_string(transition)); }

private:
  TLcfgParty& party_;
  std::array<int32_t, 3> reserved_{};
};

class TWeaponBattleScene : public TRecordingBattleScene {
public:
  void RefreshWeaponSprite(int32_t heroId) override { Calls.push_back("RefreshWeaponSprite " + std::to_string(heroId)); }
};

// Weapons and a shield beside the sword, helmet and potion of the command game.
enum TMoreItemId : int32_t { kDagger = 4, kAxe = 5, kShield = 6 };

// Map 2 holds an event 1 of its own on (0, 0).
class TEventCommandGame : public TCommandGame {
public:
  // Also battle animation 1 of seven frames without a picture, pictures "Star" and "Sky", the items above,
  // skill 1, class 1 and battle command 1.
  TEventCommandGame() {
    DrawMap(Game.Driver.Game, 2, {"1.."});
    TLcfAnimationItem& animation = *Game.Driver.Game.Database.LcfAnimation.GetOrCreate(1);
    for (int32_t i = 1; i <= 7; ++i) animation.Frames.GetOrCreate(i);
    Game.Driver.Game.AddFile("Picture/Star.png", SolidPicture(16, 16, 3));
    Game.Driver.Game.AddFile("Panorama/Sky.png", SolidPicture(64, 64, 2));
    TLcfDataBase& db = Game.Driver.Game.Database;
    db.LcfItem.GetOrCreate(kDagger)->Type = 1;
    TLcfItemItem& axe = *db.LcfItem.GetOrCreate(kAxe);
    axe.Type = 1;
    axe.TwoHanded = 1;
    db.LcfItem.GetOrCreate(kShield)->Type = 2;
    db.LcfSkill.GetOrCreate(1);
    db.LcfJob.GetOrCreate(1);
    db.LcfBattle.Commands.GetOrCreate(1);
  }

  // The row run with the recording scenes plugged in before its own set-up.
  void RunWithScenes(const TScriptRow& row) {
    TScriptRow plugged = row;
    plugged.Setup = [this, setup = row.Setup](TCommandGame& game) {
      field_ = std::make_unique<TTeleportFieldScene>(Game.Driver.Party());
      Save().Hooks.FieldScene = field_.get();
      Save().Hooks.BattleScene = &WeaponBattle;
      if (setup) setup(game);
    };
    Run(plugged);
  }

  TTeleportFieldScene& Field() { return *field_; }
  TWeaponBattleScene WeaponBattle;

private:
  std::unique_ptr<TTeleportFieldScene> field_;
};

inline TEventCommandGame& Of(TCommandGame& game) { return static_cast<TEventCommandGame&>(game); }

// Runs every row in a game of its own with the recording scenes.
inline void RunSceneRows(const std::vector<TScriptRow>& rows) {
  for (const TScriptRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TEventCommandGame game;
    game.RunWithScenes(row);
  }
}

}  // namespace kestrel::test

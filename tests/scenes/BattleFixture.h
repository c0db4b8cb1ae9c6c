#pragma once
// A battle scene over fake services: a database of plain heroes and monsters the test shapes, the
// save data in battle, a troop set up and a party formed, and the scripted random generator that
// the test scripts draw by draw.
#include <initializer_list>
#include <memory>
#include <string>

#include "database/StatCurves.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "scenes/LS_Battle.h"
#include "tests/scenes/SceneFixture.h"

namespace kestrel::test {

class BattleTest : public SceneTest {
protected:
  BattleTest() {
    TLcfDataBase& db = DataBase();
    for (TCatalog* catalog : std::initializer_list<TCatalog*>{&db.LcfPlayer, &db.LcfMonster, &db.LcfMonGroup,
                                                             &db.LcfItem, &db.LcfSkill, &db.LcfStatus}) {
      catalog->Clear();
    }
    db.LcfSystem.PartyCount = 0;
    db.LcfSystem.Party.clear();
    TLcfStatusItem& death = *db.LcfStatus.AddNext();
    death.Name = "Death";
    death.Priority = 100;
    death.Restriction = 1;
    death.Field2 = 1;
    db.LcfVocabulary.Term39 = "Miss";
  }
  ~BattleTest() override { scene.reset(); }

  // A hero: HP 500, SP 50, attack 50, defense 20, spirit 10, agility as given, at every level.
  TLcfPlayerItem& Hero(const std::string& name, int32_t agility = 50) {
    TLcfPlayerItem& h = *DataBase().LcfPlayer.AddNext();
    h.Name = name;
    h.InitialLevel = 1;
    h.MaxLevel = 99;
    const int32_t stats[6] = {500, 50, 50, 20, 10, agility};
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      for (int32_t stat = 0; stat < 6; ++stat) {
        h.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = stats[stat];
      }
    }
    h.BattleCommands = {1, -1, -1, -1, -1, -1, -1};
    return h;
  }
  TLcfMonsterItem& Monster(const std::string& name, int32_t hp = 300, int32_t agility = 50) {
    TLcfMonsterItem& m = *DataBase().LcfMonster.AddNext();
    m.Name = name;
    m.MaxHp = hp;
    m.MaxSp = 100;
    m.Attack = 60;
    m.Defense = 20;
    m.Spirit = 10;
    m.Agility = agility;
    return m;
  }
  // A troop of these monsters, each once.
  TLcfMonGroupItem& Troop(std::initializer_list<int32_t> monsters) {
    TLcfMonGroupItem& group = *DataBase().LcfMonGroup.AddNext();
    int32_t x = 60;
    for (int32_t id : monsters) {
      TLcfMonGroupMonsterItem& m = *group.Members.AddNext();
      m.MonsterID = id;
      m.X = x;
      m.Y = 120;
      x += 40;
    }
    return group;
  }
  TLcfStatusItem& Condition(const std::string& name, int32_t priority = 50) {
    TLcfStatusItem& c = *DataBase().LcfStatus.AddNext();
    c.Name = name;
    c.Priority = priority;
    c.Field11 = c.Field12 = c.Field13 = c.Field14 = c.Field15 = 100;
    return c;
  }

  // The save data in battle, the scene, troop 1 set up, the party of these heroes; the random
  // generator answers 0 while setting up, then only what the test scripts.
  void Form(std::initializer_list<int32_t> heroes, int32_t troopId = 1, int32_t condition = 0) {
    fake_.Random.Fallback = [](int32_t) { return 0; };
    MakeSave(ssBattle);
    scene = std::make_unique<TLcfBattleScene>(Scene());
    TBattleSetup setup;
    setup.TroopId = troopId;
    setup.Condition = condition;
    scene->SetupBattle(setup);
    for (int32_t id : heroes) Party().AddMember(id);
    for (int32_t id : heroes) Heroes().Find(id)->FullRecovery();
    save_->LcfgMonster->Setup(troopId);
    scene->Condition = condition;
    fake_.Random.Fallback = nullptr;
  }

  TLcfgPartyInfo& Party() { return *save_->LcfgPartyInfo; }
  TLcfgPlayer& Heroes() { return *save_->LcfgPlayer; }
  TLcfgPlayerItem& HeroAt(int32_t place) { return *Heroes().Member(place); }
  TLcfgMonsterItem& EnemyAt(int32_t index) { return *save_->LcfgMonster->GetEnemy(index); }
  ScriptedRandom& Random() { return fake_.Random; }

  std::unique_ptr<TLcfBattleScene> scene;
};

}  // namespace kestrel::test

// Conditions in whole battles through the real program, and actions without a target: battle tests
// whose start page afflicts the battlers, played with keys that answer what the battle shows, on a random generator that answers
// 0 to every draw (every chance test passes, a hero's blow always hits, an enemy's misses any target
// that can act). Each row pins every executed action with the HP of every battler after its tick,
// the effects in order, and the range of every draw; poison shows too what the battle leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/StatCurves.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "platform/Random.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Battle.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {


// Conditions of the test database.
enum : int32_t { kDead = 1, kPoison = 2, kSleep = 3, kCharm = 4, kMirror = 5, kCurse = 6 };
// Heroes, by id.
enum : int32_t { kWren = 1, kTam = 2 };

// What one battle showed.
struct TConditionsRun {
  // Per executed action: "h1 act 0" (hero id or "e" and troop index, kind x 100 + basic), then
  // the HP of the party in order and of the troop, after the action's condition tick.
  std::vector<std::string> Acts;
  // Every effect: "h2 strike h1 42" (actor, routine, target, amount).
  std::vector<std::string> Effects;
  std::vector<int32_t> Asked;
  // The heroes' conditions (ids) once the battle has ended, and their HP.
  std::vector<std::vector<int32_t>> ConditionsAfter;
  std::vector<int32_t> HpAfter;
  bool Ended = false;
};

std::string Who(bool hero, int32_t actor) { return (hero ? "h" : "e") + std::to_string(actor); }

class BattleConditionsScenarioTest : public testing::Test {
protected:
  BattleConditionsScenarioTest() : game_(dir_.Path() / "Game") {
    game_.AddMap(1);
    game_.SetStart(1, 0, 0);
    game_.SetIni("FullPackageFlag", "1");
    TLcfDataBase& db = game_.Database;
    db.LcfVocabulary.Term5 = "Victory";
    db.LcfVocabulary.Term39 = "Miss";
    TLcfBattleCMDItem& attack = *db.LcfBattle.Commands.GetOrCreate(1);
    attack.Name = "Attack";
    attack.Type = 0;
    TLcfBattleCMDItem& item = *db.LcfBattle.Commands.GetOrCreate(2);
    item.Name = "Item";
    item.Type = 4;
    TLcfBattleCMDItem& magic = *db.LcfBattle.Commands.GetOrCreate(3);
    magic.Name = "Magic";
    magic.Type = 1;

    const auto condition = [&](int32_t id, const char* name, int32_t priority, uint8_t restriction) -> TLcfStatusItem& {
      TLcfStatusItem& c = *db.LcfStatus.GetOrCreate(id);
      c.Name = name;
      c.Priority = priority;
      c.Restriction = restriction;
      c.Field11 = c.Field12 = c.Field13 = c.Field14 = c.Field15 = 100;
      c.Field45 = c.Field46 = 2;  // no HP or SP change per action
      return c;
    };
    TLcfStatusItem& dead = condition(kDead, "Dead", 100, 1);
    dead.Field2 = 1;
    // Poison: 7 HP per action, never by itself, gone with the battle.
    TLcfStatusItem& poison = condition(kPoison, "Poison", 10, 0);
    poison.Field45 = 0;
    poison.Field62 = 7;
    // Sleep: any blow wakes.
    TLcfStatusItem& sleep = condition(kSleep, "Sleep", 40, 1);
    sleep.Field2 = 1;
    sleep.Field23 = 100;
    // Charm: the hero strikes its own side; over after two actions.
    TLcfStatusItem& charm = condition(kCharm, "Charm", 30, 3);
    charm.Field21 = 2;
    charm.Field22 = 100;
    TLcfStatusItem& mirror = condition(kMirror, "Mirror", 5, 0);
    mirror.ReflectSkills = 1;
    mirror.Field2 = 1;
    // Curse: stays after the battle.
    TLcfStatusItem& curse = condition(kCurse, "Curse", 1, 0);
    curse.Field2 = 1;

    TLcfItemItem& sword = *db.LcfItem.GetOrCreate(1);
    sword.Name = "Sword";
    sword.Type = 1;
    sword.Field17 = 100;
    sword.AttackBonus = 40;
    TLcfItemItem& phoenix = *db.LcfItem.GetOrCreate(2);
    phoenix.Name = "Phoenix";
    phoenix.Type = 6;
    phoenix.Field32 = 30;  // 30 % of max HP
    phoenix.Field38 = 1;   // fallen heroes only
    phoenix.ConditionFlags = {1};
    phoenix.ConditionFlagCount = 1;

    // Wren: HP 200, attack 30, defense 10, agility 50; Tam: HP 150, attack 20, agility 40.
    const auto hero = [&](int32_t id, const char* name, std::array<int32_t, 6> stats) {
      TLcfPlayerItem& h = *db.LcfPlayer.GetOrCreate(id);
      h.Name = name;
      h.InitialLevel = 1;
      h.MaxLevel = 99;
      for (int32_t level = 1; level <= kMaxLevel; ++level) {
        for (int32_t stat = 0; stat < 6; ++stat) {
          h.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = stats[static_cast<size_t>(stat)];
        }
      }
      h.BattleCommands = {1, 2, 3, -1, -1, -1, -1};
      TLcfPlayerLearningItem& learned = *h.Skills.AddNext();
      learned.Level = 1;
      learned.SkillID = 1;
      h.CriticalEnabled = 0;
      h.CriticalEnabled = 0;
    };
    hero(kWren, "Wren", {200, 20, 30, 10, 10, 50});
    hero(kTam, "Tam", {150, 20, 20, 10, 10, 40});

    // The imp: slow, with a skill that only hurts (variance 0, always succeeds).
    TLcfSkillItem& fire = *db.LcfSkill.GetOrCreate(1);
    fire.Name = "Fire";
    fire.Type = 0;
    fire.Scope = 0;
    fire.HitRate = 100;
    fire.BasePower = 25;
    fire.AttackInfluence = 0;
    fire.SpiritInfluence = 0;
    fire.Variance = 0;
    fire.AffectHp = 1;
    TLcfMonsterItem& imp = *db.LcfMonster.GetOrCreate(1);
    imp.Name = "Imp";
    imp.MaxHp = 60;
    imp.MaxSp = 50;
    imp.Attack = 80;
    imp.Defense = 0;
    imp.Agility = 10;
    TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
    troop.Name = "Imp";
    TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
    member.MonsterID = 1;
    member.X = 100;
    member.Y = 120;
  }

  // The imp's one action pattern: a basic action or a skill.
  void ImpActs(uint8_t kind, uint8_t basic, int32_t skill = 0) {
    TLcfMonsterItem& imp = *game_.Database.LcfMonster.Find(1);
    imp.Actions.Clear();
    TLcfMonsterActItem& act = *imp.Actions.AddNext();
    act.Kind = kind;
    act.Field2 = basic;
    act.SkillID = skill;
    act.Rating = 5;
  }
  // The test party in order, each with the sword.
  void Party(std::initializer_list<int32_t> heroes) {
    TLcfDataBase& db = game_.Database;
    db.LcfSystem.TestParty.Clear();
    for (int32_t id : heroes) {
      TLcfTestPlayerItem& tester = *db.LcfSystem.TestParty.AddNext();
      tester.HeroID = id;
      tester.Level = 1;
      tester.WeaponID = 1;
    }
  }
  void StartPage(const std::string& script) {
    TLcfMonGroupItem& troop = *game_.Database.LcfMonGroup.Find(1);
    troop.Pages.Clear();
    TLcfBattleEventPageItem& page = *troop.Pages.AddNext();
    page.Trigger.Flags = TLcfBattleEventTrigger::kTurn;
    test::SetScript(page, script);
  }

  // The battle test until it ends or until `acts` actions have run (and 30 frames more). `keys` is
  // called every fourth frame of the battle and may press a key.
  TConditionsRun Run(size_t acts, const std::function<int(const TLcfBattleScene&)>& keys = nullptr) {
    game_.Write();
    test::TKestrelHarness run(game_.Folder() / "Kestrel", {"BattleTest", "HideTitle", "Window", "1", "0", "0", "0"});
    ScriptedRandom random;
    random.Fallback = [](int32_t) { return 0; };
    run.Random = &random;
    run.MaxWaits = 4000;
    TConditionsRun result;
    TLcfBattleScene* scene = nullptr;
    size_t askedBefore = 0;
    bool closing = false;
    run.OnWait = [&](int64_t wait) {
      if (!run.Game || !run.Game->SaveData) return;
      const TLcfgSaveData& save = *run.Game->SaveData;
      if (!scene) {
        scene = dynamic_cast<TLcfBattleScene*>(run.Game->SceneOf(ssBattle));
        if (!scene || !scene->Started) {
          scene = nullptr;
          return;
        }
        askedBefore = random.Asked.size();
        scene->OnTrace = [&](const TBattleTraceEntry& e) {
          if (e.What != "act") {
            result.Effects.push_back(Who(e.Hero, e.Actor) + " " + e.What + " " + Who(e.Target, e.TargetActor) + " " +
                                     std::to_string(e.Amount));
            return;
          }
          std::string line = Who(e.Hero, e.Actor) + " act " + std::to_string(e.Amount) + " |";
          for (int32_t i = 0; i < save.LcfgPartyInfo->MemberCount; ++i) {
            line += " " + std::to_string(save.LcfgPlayer->Member(i)->Hp);
          }
          line += " |";
          for (int32_t i = 0; i < save.LcfgMonster->Count(); ++i) {
            line += " " + std::to_string(save.LcfgMonster->Items(i)->Hp);
          }
          result.Acts.push_back(line);
        };
      }
      live_ = &save;
      if (scene->EndStateValue == beEnded && !result.Ended) {
        result.Ended = true;
        for (int32_t i = 0; i < save.LcfgPartyInfo->MemberCount; ++i) {
          const TLcfgPlayerItem& hero = *save.LcfgPlayer->Member(i);
          std::vector<int32_t> ids;
          for (int32_t id = 1; id <= hero.ConditionCount; ++id) {
            if (hero.GetCondition(id) > 0) ids.push_back(id);
          }
          result.ConditionsAfter.push_back(ids);
          result.HpAfter.push_back(hero.Hp);
        }
      }
      if (!closing && result.Acts.size() >= acts) {
        closing = true;
        run.CloseAt(wait + 30);
      }
      if (wait % 4 == 0 && scene->EndStateValue == beVictory) run.Press(wait + 1, VK_RETURN);
      if (keys && wait % 4 == 0 && scene->EndStateValue == beFighting) {
        if (const int key = keys(*scene)) run.Press(wait + 1, key);
      }
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_TRUE(run.Messages.Shown.empty());
    result.Asked.assign(random.Asked.begin() + static_cast<ptrdiff_t>(askedBefore), random.Asked.end());
    return result;
  }

  test::TempDir dir_;
  test::TGameFolderWriter game_;
  // The running game's state, for the key callbacks.
  const TLcfgSaveData* live_ = nullptr;
};

// Decision whenever a hero's commands are up: every hero attacks the imp.
int AttackWhenAsked(const TLcfBattleScene& scene) {
  return scene.CommandWindow.Active || scene.EnemyTargetWindow.Active ? VK_RETURN : 0;
}

TEST_F(BattleConditionsScenarioTest, PoisonTicksOnEveryActionNeverKillsAndEndsWithTheBattleUnlikeACurse) {
  Party({kWren});
  ImpActs(0, 3);  // observes
  TLcfMonsterItem& imp = *game_.Database.LcfMonster.Find(1);
  imp.MaxHp = 100;
  imp.Agility = 45;
  StartPage("ChangeCondition 1 1 0 2\nChangeCondition 1 1 0 6\nChangeEnemyCondition 0 0 2\n");
  const TConditionsRun run = Run(100, AttackWhenAsked);
  ASSERT_TRUE(run.Ended);
  // Wren (quicker) strikes for 35 each time; every action costs each poisoned battler 7 HP, the
  // imp's last one included, which poison leaves at 1.
  const std::vector<std::string> acts = {
      "h1 act 0 | 193 | 93", "e0 act 3 | 186 | 51", "h1 act 0 | 179 | 44", "e0 act 3 | 172 | 2", "h1 act 0 | 165 | 1",
  };
  EXPECT_EQ(run.Acts, acts);
  EXPECT_EQ(run.Effects.size(), 6u);
  EXPECT_EQ(run.Effects.back(), "e0 damage e0 35");
  // A recovery test for each affliction at each tick (3), the imp's choice (10), a strike (miss,
  // critical, variance of 43 x 4 / 10 + 1, the damage's chance), the shake-off test (10) and the
  // imp's poison's chance to end by it.
  std::vector<int32_t> asked;
  const auto add = [&asked](std::initializer_list<int32_t> ranges) { asked.insert(asked.end(), ranges); };
  const std::vector<int32_t> strike = {10000, 10000, 18, 100};
  add({100, 100, 100, 10});
  asked.insert(asked.end(), strike.begin(), strike.end());
  add({10, 100, 100, 100, 100, 100, 100, 100});
  asked.insert(asked.end(), strike.begin(), strike.end());
  add({10, 100, 10, 100, 100, 100, 100, 100, 100});
  asked.insert(asked.end(), strike.begin(), strike.end());
  EXPECT_EQ(run.Asked, asked);
  // After the battle: the poison is gone, the curse stays.
  EXPECT_EQ(run.ConditionsAfter, (std::vector<std::vector<int32_t>>{{kCurse}}));
  EXPECT_EQ(run.HpAfter, std::vector<int32_t>{165});
}

TEST_F(BattleConditionsScenarioTest, ASleeperIsStruckWithoutFailAndWakesWhileTheAwakeDodge) {
  Party({kTam, kWren});
  ImpActs(0, 0);  // attacks
  TLcfMonsterItem& imp = *game_.Database.LcfMonster.Find(1);
  imp.MaxHp = 300;
  imp.Agility = 45;
  StartPage("ChangeCondition 1 2 0 3\n");
  const TConditionsRun run = Run(5, AttackWhenAsked);
  // Tam sleeps (the recovery test finds nothing at each tick); the imp's blow cannot miss him and
  // wakes him (shake-off test, then sleep's chance to end by damage: 100); awake, he acts, and the
  // imp's next blow misses him.
  EXPECT_EQ(run.Acts, (std::vector<std::string>{"h1 act 0 | 150 200 | 300", "e0 act 0 | 150 200 | 265",
                                                "h2 act 0 | 119 200 | 265", "h1 act 0 | 119 200 | 235",
                                                "e0 act 0 | 119 200 | 200"}));
  EXPECT_EQ(run.Effects, (std::vector<std::string>{"h1 strike e0 35", "e0 damage e0 35", "e0 strike h2 31",
                                                   "h2 damage h2 31", "h2 strike e0 30", "e0 damage e0 30",
                                                   "h1 strike e0 35", "e0 damage e0 35", "h2 miss h2 0"}));
  EXPECT_EQ(run.Asked, (std::vector<int32_t>{100, 10, 2, 10000, 10000, 18, 100, 10,  // Wren
                                             100, 10000, 10000, 16, 100, 10, 100,     // the imp on the sleeper
                                             10000, 10000, 15, 100, 10,               // Tam
                                             10, 2, 10000, 10000, 18, 100, 10,        // Wren
                                             10000}));                                // the imp misses
}

TEST_F(BattleConditionsScenarioTest, ACharmedHeroStrikesItsOwnSideUntilTheCharmWearsOff) {
  Party({kTam, kWren});
  ImpActs(0, 3);
  game_.Database.LcfMonster.Find(1)->MaxHp = 300;
  StartPage("ChangeCondition 1 1 0 4\n");
  const TConditionsRun run = Run(6, AttackWhenAsked);
  // Wren, charmed, strikes Tam (the party member of the draw of 2, at the enqueue and again when
  // acting). At her next action the charm's recovery test ends it (turns 3 above 2): her action
  // becomes none and her turn is spent; the one after, she attacks the imp at the player's command.
  EXPECT_EQ(run.Acts, (std::vector<std::string>{"h1 act 0 | 150 200 | 300", "h2 act 0 | 117 200 | 300",
                                                "h1 act 400 | 117 200 | 270", "e0 act 3 | 117 200 | 270",
                                                "h2 act 0 | 117 200 | 270", "h1 act 0 | 117 200 | 240"}));
  EXPECT_EQ(run.Effects, (std::vector<std::string>{"h1 strike h2 33", "h2 damage h2 33", "h2 strike e0 30",
                                                   "e0 damage e0 30", "h2 strike e0 30", "e0 damage e0 30"}));
  EXPECT_EQ(run.Asked, (std::vector<int32_t>{2, 2, 10000, 10000, 17, 100, 10,  // Wren on Tam
                                             10000, 10000, 15, 100, 10,        // Tam
                                             2, 2, 100,                        // Wren's charm ends
                                             10,                               // the imp's choice
                                             10000, 10000, 15, 100, 10}));     // Tam
}

TEST_F(BattleConditionsScenarioTest, AnEnemySkillOnAMirroredHeroStrikesTheEnemy) {
  Party({kWren});
  ImpActs(1, 0, 1);  // Fire
  StartPage("ChangeCondition 1 1 0 5\n");
  const TConditionsRun run = Run(2);
  // Fire (25, no variance) on Wren, who mirrors it: the imp takes it, Wren nothing.
  EXPECT_EQ(run.Acts, (std::vector<std::string>{"e0 act 100 | 200 | 60", "e0 act 100 | 200 | 35"}));
  EXPECT_EQ(run.Effects, std::vector<std::string>{"e0 damage e0 25"});
  // The imp's choice and target, the mirror's recovery test, the damage's chance, the shake-off test.
  EXPECT_EQ(run.Asked, (std::vector<int32_t>{10, 1, 100, 100, 10, 10, 1, 100}));
}

TEST_F(BattleConditionsScenarioTest, AHerosSkillOnAMirroredEnemyStrikesTheHero) {
  Party({kWren});
  ImpActs(0, 3);
  StartPage("ChangeEnemyCondition 0 0 5\n");
  bool cast = false;
  const TConditionsRun run = Run(2, [&cast](const TLcfBattleScene& scene) {
    // Wren: Magic, Fire, the imp.
    if (scene.SkillWindow.Active) {
      cast = true;
      return VK_RETURN;
    }
    if (scene.CommandWindow.Active && !cast) return scene.CommandWindow.Index == 2 ? VK_RETURN : VK_DOWN;
    return AttackWhenAsked(scene);
  });
  // Fire (25) on the mirroring imp turns onto Wren; the imp keeps its HP.
  EXPECT_EQ(run.Acts, (std::vector<std::string>{"h1 act 100 | 200 | 60", "h1 act 0 | 175 | 60"}));
  EXPECT_EQ(run.Effects, std::vector<std::string>{"h1 damage h1 25"});
  // The mirror's recovery test, the damage's chance, the shake-off test; then the next tick and
  // the imp's choice.
  EXPECT_EQ(run.Asked, (std::vector<int32_t>{100, 100, 10, 100, 10}));
}

TEST_F(BattleConditionsScenarioTest, AFallenHeroRevivedByMedicineFillsItsGaugeAndActsAgain) {
  Party({kWren, kTam});
  ImpActs(0, 3);
  game_.Database.LcfMonster.Find(1)->MaxHp = 400;
  StartPage("ChangeCondition 1 2 0 1\n");
  bool used = false;
  const TConditionsRun run = Run(4, [&used](const TLcfBattleScene& scene) {
    // Wren: Item, the phoenix, Tam; then attacks.
    if (scene.AllyTargetWindow.Active) return scene.AllyTargetWindow.Index == 1 ? VK_RETURN : VK_DOWN;
    if (scene.ItemWindow.Active) { used = true; return VK_RETURN; }
    if (scene.CommandWindow.Active && !used) return scene.CommandWindow.Index == 1 ? VK_RETURN : VK_DOWN;
    return AttackWhenAsked(scene);
  });
  // The phoenix cures death (chance 100; its heal of a fallen hero fails first) and heals Tam to
  // 30 % of 150; revived, his gauge fills and he acts.
  EXPECT_EQ(run.Acts, (std::vector<std::string>{"h1 act 300 | 200 0 | 400", "h1 act 0 | 200 45 | 400",
                                                "h2 act 0 | 200 45 | 365", "e0 act 3 | 200 45 | 335"}));
  EXPECT_EQ(run.Effects, (std::vector<std::string>{"h1 item e0 2", "h2 cure h2 1", "h1 medicine h2 45",
                                                   "h1 strike e0 35", "e0 damage e0 35", "h2 strike e0 30",
                                                   "e0 damage e0 30"}));
  EXPECT_EQ(run.Asked, (std::vector<int32_t>{100, 100, 100,                      // death's test, heal, cure
                                             10000, 10000, 18, 100, 10,          // Wren
                                             10000, 10000, 15, 100, 10, 10}));   // Tam, the imp's choice
}

TEST_F(BattleConditionsScenarioTest, ASwitchSkillAndASwitchItemActOnceAndTheBattleGoesOn) {
  TLcfDataBase& db = game_.Database;
  // The bell (switch 5, 8 SP, usable in battle) is Wren's only skill; the horn turns on switch 6.
  TLcfSkillItem& bell = *db.LcfSkill.GetOrCreate(2);
  bell.Name = "Bell";
  bell.Type = 3;
  bell.SpCost = 8;
  bell.Field13 = 5;
  bell.Field19 = 1;
  TLcfPlayerItem& wren = *db.LcfPlayer.Find(kWren);
  wren.Skills.Clear();
  TLcfPlayerLearningItem& learned = *wren.Skills.AddNext();
  learned.Level = 1;
  learned.SkillID = 2;
  TLcfItemItem& horn = *db.LcfItem.GetOrCreate(3);
  horn.Name = "Horn";
  horn.Type = 10;
  horn.Uses = 1;
  horn.Field55 = 6;
  horn.Field58 = 1;
  Party({kWren, kTam});
  ImpActs(0, 3);
  db.LcfMonster.Find(1)->MaxHp = 400;
  bool rang = false;
  bool blown = false;
  int skillWindowOpened = 0;
  bool skillWindowWasActive = false;
  // The last seen: switches 5 and 6, Wren's SP, the horns held.
  std::array<int32_t, 4> seen{};
  const TConditionsRun run = Run(4, [&](const TLcfBattleScene& scene) {
    seen = {live_->LcfgSystem->GetSwitch(5), live_->LcfgSystem->GetSwitch(6), live_->LcfgPlayer->Member(0)->Sp,
            live_->LcfgPartyInfo->ItemCount(3)};
    if (scene.SkillWindow.Active && !skillWindowWasActive) ++skillWindowOpened;
    skillWindowWasActive = scene.SkillWindow.Active;
    if (scene.SkillWindow.Active) {
      rang = true;
      return VK_RETURN;
    }
    if (scene.ItemWindow.Active) {
      if (scene.ItemWindow.CurrentItemId() != 3) return VK_RIGHT;
      blown = true;
      return VK_RETURN;
    }
    if (!scene.CommandWindow.Active || !scene.Actor) return AttackWhenAsked(scene);
    const int32_t wanted = scene.Actor->ID == kWren && !rang ? 2 : scene.Actor->ID == kTam && !blown ? 1 : 0;
    if (scene.CommandWindow.Index != wanted) return scene.CommandWindow.Index < wanted ? VK_DOWN : VK_UP;
    return VK_RETURN;
  });
  EXPECT_TRUE(rang);
  EXPECT_TRUE(blown);
  // The skill window opened once: the bell was rung at the first choice, not asked for again.
  EXPECT_EQ(skillWindowOpened, 1);
  // Wren rings (a skill, kind 1), Tam blows (an item, kind 3), then each strikes the imp.
  EXPECT_EQ(run.Acts, (std::vector<std::string>{"h1 act 100 | 200 150 | 400", "h2 act 300 | 200 150 | 400",
                                                "h1 act 0 | 200 150 | 400", "h2 act 0 | 200 150 | 365"}));
  EXPECT_EQ(run.Effects, (std::vector<std::string>{"h2 item e0 3", "h1 strike e0 35", "e0 damage e0 35"}));
  // Both switches on, the bell's 8 SP paid, one horn used of the battle test's 99.
  EXPECT_EQ(seen, (std::array<int32_t, 4>{1, 1, 12, 98}));
}

}  // namespace
}  // namespace kestrel

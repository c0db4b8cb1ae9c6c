/*
 * Checks how a troop of monsters is built from a group record, stepped frame by frame and drawn in
 * battle. The fixture puts two heroes and two monsters into the database. Tests add groups and
 * call Setup, which turns the members into enemies with a place, facing, gauge and pictures. From
 * there they compare those values with tables, step UpdateBattle and read counters or recorded
 * calls, or draw one small slime on a cleared board and compare pixels. Groups and their monsters
 * have to exist before Setup, because it raises when either lookup fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Screen.h"
#include "graphics/LumenAngle.h"
#include "graphics/LumenHue.h"
#include "tests/gamestate/BattleFieldFixture.h"

namespace kestrel {
namespace {

using test::Blend;
using test::TestColor;

// A full action gauge. A normal battle starts present enemies at half of it, 150000, and a back
// attack at all of it.
constexpr int32_t kFull = 300000;

// GoogleTest makes a new object of this class for each test, so the board and the two pointers
// below start afresh every time.
class MonsterTroop : public test::BattleFieldTest {
protected:
  // Monster IDs follow the order of adding: Small is 1, Huge is 2 and the first monster a test
  // adds is 3. Tests pass these numbers directly to Member, SetMonster and TransformTo, so another
  // monster added here would shift them.
  MonsterTroop() {
    Hero("Ann");
    Hero("Bob");
    // 40 x 31: an odd height; 20 x 240: taller than the field.
    Picture("Monster/Small.png", 40, 31, [](int32_t, int32_t) { return uint8_t{1}; });
    // Half of this height is 120, yet the lowest centre that fits is 230 - 120 = 110. The two
    // limits cross, and the setup cases expect the minimum, 120, to win.
    Picture("Monster/Huge.png", 20, 240, [](int32_t, int32_t) { return uint8_t{2}; });
    Monster("Small").Graphic = "Small";
    Monster("Huge").Graphic = "Huge";
    board.SetSize(320, 240);
  }

  // Does no range check, so x and y must lie on the 320 x 240 board. ExpectPicture also reads one
  // column to the left and right of the picture.
  uint16_t Pixel(int32_t x, int32_t y) const { return board.GetScanLine(y)[x]; }
  void ClearBoard() { board.FillRect(Rect(0, 0, 320, 240), RGBColor(0, 0, 255)); }

  // An 8 x 6 picture, asymmetric, with a transparent corner.
  static uint8_t Index(int32_t x, int32_t y) { return x == 0 && y == 0 ? 0 : static_cast<uint8_t>(1 + x + 8 * (y % 3)); }

  // One slime at (100, 50) facing right, on a cleared board.
  void StartSlime() {
    // Apart from the transparent corner, Index gives 1 to 24: at (7, 5) it is 1 + 7 + 8 * 2 = 24.
    // Its columns differ, so a mirrored draw cannot pass for a plain one.
    Picture("Monster/Slime.png", 8, 6, Index);
    slime = &Monster("Slime");
    slime->Graphic = "Slime";
    Member(Group(), 3, 100, 50);
    Start();
    troop->Setup(1);
    enemy = troop->GetEnemy(0);
    enemy->X = 100;
    enemy->Y = 50;
    // Setup draws a random starting angle for the hover. Zero gives no lift, so the expected rows
    // stay fixed.
    enemy->MotionCounter = 0;
    ClearBoard();
  }

  // Pixel (x, y) of the picture drawn with its top-left corner at (left, top): the sheet's colour,
  // blended by opacity, or the background where the picture is transparent.
  void ExpectPicture(int32_t left, int32_t top, bool mirrored, int32_t opacity = 255) {
    // The palette is read after the draw, so a tint applied while drawing is already part of the
    // expected colours.
    const TLumenSheet& sheet = mirrored ? enemy->MirrorSheet : enemy->Sheet;
    // The corner pixel stands for the whole background, so the board has to be cleared first and
    // no picture may cover (0, 0).
    const uint16_t background = Pixel(0, 0);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        // The mirrored picture shows source column 7 - x at column x, which moves the transparent
        // corner to x = 7.
        const uint8_t index = Index(mirrored ? 7 - x : x, y);
        const uint16_t color = sheet.Palette16[index];
        const uint16_t expected = index == 0 ? background : opacity >= 255 ? color : Blend(color, background, opacity);
        // A failing ASSERT_EQ leaves only this helper; the calling test carries on with its next
        // step.
        ASSERT_EQ(Pixel(left + x, top + y), expected) << x << "," << y;
      }
    }
    // Nothing outside.
    EXPECT_EQ(Pixel(left - 1, top + 2), background);
    EXPECT_EQ(Pixel(left + 8, top + 2), background);
  }

  TLumenBoard board;
  // Both pointers stay null until StartSlime runs, so ExpectPicture and direct use of enemy need
  // that call first. They point at objects held by the database and the troop, and nothing is
  // freed through them.
  TLcfMonsterItem* slime = nullptr;
  TLcfgMonsterItem* enemy = nullptr;
};

// ---- setup

struct Spec {
  int32_t monster;  // 1 small, 2 huge
  int32_t x;
  int32_t y;
  bool hidden;
};

// The test indexes present, facing and gauges by enemy, so each needs one entry per member, hidden
// ones included. The same holds for whichever of places and slots is filled.
struct SetupCase {
  std::string name;
  std::vector<Spec> members;
  bool arranged = false;
  bool placement = false;
  int32_t condition = 0;
  int32_t partySize = 2;
  // Empties the gauges in a normal battle, but the back attack case sets it too and still expects
  // full ones.
  bool firstStrike = false;
  // Expected.
  int32_t conditionAfter = 0;
  std::vector<int32_t> present;
  // Places, or empty when computed by the battle settings from (k, n) pairs.
  std::vector<TPoint> places;
  std::vector<std::pair<int32_t, int32_t>> slots;
  std::vector<int32_t> facing;
  std::vector<int32_t> gauges;
};

TEST_F(MonsterTroop, SetupPlacesFacesAndFillsGauges) {
  const std::vector<Spec> three = {{1, 50, 60, false}, {1, 100, 120, false}, {1, 150, 300, false}};
  const std::vector<Spec> hiddenPair = {{1, 50, 60, true}, {1, 100, 120, true}};
  const std::vector<Spec> pair = {{1, 50, 60, false}, {1, 100, 120, false}};
  // Two of these are present. k counts the present members before an enemy, giving 0, 1 and 1. n
  // is 2 for the present ones and 3 for the hidden one, which is counted in on top of them.
  const std::vector<Spec> withHidden = {{1, 50, 60, false}, {1, 100, 120, true}, {1, 150, 90, false}};
  std::vector<Spec> twelve;
  std::vector<std::pair<int32_t, int32_t>> twelveSlots;
  // The x values given here must not matter: in an arranged group the place comes from the slot
  // (i, 12) alone.
  for (int32_t i = 0; i < 12; ++i) {
    twelve.push_back({1, 10 * i, 100, false});
    twelveSlots.push_back({i, 12});
  }
  // Small is 31 high, so its centre is held between 15 and 230 - 15 = 215, and y 300 becomes 215.
  // A back attack mirrors x across the 320 wide field, so 50 becomes 270. Surround (3) falls back
  // to initiative (1) for a party of one or without placement; pincer (4) falls back to back
  // attack (2) when both members are hidden. Hidden enemies start with an empty gauge even in a
  // back attack, where present ones start full.
  const std::vector<SetupCase> cases = {
      {"normal", three, false, false, 0, 2, false, 0, {1, 1, 1}, {{50, 60}, {100, 120}, {150, 215}}, {},
       {0, 0, 0}, {kFull / 2, kFull / 2, kFull / 2}},
      {"first strike", three, false, false, 0, 2, true, 0, {1, 1, 1}, {{50, 60}, {100, 120}, {150, 215}}, {},
       {0, 0, 0}, {0, 0, 0}},
      {"initiative", three, false, false, 1, 2, false, 1, {1, 1, 1}, {{50, 60}, {100, 120}, {150, 215}}, {},
       {1, 1, 1}, {0, 0, 0}},
      {"back attack", three, false, false, 2, 2, true, 2, {1, 1, 1}, {{270, 60}, {220, 120}, {170, 215}}, {},
       {1, 1, 1}, {kFull, kFull, kFull}},
      {"all hidden: pincer falls back", hiddenPair, false, true, 4, 2, false, 2, {0, 0}, {{270, 60}, {220, 120}},
       {}, {1, 1}, {0, 0}},
      {"pincer of two", pair, false, true, 4, 2, false, 4, {1, 1}, {}, {{0, 2}, {1, 2}}, {1, 0}, {kFull, kFull}},
      {"surround, party of one", pair, false, true, 3, 1, false, 1, {1, 1}, {{50, 60}, {100, 120}}, {}, {1, 1},
       {0, 0}},
      {"surround, not placed", pair, false, false, 3, 2, false, 1, {1, 1}, {{50, 60}, {100, 120}}, {}, {1, 1},
       {0, 0}},
      {"surround", pair, false, true, 3, 2, false, 3, {1, 1}, {}, {{0, 2}, {1, 2}}, {1, 1}, {0, 0}},
      {"arranged around a hidden one", withHidden, true, false, 0, 2, false, 0, {1, 0, 1}, {},
       {{0, 2}, {1, 3}, {1, 2}}, {0, 0, 0}, {kFull / 2, 0, kFull / 2}},
      {"taller than the field", {{2, 50, 0, false}, {2, 90, 300, false}}, false, false, 0, 2, false, 0, {1, 1},
       {{50, 120}, {90, 120}}, {}, {0, 0}, {kFull / 2, kFull / 2}},
      {"twelve arranged", twelve, true, false, 0, 2, false, 0, std::vector<int32_t>(12, 1), {}, twelveSlots,
       std::vector<int32_t>(12, 0), std::vector<int32_t>(12, kFull / 2)},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.name);
    db.LcfMonGroup.Clear();
    TLcfMonGroupItem& group = Group();
    group.Field3 = c.arranged ? 1 : 0;
    for (const Spec& s : c.members) Member(group, s.monster, s.x, s.y, s.hidden);
    db.LcfBattle.AutoPlacement = c.placement ? 1 : 0;
    battle.Condition = c.condition;
    battle.Strike = c.firstStrike;
    Start();
    // The party has to be filled before Setup, since its size decides whether a surround stands.
    for (int32_t i = 1; i <= c.partySize; ++i) party->AddMember(i);

    troop->Setup(group.ID);
    EXPECT_EQ(battle.Condition, c.conditionAfter);
    ASSERT_EQ(troop->Count(), static_cast<int32_t>(c.members.size()));
    EXPECT_EQ(troop->GroupId, group.ID);
    for (int32_t i = 0; i < troop->Count(); ++i) {
      SCOPED_TRACE(i);
      const TLcfgMonsterItem& enemy = *troop->GetEnemy(i);
      EXPECT_EQ(enemy.ID, i + 1);
      EXPECT_EQ(enemy.Present, c.present[static_cast<size_t>(i)]);
      TPoint expected;
      if (!c.places.empty()) {
        expected = c.places[static_cast<size_t>(i)];
      } else {
        const auto [k, n] = c.slots[static_cast<size_t>(i)];
        const int32_t h = enemy.Sheet.Height();
        expected.X = db.LcfBattle.GetMonsterX(c.conditionAfter, 0, enemy.Sheet.Width() / 2, k, n, 0);
        // The settings give the y of the picture's foot, so half the height comes off to reach the
        // centre. std::clamp requires its low bound not to exceed the high one. That holds for
        // Small (15 and 215) but not for Huge (120 and 110), so cases with Huge must list places.
        expected.Y = std::clamp(db.LcfBattle.GetMonsterY(c.conditionAfter, 0, k, n, 0) - h / 2, h / 2, 230 - h / 2);
      }
      EXPECT_EQ(TPoint({enemy.X, enemy.Y}), expected);
      EXPECT_EQ(enemy.Facing, c.facing[static_cast<size_t>(i)]);
      EXPECT_EQ(enemy.ActionGauge, c.gauges[static_cast<size_t>(i)]);
      EXPECT_EQ(enemy.Hp, 100);
      EXPECT_EQ(enemy.Sp, 50);
    }
  }
}

// The first present member always stays; each later present one stays when Random(15) < 9.
TEST_F(MonsterTroop, RandomAppearanceDrawsForLaterPresentMembers) {
  TLcfMonGroupItem& group = Group();
  group.Field6 = 1;
  for (const bool hidden : {true, false, false, true, false, false}) Member(group, 1, 40, 60, hidden);
  Start();
  ScriptedRandom& random = fake.Random;
  // Each entry is a range and the answer to give, in call order. Every member draws from 64 for
  // its hover, hidden or not, and a later present one then draws from 15. The third member gets 9
  // and goes, the fifth gets 8 and stays, the sixth gets 14 and goes.
  random.Expect(64, 3);  // hidden
  random.Expect(64, 0);  // the first present one
  random.Expect(64, 0);
  random.Expect(15, 9);
  random.Expect(64, 0);  // hidden
  random.Expect(64, 0);
  random.Expect(15, 8);
  random.Expect(64, 63);
  random.Expect(15, 14);
  troop->Setup(group.ID);
  // Fails if Setup made fewer draws than scripted, for instance by skipping the hover draw of
  // hidden members.
  EXPECT_TRUE(random.Exhausted());
  std::vector<int32_t> present;
  for (int32_t i = 0; i < troop->Count(); ++i) present.push_back(troop->GetEnemy(i)->Present);
  EXPECT_EQ(present, (std::vector<int32_t>{0, 1, 0, 0, 1, 0}));
  // The hover starts at the angle drawn for it.
  EXPECT_EQ(troop->GetEnemy(0)->MotionCounter, 3);
  EXPECT_EQ(troop->GetEnemy(5)->MotionCounter, 63);
}

TEST_F(MonsterTroop, MissingGroupsMembersAndMonstersRaise) {
  Member(Group(), 1, 0, 0);
  TLcfMonGroupItem& stray = Group();
  // The database has no monster 9, so this group is found but its member is not, which gives a
  // different message from a missing group.
  Member(stray, 9, 0, 0);
  Start();
  const auto message = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { troop->Setup(7); }), "Event script referenced a monster group that does not exist.");
  EXPECT_EQ(message([&] { troop->Setup(stray.ID); }), "Event script referenced a monster that does not exist.");
  // A monster without a picture has none; a named picture that is missing raises.
  const int32_t plain = Monster("Plain").ID;
  Member(stray, plain, 0, 0);
  // Removes the member that names monster 9, leaving Plain as the first enemy, so Setup can
  // succeed.
  stray.Members.Delete(1);
  troop->Setup(stray.ID);
  EXPECT_EQ(troop->GetEnemy(0)->Sheet.Width() + troop->GetEnemy(0)->MirrorSheet.Height(), 0);
  db.LcfMonster.Find(plain)->Graphic = "Nowhere";
  EXPECT_THROW(troop->Setup(stray.ID), std::exception);
  // The Setup before this one raised; the troop must still accept a new group afterwards.
  troop->Setup(1);
  EXPECT_EQ(troop->GetEnemy(0)->GetName(), "Small");
  // Group 1 has one member, so 0 is the only valid index. The largest int32_t catches a range
  // check that adds to the index before comparing.
  for (const int32_t index : {-1, 1, std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(message([&] { troop->GetEnemy(index); }), "Event script referenced a monster that does not exist.");
  }
  EXPECT_EQ(save->Hooks.EnemyCount(), 1);
  EXPECT_EQ(save->Hooks.EnemyAt(0), troop->GetEnemy(0));
  // Past the end the hook answers null, where GetEnemy raises.
  EXPECT_EQ(save->Hooks.EnemyAt(1), nullptr);
  // A new game has an empty troop.
  save->Reset();
  EXPECT_EQ(troop->Count(), 0);
  EXPECT_EQ(troop->GroupId, 0);
}

TEST_F(MonsterTroop, FacingFollowsTheHeroes) {
  TLcfMonGroupItem& group = Group();
  Member(group, 1, 100, 60);
  Member(group, 1, 200, 60, true);
  Member(group, 1, 250, 60);
  // In conditions 0 and 2 an enemy turns to 1 when it stands to the right of the hero: a hero at
  // 150 gives 0 at 100 and 1 at 250. On a tie at 100, condition 0 gives 0 and condition 2 gives 1.
  // Conditions 3 and 4 do not compare with the hero but go by k: 0 gives 1, while the hidden enemy
  // and the last one, both with k = 1, get 0.
  struct Case {
    int32_t condition;
    std::vector<int32_t> heroX;
    std::vector<int32_t> facing;
  };
  // Enemies at 100, 200 (hidden, not counted in k) and 250.
  const std::vector<Case> cases = {
      {0, {260}, {0, 0, 0}},  {0, {150}, {0, 1, 1}},  {0, {100}, {0, 1, 1}}, {1, {90}, {1, 1, 1}},
      {2, {260}, {0, 0, 0}},  {2, {100}, {1, 1, 1}},  {2, {150}, {0, 1, 1}}, {3, {0}, {1, 0, 0}},
      {4, {300}, {1, 0, 0}},  {0, {}, {1, 1, 1}},
  };
  Start();
  troop->Setup(group.ID);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "condition " << c.condition << " heroes " << c.heroX.size());
    // Empties the party, so that each case has just the heroes it lists. The last case has none
    // and expects 1 throughout.
    party->Initialize();
    for (size_t i = 0; i < c.heroX.size(); ++i) {
      party->AddMember(static_cast<int32_t>(i) + 1);
      HeroAt(static_cast<int32_t>(i)).X = c.heroX[i];
    }
    battle.Condition = c.condition;
    troop->UpdateFacing();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(troop->GetEnemy(i)->Facing, c.facing[static_cast<size_t>(i)]) << i;
  }
  // An absent hero is not looked at.
  party->Initialize();
  party->AddMember(1);
  // A hero at 300 would turn the enemy at 100 to 0 if he counted. The expected 1 is the answer for
  // an empty party.
  HeroAt(0).X = 300;
  HeroAt(0).Present = 0;
  battle.Condition = 0;
  troop->UpdateFacing();
  EXPECT_EQ(troop->GetEnemy(0)->Facing, 1);
}

// ---- one enemy

TEST_F(MonsterTroop, SlotAnswersAndRewardsComeFromTheMonster) {
  // This is the database record itself. Field21, Field22 and Field26 are changed after Setup
  // further down, and the enemy has to answer from the new values without another Setup.
  TLcfMonsterItem& m = *db.LcfMonster.Find(1);
  m.Attack = 11;
  m.Defense = 12;
  m.Spirit = 13;
  m.Agility = 14;
  m.Field11 = 21;
  m.Field12 = 22;
  m.Field13 = 3;
  m.Field14 = 40;
  m.Field21 = 1;
  m.Field22 = 25;
  // Ranks are looked up by an ID that counts from 1. IDs past the count get a default, which
  // differs between the two tables: condition 3 gives 1 and attribute 2 gives 2.
  m.ConditionRanks = {4, 0};
  m.ConditionRankCount = 2;
  m.AttribRanks = {0};
  m.AttribRankCount = 1;
  Member(Group(), 1, 0, 0);
  Start();
  troop->Setup(1);
  TLcfgMonsterItem& e = *troop->GetEnemy(0);
  // Packs four two-digit stats into one number, so 11, 12, 13 and 14 read as 11121314 and a
  // swapped pair shows up.
  EXPECT_EQ(e.GetBaseAttack() * 1000000 + e.GetBaseDefense() * 10000 + e.GetBaseSpirit() * 100 + e.GetBaseAgility(),
            11121314);
  EXPECT_EQ(std::vector<int32_t>({e.GetExpReward(), e.GetGoldReward(), e.GetDropItem(), e.GetDropChance()}),
            (std::vector<int32_t>{21, 22, 3, 40}));
  EXPECT_EQ(e.GetConditionRank(1), 4);
  EXPECT_EQ(e.GetConditionRank(3), 1);
  EXPECT_EQ(e.GetAttributeRank(1), 0);
  EXPECT_EQ(e.GetAttributeRank(2), 2);
  // The chance is one in Field22, as a percentage: 100 / 25 = 4. A Field22 of 0 must give 0 and
  // not divide, and Field21 at 0 switches criticals off.
  EXPECT_DOUBLE_EQ(e.GetCriticalChance(), 4.0);
  m.Field22 = 0;
  EXPECT_DOUBLE_EQ(e.GetCriticalChance(), 0.0);
  m.Field21 = 0;
  m.Field22 = 25;
  EXPECT_DOUBLE_EQ(e.GetCriticalChance(), 0.0);
  EXPECT_EQ(e.GetHitRate(), 90);
  m.Field26 = 1;
  EXPECT_EQ(e.GetHitRate(), 70);
  EXPECT_TRUE(e.IsMonster());
  EXPECT_FALSE(e.IsHero());
  EXPECT_TRUE(e.IsSameKind(e));
  EXPECT_FALSE(e.IsSameKind(*heroes->GetHero(1)));
}

TEST_F(MonsterTroop, TransformKeepsHpBelowTheNewMaximumAndTakesItsSp) {
  struct Case {
    int32_t hp, sp, newMaxHp, newMaxSp, hpAfter, spAfter;
  };
  const std::vector<Case> cases = {
      {40, 10, 100, 30, 40, 30},    // HP below the new maximum stays; SP raised
      {80, 45, 60, 20, 60, 20},     // HP held to the new maximum; SP lowered to it
      {0, 0, 60, 20, 0, 20},        // a dead enemy stays dead
  };
  for (const Case& c : cases) {
    // Monsters and groups are both emptied, so the records added next get IDs 1 and 2 again and
    // the literal IDs below stay right.
    db.LcfMonster.Clear();
    Monster("Small", 100, 50).Graphic = "Small";
    Monster("Huge", c.newMaxHp, c.newMaxSp).Graphic = "Huge";
    db.LcfMonGroup.Clear();
    Member(Group(), 1, 0, 0);
    Start();
    troop->Setup(1);
    TLcfgMonsterItem& e = *troop->GetEnemy(0);
    e.Hp = c.hp;
    e.Sp = c.sp;
    e.TransformTo(2);
    EXPECT_EQ(e.MonsterId, 2);
    EXPECT_EQ(e.Hp, c.hpAfter);
    EXPECT_EQ(e.Sp, c.spAfter);
    EXPECT_EQ(e.GetName(), "Huge");
    // Packs width and height into one number: 20 * 1000 + 240. Both pictures must have been
    // replaced, or turning around would show the old monster.
    EXPECT_EQ(e.Sheet.Width() * 1000 + e.Sheet.Height(), 20240);
    EXPECT_EQ(e.MirrorSheet.Width() * 1000 + e.MirrorSheet.Height(), 20240);
    EXPECT_EQ(std::vector<double>({double(e.FlashRed), double(e.FlashGreen), double(e.FlashBlue), e.FlashStrength,
                                   double(e.FlashFrames)}),
              (std::vector<double>{31, 31, 31, 31, 20}));
  }
  EXPECT_THROW(troop->GetEnemy(0)->TransformTo(5), std::exception);
}

TEST_F(MonsterTroop, FrameUpdateCountsDownAndHoversOnWithoutOverflow) {
  Member(Group(), 1, 0, 0);
  Start();
  troop->Setup(1);
  TLcfgMonsterItem& e = *troop->GetEnemy(0);
  e.StartHitEffect(20);
  e.StartVanish();
  e.StartExplode();
  e.PopupTimer = 6;
  // One more step would overflow a signed integer, which is undefined behaviour. The counter has
  // to go back to 0 instead.
  e.MotionCounter = std::numeric_limits<int32_t>::max();
  e.StartShake(3, 4, 2);
  troop->UpdateBattle();
  // One update takes 1 from the hit, vanish and burst counters, which started at 20, 36 and 20,
  // and 4 from the popup timer. The timer goes 6, 2, -2 and then rests, while the other three stop
  // at 0.
  EXPECT_EQ(std::vector<int32_t>({e.HitCounter, e.VanishCounter, e.BurstCounter, e.PopupTimer, e.MotionCounter}),
            (std::vector<int32_t>{19, 35, 19, 2, 0}));
  EXPECT_EQ(e.ShakeFrames, 1);
  for (int32_t i = 0; i < 40; ++i) troop->UpdateBattle();
  EXPECT_EQ(std::vector<int32_t>({e.HitCounter, e.VanishCounter, e.BurstCounter, e.PopupTimer, e.MotionCounter}),
            (std::vector<int32_t>{0, 0, 0, -2, 40}));
}

TEST_F(MonsterTroop, CountsAgilityAndTurns) {
  Start();
  // An empty troop answers 1, so the mean never divides by zero members.
  EXPECT_EQ(troop->GetAverageAgility(), 1);
  EXPECT_EQ(troop->CountAlive(), 0);
  TLcfMonGroupItem& group = Group();
  Member(group, 1, 0, 0);
  Member(group, 1, 0, 0, true);
  Member(group, 2, 0, 0);
  db.LcfMonster.Find(1)->Agility = 10;
  db.LcfMonster.Find(2)->Agility = 21;
  troop->Setup(group.ID);
  // Hidden members count in the mean, not among the living.
  EXPECT_EQ(troop->GetAverageAgility(), 13);
  EXPECT_EQ(troop->CountAlive(), 2);
  troop->GetEnemy(0)->Hp = 0;
  EXPECT_EQ(troop->CountAlive(), 1);
  db.LcfMonster.Find(1)->Agility = 0;
  db.LcfMonster.Find(2)->Agility = 0;
  // Effective agility is at least 1.
  EXPECT_EQ(troop->GetAverageAgility(), 1);
  for (int32_t i = 0; i < 3; ++i) troop->GetEnemy(i)->TurnCounter = 5 + i;
  troop->ResetTurnCounts();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(troop->GetEnemy(i)->TurnCounter, 0);
}

// ---- the troop animation

TEST_F(MonsterTroop, TroopAnimationFlashesShakesAndSoundsUntilTwiceItsFrames) {
  TLcfMonGroupItem& group = Group();
  Member(group, 1, 0, 0);
  Member(group, 1, 0, 0);
  TLcfAnimationItem& animation = Animation(4);
  TLcfAnimationTimingItem& screen = Timing(animation, 1);
  screen.FlashScope = 2;
  screen.FlashRed = 20;
  screen.FlashGreen = 10;
  screen.FlashBlue = 5;
  screen.FlashStrength = 12;
  // Timings count frames from 1 while the playback frames in the comments below count from 0, so
  // this one belongs to playback frame 2.
  TLcfAnimationTimingItem& target = Timing(animation, 3);
  target.FlashScope = 1;
  target.FlashStrength = 6;
  target.Sound.Name = "Hit";
  TLcfAnimationTimingItem& shake = Timing(animation, 4);
  shake.FlashScope = 0;
  shake.Field8 = 1;
  Start();
  troop->Setup(group.ID);
  LogSounds();

  struct Case {
    int32_t target;
    std::vector<bool> flashed;
  };
  // Target 1 picks the second enemy, and both -1 and -2 mean the whole troop. 2 lies past the last
  // enemy and must hit nobody without raising.
  for (const Case& c : std::vector<Case>{{1, {false, true}}, {-1, {true, true}}, {-2, {true, true}}, {2, {false, false}}}) {
    SCOPED_TRACE(c.target);
    links.Calls.clear();
    sounds.clear();
    // Clears what the case before left on the enemies, which would otherwise be taken for a new
    // flash or shake.
    for (int32_t i = 0; i < 2; ++i) {
      troop->GetEnemy(i)->StartFlash(0, 0, 0, 0, 0);
      troop->GetEnemy(i)->StartShake(0, 0, 0);
    }
    troop->ShowBattleAnimation(animation.ID, false, c.target);
    std::vector<bool> flashed(2, false);
    int32_t frames = 0;
    // The limit of 100 turns an animation that does not end into a failed check rather than a
    // hang.
    while (troop->BattleAnimationRunning && frames < 100) {
      troop->UpdateBattle();
      ++frames;
      for (int32_t i = 0; i < 2; ++i) {
        const TLcfgMonsterItem& e = *troop->GetEnemy(i);
        if (e.FlashRed == 31 && e.FlashStrength > 0) flashed[static_cast<size_t>(i)] = true;
      }
    }
    // 2 x 4 counts: the eighth update ends it.
    EXPECT_EQ(frames, 8);
    // Frames 0-5 carry the screen flash (levels 14, 12, 10, 8, 6, 4); counts 1-7 show frames 0-3.
    std::vector<std::string> flashes;
    for (const std::string& call : links.Calls) {
      if (call.rfind("FlashScreen", 0) == 0) flashes.push_back(call);
    }
    // The frame shown is the count halved, rounded down. Count 1 gives frame 0 with level 14,
    // counts 2 and 3 give frame 1 with 12, and so on to 6 and 7 with 8. The eighth update ends the
    // animation and sends no flash.
    EXPECT_EQ(flashes, (std::vector<std::string>{"FlashScreen 20 10 5 14 0", "FlashScreen 20 10 5 12 0",
                                                 "FlashScreen 20 10 5 12 0", "FlashScreen 20 10 5 10 0",
                                                 "FlashScreen 20 10 5 10 0", "FlashScreen 20 10 5 8 0",
                                                 "FlashScreen 20 10 5 8 0"}));
    EXPECT_EQ(links.Count("ShakeScreen"), 0);
    // The target flash of frames 2 and 3, and the shake from frame 3 on.
    EXPECT_EQ(flashed, c.flashed);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(troop->GetEnemy(i)->ShakeFrames > 0, c.flashed[static_cast<size_t>(i)]) << i;
    }
    // On odd counts: count 5 is frame 2, the timing at frame 3.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("Hit"), std::string::npos);
  }

  // A frame flagged 2 shakes the screen.
  shake.Field8 = 2;
  troop->ShowBattleAnimation(animation.ID, false, -1);
  while (troop->BattleAnimationRunning) troop->UpdateBattle();
  // Counts 6 and 7 both show the last frame, and each of them sends the shake.
  EXPECT_EQ(links.Count("ShakeScreen 3 4 30"), 2);
}

// Without links of the test's, the save data's screen effects take the animation's shake.
TEST_F(MonsterTroop, TheScreenShakesThroughTheSaveDatasOwnLinks) {
  TLcfAnimationItem& animation = Animation(2);
  Timing(animation, 1).Field8 = 2;
  Member(Group(), 1, 0, 0);
  TLcfgSaveData own(fake.Services);
  own.LcfgSystem->SceneState = ssBattle;
  own.Hooks.BattleScene = &battle;
  own.LcfgMonster->Setup(1);
  own.LcfgMonster->ShowBattleAnimation(animation.ID, false, -1);
  own.LcfgMonster->UpdateBattle();
  const TLcfgScreen& screen = *own.LcfgScreen;
  // The first update shows frame 0, where the timing sits, so one call is enough. Updating the
  // troop does not run the screen's own countdown, so all 30 frames are still left.
  EXPECT_EQ(std::vector<int32_t>({screen.ShakePower, screen.ShakeSpeed, screen.ShakeFrames, screen.ShakeMode}),
            (std::vector<int32_t>{3, 4, 30, 0}));
}

TEST_F(MonsterTroop, AnimationZeroIsTheEnemyAttackSoundForTwentyFrames) {
  db.LcfSystem.EnemyAttackSound.Name = "Swing";
  Start();
  LogSounds();
  // No animation record exists in this test, so ID 0 has to work without one, while 99 raises.
  troop->ShowBattleAnimation(0, false, 0);
  int32_t frames = 0;
  while (troop->BattleAnimationRunning && frames < 100) {
    troop->UpdateBattle();
    ++frames;
  }
  EXPECT_EQ(frames, 20);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NE(sounds[0].find("Swing"), std::string::npos);
  EXPECT_THROW(troop->ShowBattleAnimation(99, false, 0), std::exception);
  troop->Clear();
  EXPECT_FALSE(troop->BattleAnimationRunning);
}

// ---- drawing

TEST_F(MonsterTroop, FacingChoosesThePlainOrTheMirroredPicture) {
  StartSlime();
  enemy->DrawBattler(board);
  // The enemy's position is the centre of its 8 x 6 picture: 100 - 4 = 96 and 50 - 3 = 47.
  ExpectPicture(96, 47, false);
  ClearBoard();
  enemy->Facing = 1;
  enemy->DrawBattler(board);
  ExpectPicture(96, 47, true);
  // Both pictures hold the same colours.
  EXPECT_EQ(enemy->Sheet.Palette16, enemy->MirrorSheet.Palette16);
}

TEST_F(MonsterTroop, HueTurnsBothPictures) {
  StartSlime();
  slime->Field3 = 120;
  // The hue was changed after Setup had loaded the pictures, so the monster has to be set again
  // for it to take effect.
  enemy->SetMonster(3);
  for (int32_t i = 1; i <= 24; ++i) {
    TPaletteEntry turned = TestColor(i);
    RotateEntryHue(turned, 120);
    EXPECT_EQ(enemy->Sheet.Palette[static_cast<size_t>(i)], turned) << i;
    EXPECT_EQ(enemy->MirrorSheet.Palette[static_cast<size_t>(i)], turned) << i;
  }
  // Entry 0 is the transparent one and keeps its colour.
  EXPECT_EQ(enemy->Sheet.Palette[0], TestColor(0));
}

TEST_F(MonsterTroop, ShakesMoveAndHoverLifts) {
  StartSlime();
  links.ShakeX = 3;
  links.ShakeY = 2;
  enemy->ShakeOffset = -1;
  enemy->DrawBattler(board);
  // x is 96 + 3 - 1 = 98, from the screen's shake and the enemy's own. y is 47 + 2 = 49, as the
  // enemy's own shake moves it sideways only.
  ExpectPicture(98, 49, false);

  links.ShakeX = links.ShakeY = 0;
  enemy->ShakeOffset = 0;
  slime->Field28 = 1;
  // The low byte of the hover counter is the angle.
  const struct {
    int32_t counter;
    int32_t lift;
  } hovers[] = {{0, 0}, {64, 4}, {192, -4}, {64 + 256 * 1000, 4}, {32, 3}};
  for (const auto& h : hovers) {
    SCOPED_TRACE(h.counter);
    // Ties the table to LumenSin, where 256 steps make a full turn: 64 is a quarter turn with sine
    // 1 and lift 4, and 32 gives 2.83, rounded to 3. A positive lift moves the picture up.
    ASSERT_EQ(std::nearbyint(LumenSin(static_cast<uint8_t>(h.counter & 0xFF)) * 4), h.lift);
    ClearBoard();
    enemy->MotionCounter = h.counter;
    enemy->DrawBattler(board);
    ExpectPicture(96, 47 - h.lift, false);
  }
}

TEST_F(MonsterTroop, HitBlinkHidesHalfOfEveryTenFrames) {
  StartSlime();
  for (int32_t counter = 0; counter < 25; ++counter) {
    ClearBoard();
    enemy->HitCounter = counter;
    enemy->DrawBattler(board);
    // Shown for counters 0 to 4 and hidden for 5 to 9 in each ten, so an enemy is visible once the
    // counter has run out. The pixel tested is (4, 3) of the picture, which is opaque.
    EXPECT_EQ(Pixel(100, 50) != Pixel(0, 0), counter % 10 < 5) << counter;
  }
  // A dead enemy shows only while it vanishes.
  enemy->HitCounter = 0;
  enemy->Hp = 0;
  ClearBoard();
  enemy->DrawBattler(board);
  EXPECT_EQ(Pixel(100, 50), Pixel(0, 0));
  EXPECT_FALSE(enemy->IsDrawn());
  enemy->StartVanish();
  EXPECT_TRUE(enemy->IsDrawn());
}

TEST_F(MonsterTroop, VanishAndSemiTransparencyBlend) {
  StartSlime();
  struct Case {
    int32_t vanish;
    bool semi;
    int32_t opacity;
  };
  // The vanish counter gives 7 levels of opacity per frame: 10 gives 70 and 36 gives 252.
  // Semi-transparency alone gives 160, and both together multiply: 70 * 160 / 255 = 43.9, cut to
  // 43.
  for (const Case& c : std::vector<Case>{{10, false, 70}, {0, true, 160}, {10, true, 43}, {36, false, 252}}) {
    SCOPED_TRACE(c.opacity);
    ClearBoard();
    slime->Field10 = c.semi ? 1 : 0;
    enemy->Hp = c.vanish > 0 ? 0 : 100;
    enemy->VanishCounter = c.vanish;
    enemy->DrawBattler(board);
    EXPECT_EQ(enemy->Sheet.Opacity, c.opacity);
    ExpectPicture(96, 47, false, c.opacity);
  }
}

TEST_F(MonsterTroop, BurstZoomsOutFadesAndDrawsInFront) {
  StartSlime();
  // One colour throughout, so the zoomed picture can be checked without knowing which source pixel
  // each screen pixel came from.
  Picture("Monster/Block.png", 8, 6, [](int32_t, int32_t) { return uint8_t{7}; });
  slime->Graphic = "Block";
  enemy->SetMonster(3);
  enemy->X = 100;
  enemy->Y = 50;
  // The order is the y of the picture's foot, 50 + 3. While the burst runs, 1000 is added, which
  // puts the enemy in front of the others.
  EXPECT_EQ(enemy->GetDrawOrder(), 53);
  enemy->StartExplode();
  // The burst must go on being drawn after the enemy has left the battle.
  enemy->Present = 0;
  for (int32_t i = 0; i < 10; ++i) troop->UpdateBattle();
  ASSERT_EQ(enemy->BurstCounter, 10);
  EXPECT_TRUE(enemy->IsDrawn());
  EXPECT_EQ(enemy->GetDrawOrder(), 1053);
  enemy->DrawBattler(board);
  EXPECT_EQ(enemy->Sheet.Opacity, 120);
  // Zoom 1.5 about the centre: (100 - 6, 50 - 4.5) to (100 + 6, 50 + 4.5), halves to even.
  const uint16_t drawn = Blend(enemy->Sheet.Palette16[7], Pixel(0, 0), 120);
  for (int32_t y = 40; y < 60; ++y) {
    for (int32_t x = 90; x < 110; ++x) {
      // The edges 45.5 and 54.5 round to 46 and 54, so 8 rows are covered although 6 * 1.5 is 9.
      // The width is exact at 12 columns.
      const bool inside = x >= 94 && x < 106 && y >= 46 && y < 54;
      ASSERT_EQ(Pixel(x, y), inside ? drawn : Pixel(0, 0)) << x << "," << y;
    }
  }
}

TEST_F(MonsterTroop, FlashTintsBothPicturesByItsRoundedStrength) {
  StartSlime();
  const uint16_t plain = enemy->Sheet.Palette16[5];
  struct Case {
    double strength;
    int32_t level;
  };
  // Halves round to the even level, so 14.5 becomes 14 and 15.5 becomes 16. 0.4 becomes 0 and must
  // bring the plain colour back after the stronger flashes.
  for (const Case& c : std::vector<Case>{{16, 16}, {14.5, 14}, {15.5, 16}, {0.4, 0}}) {
    enemy->FlashRed = 31;
    enemy->FlashGreen = 0;
    enemy->FlashBlue = 0;
    enemy->FlashStrength = c.strength;
    enemy->DrawBattler(board);
    // Only one of the two is drawn, but both must take the tint, so an enemy that turns around in
    // mid-flash keeps it.
    for (const TLumenSheet* sheet : {&enemy->Sheet, &enemy->MirrorSheet}) {
      EXPECT_EQ(sheet->ColorControl1.FlashLevel, c.level);
      EXPECT_EQ(sheet->ColorControl1.FlashRed, 31);
    }
    EXPECT_EQ(enemy->Sheet.Palette16[5] != plain, c.level > 0);
  }
  EXPECT_EQ(Pixel(100, 50), enemy->Sheet.Palette16[Index(4, 3)]);
}

TEST_F(MonsterTroop, BattleAnimationsStandAtTopMiddleOrBottom) {
  StartSlime();
  // A "Battle" picture whose cell 0 has one marked pixel at its centre.
  Picture("Battle/Spark.png", 480, 480, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x == 48 && y == 48 ? 9 : 0); });
  TLcfAnimationItem& animation = Animation(1);
  animation.Graphic = "Spark";
  // The added cell keeps its defaults, which show cell 0 centred on the enemy, so the marked pixel
  // tells where the animation stands.
  animation.Frames.Items(0)->Cells.AddNext();
  TLcfAnimationGraphic graphic;
  graphic.SetAnimation(&animation, false, false);
  // With the enemy at y 50 and half its height 3, the top is 47, the middle 50 and the bottom 53.
  for (const auto& [position, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 47}, {1, 50}, {2, 53}}) {
    SCOPED_TRACE(position);
    animation.Field10 = static_cast<uint8_t>(position);
    ClearBoard();
    enemy->DrawBattleAnimation(board, graphic, animation.ID, 0);
    EXPECT_EQ(Pixel(100, y), graphic.Sheet.Palette16[9]);
    // A second spot has to stay background, which also shows that this call draws the animation
    // without the enemy.
    EXPECT_EQ(Pixel(100, y == 50 ? 47 : 50), Pixel(0, 0));
  }
}

}  // namespace
}  // namespace kestrel

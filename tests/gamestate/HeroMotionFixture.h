#pragma once
// A party of up to four heroes of battler animation set 1 against three imps at (40, 60), (80, 100)
// and (120, 140); heroes stand at database place (200, 100), the front row 24 further left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gamestate/BattlePoses.h"
#include "tests/gamestate/BattleFieldFixture.h"

namespace kestrel::test {

// The 256-step sine and cosine, and rounding halves to even.
inline double Sin256(int64_t angle) { return std::sin(static_cast<double>(angle & 0xFF) * M_PI / 128); }
inline double Cos256(int64_t angle) { return std::cos(static_cast<double>(angle & 0xFF) * M_PI / 128); }
inline int32_t Round(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

inline constexpr int32_t kWeaponColor = 20;
inline constexpr int32_t kArrowColor = 25;
inline constexpr int32_t kSpearColor = 22;

// Pose strips: row 0 holds three frames whose left half is 1 + frame + 3 x (x mod 8) and whose right
// half is transparent; row 1 is 30 in its left half.
inline uint8_t StripIndex(int32_t x, int32_t y) {
  const int32_t frame = x / 48;
  const int32_t lx = x % 48;
  if (lx >= 24) return 0;
  return static_cast<uint8_t>(y < 48 ? 1 + frame + 3 * (lx % 8) : 30);
}

// Count c of 25 from a to b, truncated toward zero.
inline int32_t Walk(int32_t a, int32_t b, int32_t c) { return a + (b - a) * std::min(c, 25) / 25; }

class HeroMotion : public BattleFieldTest {
protected:
  enum { kSleep = 2, kPoison = 3, kConfusion = 4 };

  HeroMotion() {
    for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) {
      TLcfPlayerItem& hero = Hero(name);
      hero.Field59 = 200;
      hero.Field60 = 100;
    }
    AddCondition("Sleep", 1);
    AddCondition("Poison", 0).BattlerPose = 13;
    AddCondition("Confusion", 3);
    set = db.LcfAnimation2.AddNext();
    swing = &Animation(1);
    sword = &Weapon("Sword");
    dagger = &Weapon("Dagger");
    bow = &Weapon("Bow");
    Data(*bow).Field6 = 1;
    Monster("Imp");
    TLcfMonGroupItem& group = Group();
    for (int32_t i = 0; i < 3; ++i) Member(group, 1, 40 * (i + 1), 60 + 40 * i);
    db.LcfBattle.Commands.AddNext()->Type = 3;
  }

  TLcfStatusItem& AddCondition(const std::string& name, uint8_t restriction) {
    TLcfStatusItem& c = *db.LcfStatus.AddNext();
    c.Name = name;
    c.Restriction = restriction;
    return c;
  }
  TLcfItemItem& Weapon(const std::string& name) {
    TLcfItemItem& item = *db.LcfItem.AddNext();
    item.Name = name;
    item.Type = 1;
    item.Field20 = swing->ID;
    return item;
  }
  // The weapon's battle data for set 1.
  static TLcfCBADataItem& Data(TLcfItemItem& item) { return *item.BattlerAnimations.GetOrCreate(1); }

  void StartBattle(std::initializer_list<int32_t> members = {1}) {
    Start();
    Join(members);
    troop->Setup(1);
    heroes->PrepareBattle();
    frame = 0;
  }
  TLcfgPlayerItem& Ann() { return HeroAt(0); }

  // The attack as the battle scene sets it up when the hero's turn comes.
  void BeginAttack(TLcfgPlayerItem& hero, int32_t movement, TPoint spot, uint8_t scope = tsOneEnemy,
                   int32_t target = 0) {
    hero.Action.Clear();
    hero.Action.Kind = akBasic;
    hero.Action.Basic = baAttack;
    hero.Action.Scope = scope;
    hero.Action.TargetIndex = target;
    hero.MotionState = hmStepForward;
    hero.MotionCounter = 0;
    hero.TargetX = spot.X;
    hero.TargetY = spot.Y;
    hero.AttackMovement = movement;
    hero.WaitingMark = 2;
  }
  // One battle frame: the party, then the troop.
  void RunFrame() {
    heroes->UpdateBattle();
    troop->UpdateBattle();
    ++frame;
  }
  // Frames until the hero is idle again; the scene's calls as "frame: call".
  std::vector<std::string> RunAction(TLcfgPlayerItem& hero, int32_t limit = 8000) {
    std::vector<std::string> calls;
    const int32_t start = frame;
    do {
      RunFrame();
      for (const std::string& call : battle.Take()) calls.push_back(std::to_string(frame) + ": " + call);
    } while (hero.MotionState != hmIdle && hero.MotionState != hmAfflicted && frame - start < limit);
    EXPECT_TRUE(hero.MotionState == hmIdle || hero.MotionState == hmAfflicted);
    EXPECT_EQ(hero.WaitingMark, 0);
    return calls;
  }

  // Pictures for every pose (the damaged one from row 1 of the strip picture), weapon strips 0-2 of
  // the set ("Blade", the bow's missile "Arrow", and "Spear" in row 1), and a board to draw on.
  void UsePictures() {
    Picture("BattleCharSet/Ann.png", 144, 96, StripIndex);
    Picture("BattleWeapon/Blade.png", 192, 64, [](int32_t, int32_t) { return uint8_t{kWeaponColor}; });
    Picture("BattleWeapon/Arrow.png", 192, 64, [](int32_t, int32_t) { return uint8_t{kArrowColor}; });
    Picture("BattleWeapon/Spear.png", 192, 128, [](int32_t, int32_t y) { return uint8_t(y < 64 ? 0 : kSpearColor); });
    for (int32_t i = 0; i < set->Poses.Count(); ++i) set->Poses.Items(i)->Graphic = "Ann";
    set->Poses.Items(poDamaged)->Index = 1;
    set->Weapons.Items(0)->Graphic = "Blade";
    set->Weapons.Items(1)->Graphic = "Arrow";
    set->Weapons.Items(2)->Graphic = "Spear";
    set->Weapons.Items(2)->Index = 1;
    Data(*bow).Field7 = 1;
    board.SetSize(320, 240);
  }
  void ClearBoard() { board.FillRect(Rect(0, 0, 320, 240), RGBColor(0, 0, 255)); }
  uint16_t Pixel(int32_t x, int32_t y) const { return board.GetScanLine(y)[x]; }
  uint16_t Background() const { return Pixel(0, 0); }
  // Ann at (x, y), idle, frame index 0, on a cleared board.
  TLcfgPlayerItem& Place(int32_t x, int32_t y) {
    TLcfgPlayerItem& ann = Ann();
    ann.X = x;
    ann.Y = y;
    ann.MotionState = hmIdle;
    ann.MotionCounter = 0;
    ann.FrameIndex = 0;
    ClearBoard();
    return ann;
  }
  uint16_t PoseColor(int32_t pose, uint8_t index) {
    return Ann().Sprites->Poses[static_cast<size_t>(pose)].Palette16[index];
  }

  TLumenBoard board;
  TLcfAnimation2Item* set = nullptr;
  TLcfAnimationItem* swing = nullptr;
  TLcfItemItem* sword = nullptr;
  TLcfItemItem* dagger = nullptr;
  TLcfItemItem* bow = nullptr;
  int32_t frame = 0;
};

}  // namespace kestrel::test

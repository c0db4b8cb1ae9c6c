// Heroes drawn in battle: pose strips plain and mirrored, the weapon behind or in front, afterimages,
// missiles, tints and the pictures that are missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/BattlerAnimationData.h"
#include "gamestate/BattlePoses.h"
#include "tests/gamestate/HeroMotionFixture.h"

namespace kestrel {
namespace {

using test::Blend;
using test::HeroMotion;
using test::kArrowColor;
using test::kSpearColor;
using test::kWeaponColor;
using test::StripIndex;

// Each 48-pixel frame is mirrored within its own cell, so the frame order along the strip stays
// the same and FrameIndex works for both strips.
TEST_F(HeroMotion, MirroredFramesMirrorThePlainOnes) {
  UsePictures();
  StartBattle();
  const THeroBattleSprites& sprites = *Ann().Sprites;
  for (int32_t pose = 0; pose < THeroBattleSprites::kPoseCount; ++pose) {
    SCOPED_TRACE(pose);
    const TLumenSheet& plain = sprites.Poses[static_cast<size_t>(pose)];
    const TLumenSheet& mirrored = sprites.MirroredPoses[static_cast<size_t>(pose)];
    // Width and height are packed into one number, so a single check covers both: 144 * 1000 + 48
    // for three frames of 48 by 48.
    ASSERT_EQ(plain.Width() * 1000 + plain.Height(), 144048);
    ASSERT_EQ(mirrored.Width() * 1000 + mirrored.Height(), 144048);
    // In the picture the damaged pose lies in the second row of strips, so its pixels start at y
    // 48.
    const int32_t row = pose == poDamaged ? 48 : 0;
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 144; ++x) {
        const int32_t frame = x / 48;
        ASSERT_EQ(plain.GetScanLine(y)[x], StripIndex(x, row + y)) << x << "," << y;
        // For x 50 the frame is 1 and the column within it 2, so the plain pixel is 48 + 47 - 2 =
        // 93.
        ASSERT_EQ(mirrored.GetScanLine(y)[x], plain.GetScanLine(y)[48 * frame + 47 - x % 48]) << x << "," << y;
      }
    }
    // Both strips need equal palettes, or the hero would change colour on turning round.
    EXPECT_EQ(mirrored.Palette16, plain.Palette16);
  }
}

// The frame is centred on the hero's place, then moved by the screen's shake and the hero's own.
// Here the left edge is 100 - 24 + 3 + 1 = 80 and the top 100 - 24 - 2 = 74.
TEST_F(HeroMotion, TheFrameOfTheFacingIsDrawnAroundTheSpot) {
  UsePictures();
  StartBattle();
  for (const int32_t facing : {0, 1}) {
    for (const int32_t frame : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "facing " << facing << " frame " << frame);
      TLcfgPlayerItem& ann = Place(100, 100);
      ann.Facing = facing;
      ann.FrameIndex = frame;
      // Heroes have no hit blink.
      ann.HitCount = 5 + frame;
      links.ShakeX = 3;
      links.ShakeY = -2;
      ann.ShakeOffset = 1;
      ann.DrawBattler(board);
      for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
          // The expected pixel is looked up in the plain strip for either facing: with facing 1
          // and frame 2, board column 0 shows strip column 96 + 47 = 143.
          const int32_t sx = 48 * frame + (facing == 1 ? 47 - x : x);
          const uint8_t index = StripIndex(sx, y);
          // Index 0 is transparent and leaves the background visible.
          ASSERT_EQ(Pixel(80 + x, 74 + y), index == 0 ? Background() : PoseColor(poIdle, index)) << x << "," << y;
        }
      }
      // Columns 79 and 128 border the 48 drawn ones, so a neighbouring frame leaking in would show
      // here.
      EXPECT_EQ(Pixel(79, 80), Background());
      EXPECT_EQ(Pixel(128, 80), Background());
    }
  }
  // Without any shake the frame starts at (76, 76) again, which makes (77, 77) its pixel (1, 1).
  links.ShakeX = links.ShakeY = 0;
  // The pose of the state, here the damaged one from row 1.
  TLcfgPlayerItem& ann = Place(100, 100);
  ann.ShakeOffset = 0;
  ann.Facing = 0;
  ann.MotionState = hmDamaged;
  ann.DrawBattler(board);
  EXPECT_EQ(Pixel(77, 77), PoseColor(poDamaged, 30));
}

TEST_F(HeroMotion, StripsTakeTheScreenToneAndTheHerosFlash) {
  UsePictures();
  StartBattle();
  TLcfgPlayerItem& ann = Place(100, 100);
  // Read before the first draw with tone and flash, because the palette behind PoseColor changes
  // with them.
  const uint16_t plain = PoseColor(poIdle, 4);
  links.Tone = {150, 100, 50, 80};
  ann.StartFlash(31, 0, 0, 10, 10);
  // The fractional strength reaches the colour control as the whole level 10.
  ann.FlashStrength = 10.5;
  ann.DrawBattler(board);
  const TLumenColorControl& control = ann.Sprites->Poses[poIdle].ColorControl1;
  EXPECT_EQ(std::vector<int32_t>({control.ToneRed, control.ToneGreen, control.ToneBlue, control.Saturation,
                                  control.FlashRed, control.FlashGreen, control.FlashBlue, control.FlashLevel}),
            (std::vector<int32_t>{150, 100, 50, 80, 31, 0, 0, 10}));
  EXPECT_NE(PoseColor(poIdle, 4), plain);
  EXPECT_EQ(Pixel(76 + 1, 76), PoseColor(poIdle, 4));

  // A pose played as an animation takes the flash as its tint.
  Picture("Battle/Spark.png", 480, 480, [](int32_t x, int32_t y) { return uint8_t(x == 48 && y == 48 ? 9 : 0); });
  TLcfAnimationItem& spark = Animation(1);
  spark.Graphic = "Spark";
  spark.Frames.Items(0)->Cells.AddNext();
  // These two fields switch the idle pose from a strip to the animation with the given ID.
  set->Poses.Items(poIdle)->Field4 = 1;
  set->Poses.Items(poIdle)->Field5 = spark.ID;
  links.Tone = {};
  // Resetting the last state makes the current one count as new, so that the next frame picks up
  // the changed pose; the assertion below guards this.
  ann.LastState = hmNone;
  RunFrame();
  ASSERT_EQ(ann.PoseAnimationId, spark.ID);
  Place(100, 100).DrawBattler(board);
  const TLumenSheet& sheet = ann.Sprites->PoseAnimation.Sheet;
  EXPECT_EQ(sheet.ColorControl2.FlashRed, 31);
  EXPECT_GT(sheet.ColorControl2.FlashLevel, 0);
  // The picture's single opaque pixel, at (48, 48), lands on the hero's place. The background at
  // (77, 76), where the strip had a pixel above, shows that the animation replaces the strip.
  EXPECT_EQ(Pixel(100, 100), sheet.Palette16[9]);
  EXPECT_EQ(Pixel(77, 76), Background());
}

// Hand and facing decide the order together: the first hand is behind with facing 0, the second
// with facing 1. Where body and weapon overlap, the colour tells which was drawn last.
TEST_F(HeroMotion, TheWeaponIsBehindInTheLeadingHandAndInFrontOtherwise) {
  UsePictures();
  Start();
  Join({1});
  Ann().TwoWeapons = 1;
  Ann().SetEquipmentSlot(0, sword->ID);
  Ann().SetEquipmentSlot(1, dagger->ID);
  troop->Setup(1);
  heroes->PrepareBattle();
  struct Case {
    uint8_t state;
    int32_t facing;
    bool behind;
  };
  for (const Case& c : std::vector<Case>{{hmFirstHand, 0, true}, {hmFirstHand, 1, false}, {hmSecondHand, 0, false},
                                         {hmSecondHand, 1, true}}) {
    SCOPED_TRACE(testing::Message() << int(c.state) << " facing " << c.facing);
    TLcfgPlayerItem& ann = Place(100, 100);
    ann.MotionState = c.state;
    ann.Facing = c.facing;
    ann.DrawBattler(board);
    const uint16_t weapon = ann.Sprites->Weapons[0].Palette16[kWeaponColor];
    // A point the body covers, for either facing.
    const int32_t bodyX = c.facing == 0 ? 77 : 122;
    const uint8_t body = StripIndex(1, 1);
    EXPECT_EQ(Pixel(bodyX, 77), c.behind ? PoseColor(FixedPoseOfState(c.state, c.facing), body) : weapon);
    // Where only the weapon is.
    EXPECT_EQ(Pixel(70, 70), weapon);
    // The weapon reaches beyond the body, which covers 76 to 123: it spans 68 to 131, so 67 is
    // already background.
    EXPECT_EQ(Pixel(131, 131), weapon);
    EXPECT_EQ(Pixel(67, 100), Background());
  }
  // No weapon outside the attack states.
  TLcfgPlayerItem& ann = Place(100, 100);
  // Place alone has taken the hero out of the attack state that the loop set.
  ann.DrawBattler(board);
  EXPECT_EQ(Pixel(70, 70), Background());
}

// The past positions are drawn with opacity 192, 128 and 64, by their index. One equal to the
// position before it, or to the current place, is skipped, and the others keep their own opacity:
// in the second case the last image still has 64.
TEST_F(HeroMotion, AfterimagesFadeWhereThePlaceChanged) {
  UsePictures();
  StartBattle();
  struct Case {
    std::array<TPoint, 3> past;
    std::vector<std::pair<int32_t, int32_t>> drawn;  // (x, opacity) of the images
  };
  const std::vector<Case> cases = {
      {{TPoint{150, 100}, {100, 100}, {50, 100}}, {{150, 192}, {100, 128}, {50, 64}}},
      {{TPoint{150, 100}, {150, 100}, {50, 100}}, {{150, 192}, {50, 64}}},
      {{TPoint{200, 100}, {200, 100}, {200, 100}}, {}},
  };
  for (const Case& c : cases) {
    TLcfgPlayerItem& ann = Place(200, 100);
    ann.AttackMovement = 1;
    ann.AttackAfterimages = 1;
    ann.PastPositions = c.past;
    ann.DrawBattler(board);
    const uint16_t color = PoseColor(poIdle, StripIndex(0, 0));
    // The top-left pixel of each image.
    std::vector<std::pair<int32_t, int32_t>> drawn;
    // The places are 50 apart and the frames 48 wide, so no image covers another's corner. The
    // order of the loop matches the order in the expected lists.
    for (const int32_t x : {150, 100, 50}) {
      const uint16_t at = Pixel(x - 24, 76);
      for (const int32_t opacity : {64, 128, 192}) {
        if (at == Blend(color, Background(), opacity)) drawn.emplace_back(x, opacity);
      }
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(Pixel(176, 76), color);
    // The images use the same strip as the hero, so its opacity must be back at 255 after drawing.
    EXPECT_EQ(ann.Sprites->Poses[poIdle].Opacity, 255);
  }
  // Not without the action's wish, nor without movement.
  for (const auto& [movement, wish] : std::vector<std::pair<int32_t, uint8_t>>{{1, 0}, {0, 1}}) {
    TLcfgPlayerItem& ann = Place(200, 100);
    ann.AttackMovement = movement;
    ann.AttackAfterimages = wish;
    ann.PastPositions = {TPoint{150, 100}, {100, 100}, {50, 100}};
    ann.DrawBattler(board);
    EXPECT_EQ(Pixel(126, 76), Background());
  }
}

// The missile is visible at counts 2 to 39, but not at 1 or 40, and not at all for a confused
// hero.
TEST_F(HeroMotion, MissilesShowWhileTheyFly) {
  UsePictures();
  Start();
  Join({1});
  Ann().SetEquipmentSlot(0, bow->ID);
  troop->Setup(1);
  heroes->PrepareBattle();
  TLcfgPlayerItem& ann = Ann();
  ann.X = ann.HomeX = 250;
  BeginAttack(ann, 0, {250, 100});
  // Thirteen frames bring the attack to the first hand's state, which the assertion confirms
  // before the cases set the counter directly.
  for (int32_t f = 0; f < 13; ++f) RunFrame();
  ASSERT_EQ(ann.MotionState, hmFirstHand);
  struct Case {
    int32_t count;
    bool confused;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{{1, false, false}, {2, false, true}, {20, false, true}, {39, false, true},
                                         {40, false, false}, {20, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.count << (c.confused ? " confused" : ""));
    // Set in both directions each time, so that no case inherits the confusion of another.
    ann.SetCondition(kConfusion, c.confused ? 1 : 0);
    TLcfgPlayerItem& hero = Place(250, 100);
    hero.MotionState = hmFirstHand;
    hero.MotionCounter = c.count;
    const std::vector<TPoint> at = hero.MissilePositions();
    // A position is reported even in the cases where nothing is drawn, so the list alone does not
    // say whether the missile shows.
    ASSERT_EQ(at.size(), 1u);
    hero.DrawBattler(board);
    const uint16_t arrow = hero.Sprites->Weapons[THeroBattleSprites::wsFirstMissile].Palette16[kArrowColor];
    EXPECT_EQ(Pixel(at[0].X, at[0].Y) == arrow, c.shown);
  }
}

// After a change of equipment, LoadWeaponStrips must replace the old strips and also empty those
// the new weapon does not fill. A width of 0 marks an empty strip.
TEST_F(HeroMotion, WeaponStripsLoadAgainAfterTheEquipmentChanged) {
  UsePictures();
  Start();
  Join({1});
  Ann().SetEquipmentSlot(0, sword->ID);
  troop->Setup(1);
  heroes->PrepareBattle();
  TLcfgPlayerItem& ann = Ann();
  EXPECT_EQ(ann.Sprites->Weapons[0].GetScanLine(10)[10], kWeaponColor);
  EXPECT_EQ(ann.Sprites->Weapons[1].GetScanLine(10)[10], kWeaponColor);
  // The spear: strip 2 of the set, row 1 of its picture; a weapon that is not ranged has no missile.
  Data(*dagger).Field3 = 2;
  Data(*dagger).Field7 = 1;
  ann.SetEquipmentSlot(0, dagger->ID);
  ann.LoadWeaponStrips();
  EXPECT_EQ(ann.Sprites->Weapons[0].GetScanLine(10)[10], kSpearColor);
  EXPECT_EQ(ann.Sprites->Weapons[THeroBattleSprites::wsFirstMissile].Width(), 0);
  // A strip the set's list lacks loads nothing.
  Data(*dagger).Field3 = 40;
  // The equipped weapon is the same and only its strip number changed; the spear loaded before
  // must not remain.
  ann.LoadWeaponStrips();
  EXPECT_EQ(ann.Sprites->Weapons[0].Width(), 0);
  ann.SetEquipmentSlot(0, 0);
  ann.LoadWeaponStrips();
  EXPECT_EQ(ann.Sprites->Weapons[0].Width(), 0);
}

TEST_F(HeroMotion, MissingPicturesAndSets) {
  UsePictures();
  // Empty names load nothing and draw nothing.
  for (int32_t i = 0; i < set->Poses.Count(); ++i) set->Poses.Items(i)->Graphic.clear();
  StartBattle();
  Place(100, 100).DrawBattler(board);
  EXPECT_EQ(Pixel(77, 77), Background());
  // A condition's pose beyond the 32 strips of a longer pose list.
  for (int32_t i = 0; i < 3; ++i) set->Poses.AddNext()->Graphic = "Ann";
  db.LcfStatus.Find(kPoison)->BattlerPose = 33;
  Ann().SetCondition(kPoison, 1);
  Place(100, 100).MotionState = hmAfflicted;
  Ann().DrawBattler(board);
  EXPECT_EQ(Pixel(77, 77), Background());
  // A set the database lacks: nothing drawn, nothing raised.
  db.LcfPlayer.Find(2)->Field62 = 9;
  party->AddMember(2);
  heroes->ReplaceBattlers();
  TLcfgPlayerItem& bob = HeroAt(1);
  // The hero counts as prepared even without a set.
  EXPECT_TRUE(bob.Prepared);
  bob.X = bob.Y = 100;
  ClearBoard();
  bob.DrawBattler(board);
  EXPECT_EQ(Pixel(100, 100), Background());
  // A named picture that is missing raises, as everywhere.
  set->Poses.Items(3)->Graphic = "Nowhere";
  party->AddMember(3);
  // The error comes while the battlers are being replaced, when pictures load, and not later
  // during drawing.
  EXPECT_THROW(heroes->ReplaceBattlers(), std::exception);
}

// Position 0 puts the animation at the top edge of the 48-pixel body, 1 at its centre and 2 at its
// bottom edge: 100 - 24 = 76, 100 and 100 + 24 = 124.
TEST_F(HeroMotion, BattleAnimationsStandAboveOnOrBelowTheHero) {
  UsePictures();
  Picture("Battle/Spark.png", 480, 480, [](int32_t x, int32_t y) { return uint8_t(x == 48 && y == 48 ? 9 : 0); });
  TLcfAnimationItem& spark = Animation(1);
  spark.Graphic = "Spark";
  spark.Frames.Items(0)->Cells.AddNext();
  TLcfAnimationGraphic graphic;
  graphic.SetAnimation(&spark, false, false);
  StartBattle();
  EXPECT_EQ(Ann().GetBattleBottomY(), Ann().Y + 24);
  for (const auto& [position, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 76}, {1, 100}, {2, 124}}) {
    SCOPED_TRACE(position);
    spark.Field10 = static_cast<uint8_t>(position);
    TLcfgPlayerItem& ann = Place(100, 100);
    ann.DrawBattleAnimation(board, graphic, spark.ID, 0);
    EXPECT_EQ(Pixel(100, y), graphic.Sheet.Palette16[9]);
    // Looks at one of the other heights, so an animation drawn at two places would fail.
    EXPECT_EQ(Pixel(100, y == 100 ? 76 : 100), Background());
  }
}

}  // namespace
}  // namespace kestrel

/*
 * Checks battle animations and battler animation sets: initial values, the exact bytes they save
 * to, what loading gives back and the errors of failed lookups. Records are filled in memory,
 * saved and compared with golden hex, then loaded into a fresh record; the full animation is also
 * saved again, so reader and writer must agree on the same bytes. In that hex a chunk is an id, a
 * length and a body, and an id of 00 ends a record. A catalog starts with its item count and puts
 * an ID before each item's chunks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/LD_Animation.h"
#include "database/LD_BattleMyCharacter.h"
#include "platform/Exception.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;

TEST(BattleAnimation, DefaultsAndGoldenBytes) {
  TLcfAnimationItem animation(1);
  EXPECT_EQ(animation.Field10, 2);
  EXPECT_EQ(animation.FrameCount(), 0);
  EXPECT_EQ(SavedHex(animation), Hex("06 01 00 09 01 00 0A 01 02 0C 01 00 00"));

  TLcfAnimationTimingItem timing(1);
  EXPECT_EQ(timing.FlashRed, 31);
  EXPECT_EQ(timing.FlashStrength, 31);
  // Chunk 2 is the nested sound, 8 bytes long: its name \"(OFF)\" in chunk 1, then its own 00. The
  // flash values of 31 equal their defaults and are left out.
  EXPECT_EQ(SavedHex(timing), Hex("02 08 01 05 28 4F 46 46 29 00 03 01 00 00"));
  TLcfAnimationCellItem cell(1);
  EXPECT_EQ(cell.Visible, 1);
  EXPECT_EQ(cell.Zoom, 100);
  EXPECT_EQ(cell.Field9, 100);
  EXPECT_EQ(SavedHex(cell), Hex("00"));

  animation.Name = "Hit";
  TLcfAnimationTimingItem* flash = animation.Timings.AddNext();
  flash->Frame = 2;
  flash->Sound.Name = "S";
  flash->FlashScope = 1;
  flash->FlashRed = 0;
  TLcfAnimationPatternItem* frame = animation.Frames.AddNext();
  TLcfAnimationCellItem* drawn = frame->Cells.AddNext();
  drawn->Pattern = 3;
  drawn->X = -8;
  drawn->Zoom = 150;
  animation.Frames.AddNext()->Cells.AddNext()->Visible = 0;
  // Lengths count the whole nested body, so a change inside a cell also changes the lengths around
  // it. Integers are stored in 7-bit groups, highest first, with the top bit set on all but the
  // last byte: 81 16 is 1 * 128 + 22 = 150, and -8 takes five bytes.
  const std::string golden =
      "01 03 48 69 74 "
      "06 12 01 01 01 01 02 02 04 01 01 53 00 03 01 01 04 01 00 00 "  // one timing
      "09 01 00 0A 01 02 "
      "0C 20 02 "                                                        // two frames:
      "01 01 11 01 01 02 01 03 03 05 8F FF FF FF 78 05 02 81 16 00 00 "  // a cell at -8
      "02 01 06 01 01 01 01 00 00 00 "                                   // a hidden cell
      "00";
  EXPECT_EQ(SavedHex(animation), Hex(golden));
  TLcfAnimationItem loaded(1);
  LoadHex(loaded, golden);
  ASSERT_EQ(loaded.FrameCount(), 2);
  EXPECT_EQ(loaded.Frames.Items(0)->Cells.Items(0)->X, -8);
  EXPECT_EQ(loaded.Frames.Items(1)->Cells.Items(0)->Visible, 0);
  EXPECT_EQ(loaded.Timings.Items(0)->Sound.Name, "S");
  // Green is absent from the bytes, so it must come from the record's initial value.
  EXPECT_EQ(loaded.Timings.Items(0)->FlashGreen, 31);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(BattlerAnimationSet, NewSetHas32PosesAnd32WeaponAnimations) {
  TLcfAnimation2Item set(1);
  EXPECT_EQ(set.Field2, 20);
  ASSERT_EQ(set.Poses.Count(), 32);
  ASSERT_EQ(set.Weapons.Count(), 32);
  const char* names[] = {"idle",          "right hand", "left hand", "skill use",  "dead",    "damaged",
                         "bad condition", "defending",  "walk left", "walk right", "victory", "item use"};
  for (int32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(set.Poses.Items(i)->ID, i + 1);
    EXPECT_EQ(set.Weapons.Items(i)->ID, i + 1);
    EXPECT_EQ(set.Poses.Items(i)->Name, i < 12 ? names[i] : "") << i;
    EXPECT_EQ(set.Poses.Items(i)->Field5, 1);
    EXPECT_EQ(set.Weapons.Items(i)->Name, "");
  }
  // Stored poses replace the initial ones; a set stored without them keeps the 32.
  LoadHex(set, "0A 06 01 05 02 01 78 00 00");
  // Chunk 10 holds 6 bytes: one item, ID 5, whose chunk 2 is \"x\". The pose keeps ID 5 although
  // it sits at index 0.
  ASSERT_EQ(set.Poses.Count(), 1);
  EXPECT_EQ(set.Poses.GetByIndex(0)->ID, 5);
  EXPECT_EQ(set.Poses.GetByIndex(0)->Graphic, "x");
  EXPECT_EQ(set.Weapons.Count(), 32);
  // The set held one pose just before, so 32 here shows that a load starts from the initial
  // values, not from the current ones.
  LoadHex(set, "00");
  EXPECT_EQ(set.Poses.Count(), 32);
  EXPECT_EQ(set.Poses.Items(11)->Name, "item use");
}

TEST(BattlerAnimationSet, WeaponAnimationsAndGoldenBytes) {
  TLcfCBAWeaponItem weapon(1);
  weapon.Name = "Axe";
  weapon.Graphic = "w";
  weapon.Index = 2;
  const std::string golden = "01 03 41 78 65 02 01 77 03 01 02 00";
  EXPECT_EQ(SavedHex(weapon), Hex(golden));
  TLcfCBAWeaponItem loaded(1);
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.Index, 2);

  TLcfBattleMyCharacterItem pose(1);
  pose.Field5 = 0;
  pose.Index = 3;
  // Field5 starts at 1, so the 0 has to be written or a load would bring back the 1.
  EXPECT_EQ(SavedHex(pose), Hex("03 01 03 05 01 00 00"));
}

TEST(BattleAnimations, LookupsRaise) {
  TLcfAnimation animations;
  TLcfAnimation2 sets;
  animations.Reset(1);
  sets.Reset(1);
  const TLcfAnimation2Item* set = sets.GetByID(1);
  EXPECT_EQ(animations.GetByIndex(0)->ID, 1);
  EXPECT_EQ(sets.GetByIndex(0), set);
  EXPECT_EQ(set->Poses.GetByIndex(31)->ID, 32);
  EXPECT_EQ(set->Weapons.GetByIndex(31)->ID, 32);
  const char* animation = "Event script referenced a battle animation that does not exist.";
  // The cases sit just outside the valid range: indexes run from 0 and IDs from 1, so with one
  // animation index 1 and ID 0 both fail, as does index 32 of 32 poses.
  const struct {
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {[&] { animations.GetByIndex(1); }, animation},
      {[&] { animations.GetByID(0); }, animation},
      {[&] { sets.GetByIndex(-1); }, animation},
      {[&] { sets.GetByID(2); }, animation},
      {[&] { set->Poses.GetByIndex(32); }, "Event script referenced a battle pose that does not exist."},
      {[&] { set->Weapons.GetByIndex(32); }, "Event script referenced a weapon animation that does not exist."},
  };
  for (const auto& c : cases) {
    test::ExpectMessage(c.lookup, c.message);
  }
}

}  // namespace
}  // namespace kestrel

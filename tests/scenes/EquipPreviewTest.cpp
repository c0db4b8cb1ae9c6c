/*
 * Tests a preview that puts an item on a hero for a while and takes it off again. Each test notes
 * what the hero wears, opens a TEquipPreview in an inner scope, calls Show, and compares once the
 * scope has ended, since leaving it must write the worn ids back. The fixture supplies the save,
 * the heroes and the party. The last test reaches the same code through PreviewStats, which
 * returns the stats and leaves the hero as before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scenes/EquipPreview.h"
#include "tests/scenes/HeroFixture.h"
#include "tests/support/ChunkBytes.h"

namespace kestrel {
namespace {

class EquipPreviewTest : public test::HeroFixture {
protected:
  EquipPreviewTest() { Start(); }

  std::vector<uint8_t> HeroBytes() { return test::Saved(*save->LcfgPlayer); }
  std::vector<uint8_t> PartyBytes() { return test::Saved(Party()); }
};

struct Exit {
  const char *name;
  std::function<void(TEquipPreview &)> leave; // runs inside the preview's scope
};

struct Tried {
  int32_t slot;
  int32_t itemId;
};

// Heroes and party are compared as saved bytes, so a change in any saved field shows, the party's
// item counts among them. The preview lives inside the try block: its destructor has run before
// the comparison, also when the lambda throws. The "restore" way is followed by the scope end, so
// the ids must survive both.
TEST_F(EquipPreviewTest, EveryWayOutWritesBackTheWornIds) {
  Party().AddItem(kAxe, 1);
  Party().AddItem(kCap, 2);
  const std::vector<Exit> exits = {
      {"restore", [](TEquipPreview &p) { p.Restore(); }},
      {"scope end", [](TEquipPreview &) {}},
      {"exception",
       [](TEquipPreview &) { throw std::runtime_error("lookup"); }},
      {"shown again", [](TEquipPreview &p) { p.Show(3, kCap); }},
  };
  const std::vector<Tried> tried = {
      {0, kAxe}, {1, 0}, {3, kCap}, {4, 0}, {0, 999}, {2, kMail},
  };
  for (int32_t heroId : {1, 2}) {
    for (const Exit &exit : exits) {
      for (const Tried &t : tried) {
        const std::vector<uint8_t> heroes = HeroBytes();
        const std::vector<uint8_t> party = PartyBytes();
        try {
          TEquipPreview preview(HeroOf(heroId));
          preview.Show(t.slot, t.itemId);
          exit.leave(preview);
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(HeroBytes(), heroes)
            << "hero " << heroId << ", " << exit.name << ", slot " << t.slot;
        EXPECT_EQ(PartyBytes(), party)
            << "hero " << heroId << ", " << exit.name << ", slot " << t.slot;
      }
    }
  }
}

TEST_F(EquipPreviewTest, TwoHandedWeaponEmptiesTheOtherHandOnlyWhileShown) {
  TLcfgPlayerItem &wren = HeroOf(1);
  {
    TEquipPreview preview(wren);
    preview.Show(0, kAxe);
    EXPECT_EQ(wren.GetEquipment(0), kAxe);
    EXPECT_EQ(wren.GetEquipment(1), 0);
    // The shield's 5 is lost with it, leaving the mail's 7 of the 12 worn before.
    EXPECT_EQ(wren.GetDefense(), kDefense + 7);
    preview.Show(3, kCap); // the axe is taken off again first
    EXPECT_EQ(wren.GetEquipment(0), kSword);
    EXPECT_EQ(wren.GetEquipment(1), kShield);
    EXPECT_EQ(wren.GetEquipment(3), kCap);
  }
  EXPECT_EQ(wren.GetEquipment(1), kShield);
  EXPECT_EQ(wren.GetEquipment(3), 0);
}

TEST_F(EquipPreviewTest, WritesBackExactlyEvenWhatTheTwoHandedRuleWouldUndo) {
  // Worn raw: an axe beside a shield. Putting the ids back slot by slot through
  // the two-handed rule would empty one hand.
  TLcfgPlayerItem &wren = HeroOf(1);
  wren.Equipment = {kAxe, kShield, kMail, 0, kRing};
  const TEquipmentIds worn = wren.Equipment;
  {
    TEquipPreview preview(wren);
    preview.Show(1, 0);
    preview.Show(4, 0);
  }
  EXPECT_EQ(wren.Equipment, worn);
}

TEST_F(EquipPreviewTest, StatsWithTheItemTried) {
  struct Row {
    int32_t heroId, slot, itemId;
    TEquipStats expected;
  };
  // Wren wears sword, shield, mail, ring; Tam two swords and a cap.
  const std::vector<Row> rows = {
      {1, 0, kAxe, {kAttack + 25, kDefense + 7, kSpirit + 4, kAgility - 3}},
      {1, 1, 0, {kAttack + 10, kDefense + 7, kSpirit + 4, kAgility}},
      {1, 4, 0, {kAttack + 10, kDefense + 12, kSpirit, kAgility}},
      {1, 3, kCap, {kAttack + 10, kDefense + 12, kSpirit + 6, kAgility}},
      {2, 1, kAxe, {kAttack + 25, kDefense, kSpirit + 2, kAgility - 3}},
      {2, 1, 0, {kAttack + 10, kDefense, kSpirit + 2, kAgility}},
      {2, 3, 0, {kAttack + 20, kDefense, kSpirit, kAgility}},
  };
  for (const Row &row : rows) {
    TLcfgPlayerItem &hero = HeroOf(row.heroId);
    const TEquipmentIds worn = hero.Equipment;
    const TEquipStats before = CurrentStats(hero);
    EXPECT_EQ(PreviewStats(hero, row.slot, row.itemId), row.expected)
        << "hero " << row.heroId << " slot " << row.slot;
    EXPECT_EQ(hero.Equipment, worn);
    EXPECT_EQ(CurrentStats(hero), before);
  }
}

} // namespace
} // namespace kestrel

/*
 * Checks the battle layout record and the screen positions it computes for heroes and monsters.
 * The first tests cover its bytes, the field shared by two chunks and the command lookups. The
 * position tests then call GetHeroX, GetHeroY, GetMonsterX and GetMonsterY with a condition, a
 * formation, an index, a count and a terrain ID, and compare the results with worked formulas or
 * literal tables. Terrain values come from a TLcfGround catalog given to the battle's constructor;
 * terrain 0, an ID without a record or a battle without a catalog falls back to built-in values.
 * The last test feeds out-of-table indexes and extreme numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/LD_Battle.h"
#include "database/LD_Ground.h"
#include "platform/Exception.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::LoadHex;
using test::SavedHex;

TEST(BattleLayout, DefaultsAndGoldenBytes) {
  TLcfBattle battle;
  EXPECT_EQ(battle.Field9, 1);
  EXPECT_EQ(battle.Field16, 1);
  EXPECT_EQ(battle.Field26, 1);
  ASSERT_EQ(battle.Commands.Count(), 1);
  EXPECT_EQ(battle.Commands.Items(0)->ID, 1);
  // Only the command list; the command's name is written even when empty.
  EXPECT_EQ(SavedHex(battle), Hex("0A 05 01 01 01 00 00 00"));

  battle.AutoPlacement = 1;
  battle.Commands.Items(0)->Name = "Fight";
  battle.Commands.AddNext()->Type = 3;
  battle.Field9 = 0;
  // Chunk 10 is 0x11 = 17 bytes: the count 2, then command 1 with the name \"Fight\" (9 bytes with
  // its ID and end), then command 2 with an empty name and type 3 (7 bytes). Field9 starts at 1,
  // so its 0 is written as chunk 9.
  const std::string golden =
      "02 01 01 09 01 00 "
      "0A 11 02 01 01 05 46 69 67 68 74 00 02 01 00 02 01 03 00 "
      "00";
  EXPECT_EQ(SavedHex(battle), Hex(golden));
  TLcfBattle loaded;
  LoadHex(loaded, golden);
  EXPECT_EQ(loaded.Commands.Count(), 2);
  EXPECT_EQ(loaded.Commands.GetByIndex(0)->Name, "Fight");
  EXPECT_EQ(loaded.Commands.GetByID(2)->Type, 3);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
}

TEST(BattleLayout, ChunksFourAndFifteenHoldOneField) {
  TLcfBattle battle;
  LoadHex(battle, "04 01 05 0F 01 07 00");
  EXPECT_EQ(battle.Field15, 7);
  LoadHex(battle, "0F 01 07 04 01 05 00");  // the later chunk read wins, whatever its id
  EXPECT_EQ(battle.Field15, 5);
  // Chunk 4 alone is enough to set the field; chunk 15 need not be present.
  LoadHex(battle, "04 01 09 00");
  EXPECT_EQ(battle.Field15, 9);
  // Written under both ids when not 0.
  EXPECT_EQ(test::WrittenChunkIds(battle), (std::vector<int32_t>{4, 10, 15}));
  // Chunk 10 is the command list, so clearing Field15 removes both of its chunks and leaves that
  // list alone in the record.
  battle.Field15 = 0;
  EXPECT_EQ(test::WrittenChunkIds(battle), (std::vector<int32_t>{10}));
}

TEST(BattleLayout, CommandLookupsRaise) {
  TLcfBattle battle;
  // The unary plus turns each lambda into a plain function pointer. Without it the three closures
  // have different types and the braced list cannot be deduced. A new battle has one command with
  // ID 1, so index 1 and ID 2 are the first values past the end.
  for (auto lookup : {+[](const TLcfBattleCMD& c) { c.GetByIndex(1); }, +[](const TLcfBattleCMD& c) { c.GetByID(2); },
                      +[](const TLcfBattleCMD& c) { c.GetByIndex(-1); }}) {
    try {
      lookup(battle.Commands);
      // Reached when the lookup returns instead of throwing; without it a missing exception would
      // pass unnoticed.
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Event script referenced a battle command that does not exist.");
    }
  }
}

TEST(BattlePositions, NoTerrainFirstFormation) {
  TLcfBattle battle;
  const int32_t offset = 9;
  // Hero 0 of two: 320 - (16 + 24 + offset), y 112; hero 1: 320 - (0 + 24 + offset), y 112 + 45.
  EXPECT_EQ(battle.GetHeroX(0, 1, offset, 0, 2, 0), 320 - (16 + 24 + offset));
  EXPECT_EQ(battle.GetHeroY(0, 1, 0, 2, 0), 112);
  EXPECT_EQ(battle.GetHeroX(0, 1, offset, 1, 2, 0), 320 - (0 + 24 + offset));
  // sin(0.392) * 120 is about 45.8 and is cut to 45, not rounded to 46. The literal 157 on the
  // next line pins the result apart from the formula.
  EXPECT_EQ(battle.GetHeroY(0, 1, 1, 2, 0), 112 + static_cast<int>(std::trunc(std::sin(0.392) * 120)));
  EXPECT_EQ(battle.GetHeroY(0, 1, 1, 2, 0), 157);
}

// Expected positions for every count 1-8, worked out apart from the code.
struct TPositions {
  std::vector<int32_t> heroX, heroY, monsterX, monsterY;
};
// One set of arguments with its expected positions. The offset goes to the X methods alone, since
// the Y methods take none.
struct TScenario {
  const char* name;
  int32_t condition, formation, offset;
  // False passes terrain 0; true passes terrain 4, whose record the test fills in.
  bool terrain;
  // Entry count - 1 belongs to a party of count, and its four vectors hold count values in index
  // order.
  TPositions byCount[8];
};

// Condition 0 with two heroes and offset 5 gives X 320 - (16 + 24 + 5) = 275 and 320 - (0 + 24 +
// 5) = 291, with Y 112 and 157. Condition 2 puts the heroes at the left and the monsters at the
// right. In condition 3 the heroes alternate between right and left by index (273, 27) around the
// monsters; in condition 4 the monsters do so (284, 16) around the heroes.
const TScenario kScenarios[] = {
    {"condition 0, formation 1, no terrain, offset 5",
     0,
     1,
     5,
     false,
     {
         {{283}, {134}, {13}, {134}},
         {{275, 291}, {112, 157}, {45, 5}, {112, 157}},
         {{275, 283, 291}, {112, 134, 157}, {69, 61, 5}, {112, 157, 134}},
         {{275, 281, 286, 291}, {112, 127, 142, 157}, {69, 63, 10, 5}, {112, 146, 123, 157}},
         {{275, 279, 283, 287, 291}, {112, 123, 134, 146, 157}, {77, 73, 69, 17, 13}, {112, 134, 157, 123, 146}},
         {{275, 275, 283, 283, 291, 291},
          {112, 112, 134, 134, 157, 157},
          {77, 77, 69, 21, 13, 5},
          {112, 130, 148, 121, 139, 157}},
         {{275, 279, 281, 283, 286, 287, 291},
          {112, 123, 127, 134, 142, 146, 157},
          {85, 81, 79, 77, 26, 25, 21},
          {112, 127, 142, 157, 123, 134, 157}},
         {{275, 275, 281, 281, 286, 286, 291, 291},
          {112, 112, 127, 127, 142, 142, 157, 157},
          {85, 85, 79, 79, 26, 26, 21, 21},
          {112, 124, 137, 150, 118, 131, 144, 156}},
     }},
    {"condition 2, formation 2, no terrain",
     2,
     2,
     0,
     false,
     {
         {{60}, {143}, {308}, {143}},
         {{72, 48}, {132, 155}, {272, 320}, {132, 155}},
         {{72, 60, 48}, {132, 143, 155}, {248, 260, 320}, {132, 155, 143}},
         {{72, 64, 56, 48}, {132, 139, 147, 155}, {248, 256, 312, 320}, {132, 149, 137, 155}},
         {{72, 66, 60, 54, 48}, {132, 137, 143, 149, 155}, {240, 246, 252, 306, 312}, {132, 143, 155, 137, 149}},
         {{72, 72, 60, 60, 48, 48},
          {132, 132, 143, 143, 155, 155},
          {240, 240, 252, 300, 312, 320},
          {132, 141, 150, 136, 146, 155}},
         {{72, 66, 64, 60, 56, 54, 48},
          {132, 137, 139, 143, 147, 149, 155},
          {232, 238, 240, 244, 296, 298, 304},
          {132, 139, 147, 155, 137, 143, 155}},
         {{72, 72, 64, 64, 56, 56, 48, 48},
          {132, 132, 139, 139, 147, 147, 155, 155},
          {232, 232, 240, 240, 296, 296, 304, 304},
          {132, 138, 145, 151, 135, 141, 148, 154}},
     }},
    {"condition 3, formation 1, terrain 100/500/20000, offset 3",
     3,
     1,
     3,
     true,
     {
         {{283}, {128}, {144}, {128}},
         {{273, 27}, {128, 128}, {144, 176}, {100, 157}},
         {{273, 37, 293}, {100, 128, 157}, {144, 176, 144}, {100, 157, 128}},
         {{273, 40, 287, 27}, {100, 100, 157, 157}, {144, 176, 144, 176}, {100, 143, 114, 157}},
         {{273, 42, 283, 32, 293}, {100, 118, 128, 137, 157}, {144, 176, 144, 176, 144}, {100, 128, 157, 114, 143}},
         {{273, 47, 283, 37, 293, 27},
          {100, 100, 128, 128, 157, 157},
          {144, 176, 144, 176, 144, 176},
          {100, 123, 146, 111, 134, 157}},
         {{273, 42, 280, 37, 287, 32, 293},
          {100, 114, 118, 128, 137, 143, 157},
          {144, 176, 144, 176, 144, 176, 144},
          {100, 118, 137, 157, 114, 128, 157}},
         {{273, 47, 280, 40, 287, 33, 293, 27},
          {100, 100, 118, 118, 137, 137, 157, 157},
          {144, 176, 144, 176, 144, 176, 144, 176},
          {100, 116, 132, 148, 108, 124, 140, 156}},
     }},
    {"condition 4, formation 2, terrain 100/500/20000",
     4,
     2,
     0,
     true,
     {
         {{172}, {128}, {294}, {128}},
         {{172, 172}, {100, 157}, {284, 16}, {128, 128}},
         {{172, 172, 172}, {100, 128, 157}, {284, 26, 304}, {100, 128, 157}},
         {{172, 172, 172, 172}, {100, 118, 137, 157}, {284, 29, 298, 16}, {100, 100, 157, 157}},
         {{172, 172, 172, 172, 172}, {100, 114, 128, 143, 157}, {284, 31, 294, 21, 304}, {100, 118, 128, 137, 157}},
         {{172, 172, 172, 172, 172, 172},
          {100, 100, 128, 128, 157, 157},
          {284, 36, 294, 26, 304, 16},
          {100, 100, 128, 128, 157, 157}},
         {{172, 172, 172, 172, 172, 172, 172},
          {100, 114, 118, 128, 137, 143, 157},
          {284, 31, 291, 26, 298, 21, 304},
          {100, 114, 118, 128, 137, 143, 157}},
         {{172, 172, 172, 172, 172, 172, 172, 172},
          {100, 100, 118, 118, 137, 137, 157, 157},
          {284, 36, 291, 29, 298, 22, 304, 16},
          {100, 100, 118, 118, 137, 137, 157, 157}},
     }},
};

TEST(BattlePositions, EveryCountOfEveryScenario) {
  TLcfGround terrains;
  TLcfGroundItem* ground = terrains.GetOrCreate(4);
  // These values yield the terrain tables: base Y 100, depth sin(500 / 1000) * 120 cut to 57, and
  // an X spread of 20000 / 1000 = 20 in place of 16. Three heroes in condition 3 thus stand at Y
  // 100, 128 and 157, the first at X 320 - (20 + 24 + 3) = 273. Changing a number here means
  // working out both terrain scenarios again.
  ground->Field46 = 100;
  ground->Field47 = 500;
  ground->Field48 = 20000;
  // The battle reads terrain records through this pointer during the position calls, so the
  // catalog is declared first and outlives it.
  TLcfBattle battle(&terrains);
  for (const TScenario& s : kScenarios) {
    const int32_t terrain = s.terrain ? 4 : 0;
    for (int32_t count = 1; count <= 8; ++count) {
      const TPositions& want = s.byCount[count - 1];
      // Whole vectors are compared, so a failure prints the complete row for that count rather
      // than a single position.
      TPositions got;
      for (int32_t i = 0; i < count; ++i) {
        got.heroX.push_back(battle.GetHeroX(s.condition, s.formation, s.offset, i, count, terrain));
        got.heroY.push_back(battle.GetHeroY(s.condition, s.formation, i, count, terrain));
        got.monsterX.push_back(battle.GetMonsterX(s.condition, s.formation, s.offset, i, count, terrain));
        got.monsterY.push_back(battle.GetMonsterY(s.condition, s.formation, i, count, terrain));
      }
      EXPECT_EQ(got.heroX, want.heroX) << s.name << ", count " << count;
      EXPECT_EQ(got.heroY, want.heroY) << s.name << ", count " << count;
      EXPECT_EQ(got.monsterX, want.monsterX) << s.name << ", count " << count;
      EXPECT_EQ(got.monsterY, want.monsterY) << s.name << ", count " << count;
    }
  }
}

TEST(BattlePositions, TerrainWithoutARecordCountsAsNone) {
  TLcfGround terrains;
  // Record 1 is the sole terrain, so the IDs 7 and -3 used below find nothing.
  terrains.GetOrCreate(1)->Field46 = 40;
  TLcfBattle withCatalog(&terrains);
  TLcfBattle withoutCatalog;
  for (int32_t condition : {0, 2, 3, 4}) {
    for (int32_t count = 1; count <= 8; ++count) {
      for (int32_t i = 0; i < count; ++i) {
        for (int32_t terrain : {7, -3}) {
          EXPECT_EQ(withCatalog.GetHeroX(condition, 1, 0, i, count, terrain),
                    withCatalog.GetHeroX(condition, 1, 0, i, count, 0));
          EXPECT_EQ(withCatalog.GetHeroY(condition, 2, i, count, terrain),
                    withCatalog.GetHeroY(condition, 2, i, count, 0));
          EXPECT_EQ(withCatalog.GetMonsterX(condition, 1, 0, i, count, terrain),
                    withCatalog.GetMonsterX(condition, 1, 0, i, count, 0));
          EXPECT_EQ(withCatalog.GetMonsterY(condition, 1, i, count, terrain),
                    withCatalog.GetMonsterY(condition, 1, i, count, 0));
        }
        // Terrain 1 has a record in the other catalog, yet a battle built without a catalog must
        // treat that ID as no terrain.
        EXPECT_EQ(withoutCatalog.GetMonsterY(4, 1, i, count, 1), withCatalog.GetMonsterY(4, 1, i, count, 0));
      }
    }
  }
  // Terrain 1 exists in the catalog: its base Y is used, and for condition 4 the G table.
  EXPECT_EQ(withCatalog.GetHeroY(0, 1, 0, 1, 1), 40 + static_cast<int>(std::trunc(std::sin(0.392) * 120 * 0.5)));
  // With a terrain, both monsters of a pair in condition 4 stand at half depth, so index 0 is at
  // 62 too and not at the base of 40.
  EXPECT_EQ(withCatalog.GetMonsterY(4, 1, 0, 2, 1), 40 + static_cast<int>(std::trunc(std::sin(0.392) * 120 * 0.5)));
}

TEST(BattlePositions, MonsterDirection) {
  TLcfBattle battle;
  // Conditions 1 to 3 give 1 whatever the index, and condition 4 gives 1 for even and 0 for odd
  // indexes, matching the right and left sides of its X table. Condition 0 and values outside 1 to
  // 4 give 0.
  const struct {
    int32_t condition, index, direction;
  } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {2, 5, 1}, {3, 2, 1}, {4, 0, 1},
               {4, 1, 0}, {4, 6, 1}, {4, 7, 0}, {5, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(battle.GetMonsterDirection(c.condition, c.index), c.direction) << c.condition << "/" << c.index;
}

TEST(BattlePositions, OutsideTheTablesAndExtremeValuesStayInRange) {
  TLcfGround terrains;
  TLcfGroundItem* ground = terrains.GetOrCreate(1);
  ground->Field46 = INT32_MAX;
  ground->Field47 = 1571;  // about a quarter turn: sin near 1
  ground->Field48 = INT32_MIN;
  TLcfGroundItem* below = terrains.GetOrCreate(2);
  below->Field46 = INT32_MIN;
  below->Field47 = -1571;
  TLcfBattle battle(&terrains);
  // A count or index outside the tables reads entries of 0 (the front row, no depth offset).
  EXPECT_EQ(battle.GetHeroX(0, 1, 0, 0, 0, 0), 320 - (16 + 24));
  // Index 8 is one past the last of eight; the next two lines try a negative index with a count of
  // 9, and an index beyond a count of 2.
  EXPECT_EQ(battle.GetHeroX(0, 1, 0, 8, 8, 0), 320 - (16 + 24));
  EXPECT_EQ(battle.GetMonsterX(0, 1, 0, -1, 9, 0), 16);
  EXPECT_EQ(battle.GetHeroY(0, 1, 3, 2, 0), 112);
  // Sums that leave the int32 range saturate instead of wrapping.
  EXPECT_EQ(battle.GetHeroY(0, 1, 1, 2, 1), INT32_MAX);
  EXPECT_EQ(battle.GetMonsterY(0, 1, 1, 2, 2), INT32_MIN);
  EXPECT_EQ(battle.GetHeroX(2, 1, INT32_MIN, 0, 2, 0), INT32_MAX);
  // The offset is subtracted: 320 - (40 + INT32_MIN) is above INT32_MAX, so the result stops at
  // the upper end, not the lower.
  EXPECT_EQ(battle.GetHeroX(0, 1, INT32_MIN, 0, 2, 0), INT32_MAX);
  EXPECT_EQ(battle.GetMonsterX(0, 1, INT32_MAX, 0, 2, 0), INT32_MAX);
  EXPECT_EQ(battle.GetHeroX(4, 1, INT32_MIN, 0, 1, 0), INT32_MAX);
  // At a thousandth of Field48 the spread is about -2.1 million, far below the small distances
  // added to it.
  EXPECT_LT(battle.GetMonsterX(0, 1, 0, 0, 2, 1), 0);  // a negative spread from the terrain
}

}  // namespace
}  // namespace kestrel

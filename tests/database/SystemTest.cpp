/*
 * Exercises the system record: its defaults, its chunk layout, the party and menu lists, the test
 * party and copying. Saving is not a neutral act here, because it raises SaveCount in the record
 * being saved, so each expected string depends on how many saves came before. The lists are kept
 * as a separate count chunk and a block of 16-bit entries, and the tests feed pairs that disagree.
 */
#include <gtest/gtest.h>

#include "database/LD_System.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::HexBytes;
using test::LoadHex;
using test::SavedHex;
using test::ToHexByte;

// The leading 08 covers two bytes of chunk header, the five bytes of "(OFF)" and the closing 00.
const char* const kOff = "08 01 05 28 4F 46 46 29 00";  // a music or sound at its defaults, with length

// The stored form of a default system record whose save count reads count after the save.
std::string DefaultSystemHex(int count) {
  // Entries are 16-bit, low byte first, so hero 1 is 01 00. The count chunks 21 and 26 are absent,
  // as both counts are at their default of 1.
  std::string hex = "16 02 01 00 1B 02 00 00 ";  // party: hero 1; menu commands: 0
  for (int id = 31; id <= 38; ++id) hex += ToHexByte(id) + " " + kOff + " ";
  for (int id = 41; id <= 52; ++id) hex += ToHexByte(id) + " " + kOff + " ";
  // Unlike most numbers, these six are stored even when they are 0.
  for (int id = 61; id <= 66; ++id) hex += ToHexByte(id) + " 01 00 ";
  // Chunk 82 is stored even at its default of 1. Chunk 85 is the empty test party, a single item
  // count of 0, and chunk 91 is the save count.
  hex += "52 01 01 55 01 00 5B 01 " + ToHexByte(count) + " 00";
  return hex;
}

TEST(SystemRecord, Defaults) {
  TLcfSystem system;
  EXPECT_EQ(system.Setting10, 2000);
  EXPECT_EQ(system.PartyCount, 1);
  EXPECT_EQ(system.Party, (std::vector<uint16_t>{1}));
  EXPECT_EQ(system.MenuCommandCount, 1);
  EXPECT_EQ(system.MenuCommands, (std::vector<uint16_t>{0}));
  EXPECT_EQ(system.GetPartyMember(0), 1);
  EXPECT_EQ(system.GetMenuCommand(0), 0);
  EXPECT_EQ(system.TitleMusic.Name, "(OFF)");
  EXPECT_EQ(system.GameOverMusic.Volume, 100);
  EXPECT_EQ(system.ItemUseSound.Balance, 50);
  EXPECT_EQ(system.Setting81, 1);
  EXPECT_EQ(system.Setting82, 1);
  EXPECT_EQ(system.Setting94, 1);
  EXPECT_EQ(system.SaveCount, 0);
  EXPECT_EQ(system.TestParty.Count(), 0);
  // Saving counts as one more save.
  EXPECT_EQ(SavedHex(system), Hex(DefaultSystemHex(1)));
  EXPECT_EQ(system.SaveCount, 1);
  EXPECT_EQ(SavedHex(system), Hex(DefaultSystemHex(2)));

  // A stored count at the largest value wraps on the next save.
  system.SaveCount = INT32_MAX;
  SavedHex(system);
  EXPECT_EQ(system.SaveCount, INT32_MIN);

  TLcfSystem loaded;
  // The loaded count is 7, not 8: reading does not count as a save.
  LoadHex(loaded, DefaultSystemHex(7));
  EXPECT_EQ(loaded.SaveCount, 7);
  EXPECT_EQ(loaded.Party, (std::vector<uint16_t>{1}));
  // A record with no chunks keeps its defaults.
  LoadHex(loaded, "00");
  EXPECT_EQ(loaded.SaveCount, 0);
  EXPECT_EQ(loaded.Setting82, 1);
  EXPECT_EQ(loaded.Party, (std::vector<uint16_t>{1}));
}

TEST(SystemRecord, NamedFieldsLoadFromTheirChunks) {
  TLcfSystem system;
  LoadHex(system,
          "0A 01 05 0B 04 42 6F 61 74 10 01 02 11 02 54 69 "  // 10, 11 boat sprite, 16, 17 title
          "20 08 01 05 46 69 67 68 74 00 "                     // 32 battle music "Fight"
          "2A 04 01 01 44 00 3E 01 13 "                        // 42 decision sound "D", 62 transition 19
          "48 01 01 52 01 00 54 01 42 "                        // 72 font, 82, 84 backdrop
          "61 01 01 64 01 09 65 01 01 00");                    // 97, 100 frame, 101 mirror
  EXPECT_EQ(system.Setting10, 5);
  EXPECT_EQ(system.BoatSprite, "Boat");
  EXPECT_EQ(system.AirshipSpriteIndex, 2);
  EXPECT_EQ(system.TitlePicture, "Ti");
  EXPECT_EQ(system.BattleMusic.Name, "Fight");
  EXPECT_EQ(system.TitleMusic.Name, "(OFF)");
  EXPECT_EQ(system.DecisionSound.Name, "D");
  EXPECT_EQ(system.TeleportShowTransition, 19);
  EXPECT_EQ(system.FontKind, 1);
  EXPECT_EQ(system.Setting82, 0);
  EXPECT_EQ(system.TestBackdrop, "B");
  EXPECT_EQ(system.ItemsByClass, 1);
  EXPECT_EQ(system.FramePicture, "\x09");
  EXPECT_EQ(system.MirrorAnimations, 1);

  TLcfSystem again;
  LoadHex(again, SavedHex(system));
  // Saving system above made its count 1, and again was loaded with that 1. Each is then saved
  // once more, so the two outputs match and both counts end at 2.
  const int32_t count = system.SaveCount;
  EXPECT_EQ(SavedHex(again), SavedHex(system));
  EXPECT_EQ(again.SaveCount, count + 1);
}

TEST(SystemRecord, PartyAndMenuBlocksFollowTheirChunks) {
  const struct {
    const char* hex;
    std::vector<uint16_t> party;
    int32_t count;
    std::vector<int32_t> members;  // GetPartyMember(-1 .. 3)
  } cases[] = {
      {"15 01 03 16 02 05 00 00", {5}, 1, {0, 5, 0, 0, 0}},                  // count beyond the block
      {"15 01 01 16 06 02 00 03 00 04 00 00", {2, 3, 4}, 1, {0, 2, 0, 0, 0}},  // count below it
      {"15 01 03 16 06 02 00 03 00 04 00 00", {2, 3, 4}, 3, {0, 2, 3, 4, 0}},
      {"16 03 07 00 09 00", {7}, 1, {0, 7, 0, 0, 0}},                        // a trailing odd byte
      {"16 00 00", {}, 0, {0, 0, 0, 0, 0}},                                  // an empty block
  };
  for (const auto& c : cases) {
    TLcfSystem system;
    LoadHex(system, c.hex);
    EXPECT_EQ(system.Party, c.party) << c.hex;
    EXPECT_EQ(system.PartyCount, c.count) << c.hex;
    // The expected list starts at index -1, hence the shift by one.
    for (int32_t i = -1; i <= 3; ++i) EXPECT_EQ(system.GetPartyMember(i), c.members[static_cast<size_t>(i + 1)]) << c.hex;
  }

  TLcfSystem system;
  // The count of 2 hides the third entry, 7, which is therefore lost when the record is saved.
  LoadHex(system, "1A 01 02 1B 06 05 00 06 00 07 00 00");
  EXPECT_EQ(system.MenuCommandCount, 2);
  EXPECT_EQ(system.GetMenuCommand(1), 6);
  EXPECT_EQ(system.GetMenuCommand(2), 0);
  EXPECT_EQ(system.GetMenuCommand(-1), 0);
  // Only MenuCommandCount entries are written back.
  TLcfSystem again;
  LoadHex(again, SavedHex(system));
  EXPECT_EQ(again.MenuCommands, (std::vector<uint16_t>{5, 6}));
}

TEST(SystemRecord, TestPartyEquipmentKeepsTheLowSixteenBits) {
  TLcfTestPlayerItem member(1);
  EXPECT_EQ(member.HeroID, 1);
  EXPECT_EQ(member.Level, 1);
  // Chunk 11 holds 3 in its low and 5 in its high 16 bits.
  LoadHex(member, "01 01 04 02 01 0A 0B 03 94 80 03 0F 01 09 00");
  EXPECT_EQ(member.HeroID, 4);
  EXPECT_EQ(member.Level, 10);
  const int32_t expected[] = {0, 3, 0, 0, 0, 9, 0};  // slots -1 .. 5
  for (int32_t slot = -1; slot <= 5; ++slot) EXPECT_EQ(member.GetEquip(slot), expected[slot + 1]) << slot;
  EXPECT_EQ(SavedHex(member), "01 01 04 02 01 0A 0B 01 03 0F 01 09 00");

  TLcfSystem system;
  // The items are stored as 2 and then 1, yet Items(0) is the one with ID 1: the list is ordered
  // by ID, not by position in the data. Item 1 has only chunk 12, its shield.
  LoadHex(system, "55 0B 02 02 01 01 02 00 01 0C 01 06 00 00");
  ASSERT_EQ(system.TestParty.Count(), 2);
  EXPECT_EQ(system.TestParty.Items(0)->ID, 1);
  EXPECT_EQ(system.TestParty.Items(0)->ShieldID, 6);
  EXPECT_EQ(system.TestParty.Items(1)->HeroID, 2);
  EXPECT_EQ(system.TestParty.Items(2), nullptr);
}

TEST(SystemRecord, AssignCopiesWithoutCountingASave) {
  TLcfSystem source;
  source.SaveCount = 41;
  source.BoatSprite = "Raft";
  source.Party = {3, 4};
  source.PartyCount = 2;
  source.InnMusic.Name = "Rest";
  source.TestParty.GetOrCreate(1)->Level = 20;
  TLcfSystem copy;
  copy.Assign(source);
  // Both sides are checked, because a copy made by an ordinary save would have raised the count to
  // 42.
  EXPECT_EQ(source.SaveCount, 41);
  EXPECT_EQ(copy.SaveCount, 41);
  EXPECT_EQ(copy.BoatSprite, "Raft");
  EXPECT_EQ(copy.Party, (std::vector<uint16_t>{3, 4}));
  EXPECT_EQ(copy.InnMusic.Name, "Rest");
  EXPECT_EQ(copy.TestParty.Find(1)->Level, 20);
  // Assigning a record to itself must not clear it first.
  copy.Assign(copy);
  EXPECT_EQ(copy.BoatSprite, "Raft");
}

}  // namespace
}  // namespace kestrel

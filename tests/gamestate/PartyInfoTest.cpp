/*
 * Checks the party's state: its members and their faces, items with counts and uses, gold, timers,
 * counters and averages, and how all of it is saved and loaded. The fixture fills a game database
 * with heroes and items, a test adjusts the records, and Begin then writes and loads the game so
 * that the party info starts from them. Changes to the records after Begin must therefore go to
 * the loaded database in driver_.Fake. Fake heroes stand behind the links, so a test can set their
 * values directly at any time. The last tests skip the game file and feed or compare the raw bytes
 * of the party's chunk.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "database/StreamUtils.h"
#include "gamestate/LGD_PartyInfo.h"
#include "graphics/LumenPng.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel {
namespace {

using test::TFakeHero;
using test::TMapFrameDriver;

// The ends of the int32_t range show that sums and differences are bounded without overflowing.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

class PartyInfoTest : public testing::Test {
protected:
  PartyInfoTest() {
    TLcfDataBase& db = driver_.Game.Database;
    // An empty starting party lets each test add just the members it needs.
    db.LcfSystem.PartyCount = 0;
    db.LcfSystem.Party.clear();
    for (int32_t id = 1; id <= 6; ++id) db.LcfPlayer.GetOrCreate(id);
    for (int32_t id = 1; id <= 20; ++id) db.LcfItem.GetOrCreate(id);
    for (int32_t id = 1; id <= 6; ++id) heroes_.emplace(id, TFakeHero(id));
    // The links keep bare pointers into heroes_. A std::map does not move its elements, so they
    // stay valid as long as the map holds the heroes.
    for (auto& [id, hero] : heroes_) driver_.Links.Heroes[id] = &hero;
  }

  // Writes and loads the game; the party info is reset from it.
  void Begin() {
    driver_.Game.Write();
    driver_.Load();
  }

  TLcfgPartyInfo& Info() { return driver_.PartyInfo(); }

  // Lists the held ids in their stored order, so a comparison checks sorting and the entry count
  // at once.
  std::vector<int32_t> ItemIds() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < Info().ItemEntryCount; ++i) ids.push_back(Info().ItemIdAt(i));
    return ids;
  }

  TMapFrameDriver driver_;
  std::map<int32_t, TFakeHero> heroes_;
};

TEST_F(PartyInfoTest, ANewGameHasTheStartingPartyOfHeroesThatExist) {
  TLcfSystem& system = driver_.Game.Database.LcfSystem;
  // Hero 9 does not exist and the second 3 is a duplicate, so of the four entries only 3 and 1
  // remain, in that order.
  system.Party = {3, 9, 1, 3};
  system.PartyCount = 4;
  Begin();
  EXPECT_EQ(Info().MemberCount, 2);
  EXPECT_EQ(Info().GetMemberId(0), 3);
  EXPECT_EQ(Info().GetMemberId(1), 1);
  EXPECT_EQ(Info().GetMember(1), &heroes_.at(1));
  // A slot past the last member or below 0 gives null, so callers can probe slots without checking
  // the count first.
  EXPECT_EQ(Info().GetMember(2), nullptr);
  EXPECT_EQ(Info().GetMember(-1), nullptr);
  EXPECT_EQ(Info().ItemEntryCount, 0);
  EXPECT_EQ(Info().Gold, 0);
}

TEST_F(PartyInfoTest, MembersJoinOnceUpToFourAndMoveUpWhenOneLeaves) {
  Begin();
  // The second 2 is ignored, so the party becomes 2, 4, 5, 1 and is full when 6 comes. Taking 4
  // out then moves 5 and 1 up one slot.
  for (int32_t id : {2, 4, 2, 5, 1, 6}) Info().AddMember(id);
  EXPECT_EQ(Info().MemberCount, 4);
  EXPECT_FALSE(Info().IsMember(6)) << "a fifth is ignored";
  Info().RemoveMember(4);
  EXPECT_EQ(Info().MemberCount, 3);
  EXPECT_EQ(Info().GetMemberId(1), 5);
  EXPECT_EQ(Info().GetMemberId(2), 1);
  EXPECT_FALSE(Info().IsMember(4));
  // Removing someone who is not in the party must not shift or drop anyone else.
  Info().RemoveMember(4);
  EXPECT_EQ(Info().MemberCount, 3);
  Info().AddMember(0);
  Info().AddMember(-3);
  EXPECT_EQ(Info().MemberCount, 3);
}

// A face file of 4 x 2 cells, cell k filled with index 10 + k.
std::vector<uint8_t> FaceFile() {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, 192, 96);
  // Only the eight face indices get a light colour, so that a drawn face can be told from the
  // cleared board.
  for (int k = 10; k < 18; ++k) bitmap.Palette[static_cast<size_t>(k)] = TPaletteEntry{200, 200, 200};
  for (int y = 0; y < 96; ++y) {
    // A cell is 48 x 48 pixels. Pixel (100, 50) lies in column 2 of row 1, which gives 10 + 2 + 4
    // = 16, the index of cell 6.
    for (int x = 0; x < 192; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(10 + x / 48 + 4 * (y / 48));
  }
  TMemoryStream out;
  WritePngImage(bitmap, out);
  return out.Bytes();
}

TEST_F(PartyInfoTest, FacesFollowTheMembersSlots) {
  driver_.Game.AddFile("FaceSet/Faces.png", FaceFile());
  heroes_.at(1).FaceName = "Faces";
  // Cell 6 is filled with index 16 and cell 1 with 11, so the first pixel of a face sheet tells
  // whose face the slot holds.
  heroes_.at(1).FaceIndex = 6;
  heroes_.at(2).FaceName = "Faces";
  heroes_.at(2).FaceIndex = 1;
  heroes_.at(3).FaceName = "Faces";
  heroes_.at(3).FaceIndex = 9;  // past the picture
  heroes_.at(4).FaceName = "Missing";
  Begin();
  for (int32_t id : {1, 2, 3, 4}) Info().AddMember(id);
  EXPECT_EQ(Info().GetFaceSheet(0)->GetScanLine(0)[0], 16);
  EXPECT_EQ(Info().GetFaceSheet(1)->GetScanLine(47)[47], 11);
  EXPECT_EQ(Info().GetFaceSheet(2)->GetScanLine(0)[0], 0) << "a cell outside the picture is blank";
  EXPECT_EQ(Info().GetFaceSheet(3)->GetScanLine(0)[0], 0);
  // Slot 4 does not exist and gives null, while slot 3, whose picture file is missing, still has a
  // sheet, only a blank one.
  EXPECT_EQ(Info().GetFaceSheet(4), nullptr);
  EXPECT_TRUE(Info().GetFaceSheet(0)->Transparent);
  Info().RemoveMember(1);
  // Hero 2 has moved up into slot 0, and its face must move along with it.
  EXPECT_EQ(Info().GetFaceSheet(0)->GetScanLine(0)[0], 11);
  EXPECT_EQ(Info().GetFaceSheet(3)->GetScanLine(0)[0], 0) << "the freed slot is blank";
  TLumenBoard& board = driver_.Fake.Draw.Board;
  board.Clear();
  Info().DrawFace(0, 100, 50);
  EXPECT_NE(board.GetScanLine(50)[100], 0);
  // The face covers 48 x 48 pixels from (100, 50), so (147, 97) is its last pixel and row 98 is
  // already outside.
  EXPECT_NE(board.GetScanLine(97)[147], 0);
  EXPECT_EQ(board.GetScanLine(98)[147], 0);
}

TEST_F(PartyInfoTest, ItemsStaySortedAndCountedUpToNinetyNine) {
  Begin();
  Info().AddItem(7, 60);
  Info().AddItem(7, 50);
  // 60 + 50 = 110 is cut to 99.
  EXPECT_EQ(Info().ItemCount(7), 99);
  Info().AddItem(3, 1);
  Info().AddItem(5, 200);
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{3, 5, 7}));
  EXPECT_EQ(Info().ItemCount(5), 99);
  // Id 0 and amounts of 0 or less are ignored. They neither create an entry nor take pieces away.
  Info().AddItem(0, 5);
  Info().AddItem(4, 0);
  Info().AddItem(4, -2);
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{3, 5, 7}));
  // One piece is held already, so a plain 32-bit sum would overflow before the cut to 99.
  Info().AddItem(3, kMaxInt);
  EXPECT_EQ(Info().ItemCount(3), 99);
  Info().RemoveItem(3, 5);
  Info().RemoveItem(3, 5);
  EXPECT_EQ(Info().ItemCount(3), 89);
  // Taking more than is held empties the entry, and an empty entry leaves the list.
  Info().RemoveItem(5, kMaxInt);
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{3, 7}));
  // A negative amount does not add pieces, and removing an item that is not held changes nothing.
  Info().RemoveItem(7, -1);
  Info().RemoveItem(8, 1);
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{3, 7}));
  // Two entries are left, so positions 2 and -1 are outside the list and read 0.
  EXPECT_EQ(Info().ItemIdAt(2), 0);
  EXPECT_EQ(Info().ItemCountAt(-1), 0);
  EXPECT_EQ(Info().ItemCountAt(1), 99);
}

// An entry counts the uses of its current piece. When they reach the item's Uses, one piece goes
// and the counting starts again from 0; an item with Uses 0 is never used up.
TEST_F(PartyInfoTest, AnItemWithUsesLosesAPieceOnItsLastUse) {
  driver_.Game.Database.LcfItem.Find(2)->Uses = 3;
  driver_.Game.Database.LcfItem.Find(4)->Uses = 0;
  TLcfItemItem& skillItem = *driver_.Game.Database.LcfItem.Find(6);
  // With a single use the item would be gone after one call, were it not for InvokesSkill.
  skillItem.Uses = 1;
  skillItem.InvokesSkill = 1;
  Begin();
  Info().AddItem(2, 2);
  Info().AddItem(4, 1);
  Info().AddItem(6, 1);
  Info().UseItem(2);
  Info().UseItem(2);
  EXPECT_EQ(Info().ItemCount(2), 2);
  Info().UseItem(2);
  EXPECT_EQ(Info().ItemCount(2), 1) << "the third use";
  Info().UseItem(2);
  // One use is on the counter here. The next call makes it two with both pieces kept, and the one
  // after makes it three and takes a piece.
  Info().AddItem(2, 1);  // adding keeps the uses
  Info().UseItem(2);
  EXPECT_EQ(Info().ItemCount(2), 2);
  Info().UseItem(2);
  EXPECT_EQ(Info().ItemCount(2), 1);
  Info().UseItem(2);
  Info().RemoveItem(2, 0);  // nothing happens, the uses stay
  Info().AddItem(2, 1);
  Info().RemoveItem(2, 1);  // removal resets them
  // After the reset these are uses one and two, so the last piece stays. Had the earlier use still
  // counted, the second call would have been the third use and taken it.
  Info().UseItem(2);
  Info().UseItem(2);
  EXPECT_EQ(Info().ItemCount(2), 1);
  Info().UseItem(4);
  Info().UseItem(6);
  EXPECT_EQ(Info().ItemCount(4), 1) << "never used up";
  EXPECT_EQ(Info().ItemCount(6), 1) << "an item casting a skill is not used up here";
  Info().UseItem(9);  // not held
  // Item 9 has a record but is not held, which does nothing. Item 99 has no record at all, and
  // that throws.
  EXPECT_ANY_THROW(Info().UseItem(99)) << "no such item";
}

TEST_F(PartyInfoTest, HeldOrEquippedItems) {
  Begin();
  Info().AddMember(1);
  Info().AddMember(2);
  // Equipped pieces are counted by slot and over the members only: two from hero 1 and one from
  // hero 2 make 3, and hero 3's five are left out. HasItem accepts an item that is merely worn, as
  // 9 shows.
  heroes_.at(1).Equipment = {5, 0, 5, 0, 0};
  heroes_.at(2).Equipment = {0, 5, 0, 0, 9};
  heroes_.at(3).Equipment = {5, 5, 5, 5, 5};  // not a member
  EXPECT_EQ(Info().EquippedCount(5), 3);
  EXPECT_TRUE(Info().HasItem(9));
  EXPECT_FALSE(Info().HasItem(8));
  Info().AddItem(8, 1);
  EXPECT_TRUE(Info().HasItem(8));
}

TEST_F(PartyInfoTest, GoldAndTimersStayInTheirBounds) {
  Begin();
  struct GoldCase {
    int32_t start;
    bool gain;
    int32_t n;
    int32_t gold;
  };
  // Gold stays within 0 to 999999. A negative amount works the other way round, so losing kMinInt
  // is a gain that ends at the upper bound; negating kMinInt in 32 bits would overflow.
  const std::vector<GoldCase> gold{
      {0, true, 500, 500},           {999990, true, 20, 999999},      {10, true, kMaxInt, 999999},
      {10, true, -30, 0},            {10, true, kMinInt, 0},          {500, false, 200, 300},
      {10, false, 30, 0},            {10, false, kMinInt, 999999},    {999999, false, kMaxInt, 0},
      {999999, false, -5, 999999},
  };
  for (const GoldCase& c : gold) {
    Info().Gold = c.start;
    c.gain ? Info().GainGold(c.n) : Info().LoseGold(c.n);
    EXPECT_EQ(Info().Gold, c.gold) << c.start << (c.gain ? " + " : " - ") << c.n;
  }
  struct TimerCase {
    int32_t seconds;
    int32_t frames;
  };
  // A time of s seconds becomes s * 60 + 59 frames, so the full last second is still to run: 1
  // gives 119. The upper bound is 5999 * 60 + 59 = 359999, and -1 gives -60 + 59 = -1, which is
  // raised to 0.
  const std::vector<TimerCase> timers{
      {0, 59}, {1, 119}, {5999, 359999}, {6000, 359999}, {kMaxInt, 359999}, {-1, 0}, {kMinInt, 0},
  };
  for (const TimerCase& c : timers) {
    Info().SetTimer(0, c.seconds);
    Info().SetTimer(1, c.seconds);
    EXPECT_EQ(Info().Timer1Frames, c.frames) << c.seconds;
    EXPECT_EQ(Info().Timer2Frames, c.frames) << c.seconds;
  }
}

TEST_F(PartyInfoTest, TimersCountDownRefreshingThePagesEverySecond) {
  Begin();
  Info().SetTimer(0, 0);
  EXPECT_EQ(Info().Timer1Frames, 59);
  EXPECT_EQ(Info().GetTimer1Seconds(), 0);
  // 59 frames already read as 0 seconds, so the first update stops the timer and hides it.
  Info().StartTimer(0, true, false);
  Info().UpdateTimers();
  EXPECT_FALSE(Info().Timer1Running);
  EXPECT_FALSE(Info().Timer1Visible);

  Info().SetTimer(1, 2);  // 179 frames
  Info().StartTimer(1, true, true);
  EXPECT_TRUE(Info().Timer2InBattle);
  int32_t frames = 0;
  // The bound of 1000 makes a timer that does not stop fail the test instead of hanging it.
  while (Info().Timer2Running && frames < 1000) {
    Info().UpdateTimers();
    ++frames;
  }
  // 179 - 120 = 59 frames, the first value that reads as 0 seconds.
  EXPECT_EQ(frames, 120) << "stops when its seconds reach 0";
  EXPECT_EQ(Info().Timer2Frames, 59);
  EXPECT_EQ(driver_.Links.Count("RefreshEventPages"), 2);  // at 119 and at 59 frames
  Info().StopTimer(1);
  EXPECT_FALSE(Info().Timer2InBattle);
}

TEST_F(PartyInfoTest, CountersAndTurns) {
  Begin();
  // A counter at its highest value stays there instead of wrapping to a negative number.
  Info().VictoryCount = kMaxInt;
  Info().CountVictory();
  EXPECT_EQ(Info().VictoryCount, kMaxInt);
  Info().CountStep();
  Info().CountBattle();
  Info().CountDefeat();
  Info().CountEscape();
  EXPECT_EQ(Info().StepCount + Info().BattleCount + Info().DefeatCount + Info().EscapeCount, 4);
  std::vector<int32_t> turns;
  for (int32_t turn = 0; turn <= 8; ++turn) {
    Info().TurnCount = turn;
    // The first argument is the step and the second the first turn: a step of 3 from turn 1 hits
    // 1, 4 and 7.
    if (Info().IsTurn(3, 1)) turns.push_back(turn);
  }
  EXPECT_EQ(turns, (std::vector<int32_t>{1, 4, 7}));
  Info().TurnCount = 5;
  // A step of 0 means that one turn only, and must not be used as a divisor.
  EXPECT_TRUE(Info().IsTurn(0, 5));
  EXPECT_FALSE(Info().IsTurn(0, 4));
  Info().TurnCount = kMaxInt;
  // The distance from kMinInt to kMaxInt is 4294967295, itself too large for 32 bits.
  EXPECT_TRUE(Info().IsTurn(-1, kMinInt));  // kMinInt mod -1: no overflow in 64 bits
  Info().CountTurn();
  EXPECT_EQ(Info().TurnCount, kMaxInt);
  Info().ResetTurns();
  EXPECT_EQ(Info().TurnCount, 0);
}

TEST_F(PartyInfoTest, AveragesAndExhaustion) {
  Begin();
  // Without members there is nothing to divide by, so both averages fall back to 1.
  EXPECT_EQ(Info().AverageAgility(), 1);
  EXPECT_EQ(Info().AverageLevel(), 1);
  EXPECT_EQ(Info().ExhaustionPercent(), 0) << "no members: no number from nothing";
  Info().AddMember(1);
  Info().AddMember(2);
  TFakeHero& a = heroes_.at(1);
  TFakeHero& b = heroes_.at(2);
  a.Agility = 30;
  b.Agility = 41;
  a.Level = 1;
  b.Level = 0;
  // (30 + 41) / 2 is cut to 35. The level average (1 + 0) / 2 is cut to 0 and then raised to 1.
  EXPECT_EQ(Info().AverageAgility(), 35);
  EXPECT_EQ(Info().AverageLevel(), 1) << "0 reads 1";
  a.Hp = 50;
  a.MaxHp = 100;
  b.Hp = 100;
  b.MaxHp = 100;
  a.Sp = 10;
  a.MaxSp = 40;
  b.Sp = 0;
  b.MaxSp = 0;
  // 100 - trunc((150 / 200 x 2 + 10 / 40) x 100 / 3) = 100 - 58
  EXPECT_EQ(Info().ExhaustionPercent(), 42);
  // Maxima of 0 must count as an empty share, not as a division by zero. HP and SP then both add
  // nothing, which leaves the full 100.
  a.MaxHp = b.MaxHp = 0;
  a.Hp = b.Hp = 0;
  a.MaxSp = 0;
  a.Sp = 0;
  EXPECT_EQ(Info().ExhaustionPercent(), 100);
}

// Builds one item for each kind that ItemUsable tells apart, asks about each in the menu, in
// battle and on the map, and then changes one condition at a time for the teleport, escape and
// healing skills.
TEST_F(PartyInfoTest, WhichItemsMayBeUsedNow) {
  TLcfDataBase& db = driver_.Game.Database;
  enum : int32_t {
    kMedicine = 1, kBook, kSeed, kSwitchOnMap, kSwitchOff, kWeapon, kHealSkill, kTeleportSkill, kEscapeSkill,
    kFieldSwitchSkill, kBattleSwitchSkill, kEnemySkill, kCastsAllySkill, kCastsEnemySkill, kBattleMedicine,
    kUselessSkill,
  };
  auto item = [&](int32_t id, uint8_t type, int32_t skill = 1) {
    TLcfItemItem& i = *db.LcfItem.GetOrCreate(id);
    i.Type = type;
    i.SkillID = skill;
  };
  // Returns the record so that a caller can set one more field in the same statement.
  auto skill = [&](int32_t id, uint8_t type, uint8_t scope) -> TLcfSkillItem& {
    TLcfSkillItem& s = *db.LcfSkill.GetOrCreate(id);
    s.Type = type;
    s.Scope = scope;
    return s;
  };
  skill(1, 0, 2).AffectHp = 1;
  skill(2, 1, 0);
  skill(3, 2, 0);
  // Field18 lets a switch skill be used from the menu and Field19 in battle. Skill 4 has the first
  // set and skill 5 only the second, and the items that cast them follow.
  skill(4, 3, 0).Field18 = 1;
  skill(5, 3, 0).Field19 = 1;
  db.LcfSkill.Find(5)->Field18 = 0;
  skill(6, 0, 0).AffectHp = 1;
  skill(7, 0, 3);  // changes nothing
  item(kMedicine, 6);
  item(kBook, 7);
  item(kSeed, 8);
  item(kSwitchOnMap, 10);
  item(kSwitchOff, 10);
  // For a switch item Field57 opens the menu and Field58 the battle, so this one works in battle
  // alone.
  db.LcfItem.Find(kSwitchOff)->Field57 = 0;
  db.LcfItem.Find(kSwitchOff)->Field58 = 1;
  item(kWeapon, 1);
  item(kHealSkill, 9, 1);
  item(kTeleportSkill, 9, 2);
  item(kEscapeSkill, 9, 3);
  item(kFieldSwitchSkill, 9, 4);
  item(kBattleSwitchSkill, 9, 5);
  item(kEnemySkill, 9, 6);
  item(kCastsAllySkill, 0, 1);
  // A type 0 item with InvokesSkill is judged by its skill, so it gives the same answers as the
  // type 9 item that casts that skill.
  db.LcfItem.Find(kCastsAllySkill)->InvokesSkill = 1;
  item(kCastsEnemySkill, 0, 6);
  db.LcfItem.Find(kCastsEnemySkill)->InvokesSkill = 1;
  item(kBattleMedicine, 6);
  // Field37 shuts the medicine out of battle while the menu still allows it.
  db.LcfItem.Find(kBattleMedicine)->Field37 = 1;
  item(kUselessSkill, 9, 7);
  Begin();
  Info().AddMember(1);
  TLcfgSystem& system = driver_.System();

  struct Case {
    int32_t item;
    bool menu, battle;
  };
  // The teleport and escape items are refused in the menu here because there is no place to go
  // yet; the targets are set further down. Item 0 is simply not usable, while an unknown id
  // throws.
  const std::vector<Case> cases{
      {kMedicine, true, true},          {kBook, true, false},          {kSeed, true, false},
      {kSwitchOnMap, true, false},      {kSwitchOff, false, true},     {kWeapon, false, false},
      {kHealSkill, true, true},         {kTeleportSkill, false, false}, {kEscapeSkill, false, false},
      {kFieldSwitchSkill, true, false}, {kBattleSwitchSkill, false, true}, {kEnemySkill, false, true},
      {kCastsAllySkill, true, true},    {kCastsEnemySkill, false, true}, {kBattleMedicine, true, false},
      {kUselessSkill, false, true},     {0, false, false},
  };
  for (const Case& c : cases) {
    system.SceneState = ssMenu;
    EXPECT_EQ(Info().ItemUsable(c.item), c.menu) << "menu, item " << c.item;
    system.SceneState = ssBattle;
    EXPECT_EQ(Info().ItemUsable(c.item), c.battle) << "battle, item " << c.item;
    // On the map itself no item in the table is usable, whatever its kind.
    system.SceneState = ssField;
    EXPECT_FALSE(Info().ItemUsable(c.item)) << "map, item " << c.item;
  }
  EXPECT_ANY_THROW(Info().ItemUsable(99));

  // Teleport and escape skills need a place to go, the permission, and the party on the ground.
  system.SceneState = ssMenu;
  driver_.Links.TeleportTargets = 2;
  driver_.Links.EscapeMap = 4;
  EXPECT_TRUE(Info().ItemUsable(kTeleportSkill));
  EXPECT_TRUE(Info().ItemUsable(kEscapeSkill));
  system.TeleportAllowed = 0;
  system.EscapeAllowed = 0;
  EXPECT_FALSE(Info().ItemUsable(kTeleportSkill));
  EXPECT_FALSE(Info().ItemUsable(kEscapeSkill));
  // The permissions are given back first, so that flying alone is what refuses both items.
  system.TeleportAllowed = system.EscapeAllowed = 1;
  driver_.Party().Flying = 1;
  EXPECT_FALSE(Info().ItemUsable(kTeleportSkill));
  EXPECT_FALSE(Info().ItemUsable(kEscapeSkill));
  driver_.Party().Flying = 0;

  // A healing skill item needs a member who may use the item and can act; a condition cure is
  // healing too.
  heroes_.at(1).Acts = false;
  // Hero 1 is the only member, so when that hero cannot act nobody is left to use the item.
  EXPECT_FALSE(Info().ItemUsable(kHealSkill));
  heroes_.at(1).Acts = true;
  // The game has been loaded by now, so the change goes to the loaded database and not to the one
  // it was written from.
  TLcfItemItem& heal = *driver_.Fake.DataBase.LcfItem.Find(kHealSkill);
  heal.HeroFlagCount = 1;
  heal.HeroFlags = {0};  // hero 1 may not
  EXPECT_FALSE(Info().ItemUsable(kHealSkill));
  // The flag list covers hero 1 only. Hero 2 lies beyond its end and so may use the item, and one
  // such member is enough.
  Info().AddMember(2);
  EXPECT_TRUE(Info().ItemUsable(kHealSkill));
  TLcfSkillItem& cure = *driver_.Fake.DataBase.LcfSkill.Find(7);
  // Flagging one condition turns the skill that changed nothing into a cure, so its item becomes
  // usable in the menu.
  cure.ConditionFlagCount = 2;
  cure.ConditionFlags = {0, 1};
  EXPECT_TRUE(Info().ItemUsable(kUselessSkill));
}

// Needs no loaded game, because HeroMayUseItem takes all it needs as arguments. Without
// ItemsByClass it reads the hero list at the hero's id, and with it the class list one position
// further on than the class id.
TEST_F(PartyInfoTest, UsabilityByClassReadsTheListAtTheClassIdPlusOne) {
  TLcfItemItem& item = *driver_.Game.Database.LcfItem.Find(1);
  item.ClassFlagCount = 3;
  item.ClassFlags = {0, 0, 1};  // classes 1, 2 may not; 3 may
  item.HeroFlagCount = 1;
  item.HeroFlags = {0};
  const TLcfSystem& system = driver_.Game.Database.LcfSystem;
  TLcfSystem byClass;
  byClass.ItemsByClass = 1;
  EXPECT_FALSE(HeroMayUseItem(item, system, 1, 0));
  EXPECT_TRUE(HeroMayUseItem(item, system, 2, 0));
  EXPECT_FALSE(HeroMayUseItem(item, byClass, 2, 0)) << "class 0 reads position 1";
  EXPECT_FALSE(HeroMayUseItem(item, byClass, 2, 1));
  EXPECT_TRUE(HeroMayUseItem(item, byClass, 1, 2)) << "class 2 reads position 3";
  EXPECT_TRUE(HeroMayUseItem(item, byClass, 1, 5)) << "beyond the list";
  // Class id plus one would overflow here. The id must still count as beyond the list, which
  // allows the item.
  EXPECT_TRUE(HeroMayUseItem(item, byClass, 1, kMaxInt));
}

// ---- chunk 109

using test::ChunkList;
using test::IntBody;
using test::Load;
using test::Saved;

TEST_F(PartyInfoTest, ChunkOneHundredNineHasItsBytes) {
  Begin();
  TLcfgPartyInfo& info = Info();
  info.AddMember(2);
  info.AddMember(1);
  // Item 300 is added before 7, but the expected chunk has them sorted by id.
  info.AddItem(300, 2);
  info.AddItem(7, 99);
  info.Gold = 1234;
  info.Timer1Frames = 59;
  info.Timer1Running = 1;
  info.BattleCount = 3;
  info.VictoryCount = 2;
  info.DefeatCount = 1;
  info.EscapeCount = 4;
  info.TurnCount = 5;
  info.StepCount = 130;
  // Each chunk is its number, its length and its content, and a 0 ends the list. Single numbers
  // hold 7 bits a byte, the high part first and marked with 0x80: 1234 = 9 * 128 + 82 gives 89 52.
  // Hero and item ids are 16-bit words with the low byte first, so 300 is 2C 01. Fields still at
  // their start value, such as those of timer 2, are left out.
  const std::vector<uint8_t> expected{
      0x01, 0x01, 0x02,                          // 1 members: 2
      0x02, 0x04, 0x02, 0x00, 0x01, 0x00,        // 2 heroes 2, 1
      0x0B, 0x01, 0x02,                          // 11 item entries: 2
      0x0C, 0x04, 0x07, 0x00, 0x2C, 0x01,        // 12 items 7, 300
      0x0D, 0x02, 0x63, 0x02,                    // 13 counts 99, 2
      0x0E, 0x02, 0x00, 0x00,                    // 14 uses
      0x15, 0x02, 0x89, 0x52,                    // 21 gold 1234
      0x17, 0x01, 0x3B,                          // 23 timer 1: 59 frames
      0x18, 0x01, 0x01,                          // 24 running
      0x20, 0x01, 0x03,                          // 32 battles
      0x21, 0x01, 0x01,                          // 33 defeats
      0x22, 0x01, 0x04,                          // 34 escapes
      0x23, 0x01, 0x02,                          // 35 victories
      0x29, 0x01, 0x05,                          // 41 turns
      0x2A, 0x02, 0x81, 0x02,                    // 42 steps 130
      0x00,
  };
  EXPECT_EQ(Saved(info), expected);
  info.Initialize();
  // The member and item chunks are written even when they are empty, each list with length 0;
  // gold, timers and counters are not.
  const std::vector<uint8_t> empty{0x01, 0x01, 0x00, 0x02, 0x00, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0x0D, 0x00, 0x0E, 0x00, 0x00};
  EXPECT_EQ(Saved(info), empty);
}

TEST_F(PartyInfoTest, ALoadBringsMembersItemsGoldAndTimersIntoRange) {
  Begin();
  // Packs ids the way the chunk stores them, as 16-bit words with the low byte first.
  auto words = [](std::vector<uint16_t> ids) {
    std::vector<uint8_t> bytes;
    for (uint16_t id : ids) {
      bytes.push_back(static_cast<uint8_t>(id));
      bytes.push_back(static_cast<uint8_t>(id >> 8));
    }
    return bytes;
  };
  // Forgets the calls made while the game began, so the check further down sees only those of this
  // load.
  driver_.Links.Calls.clear();
  Load(Info(), ChunkList({
                   {1, IntBody(7)},
                   {2, words({3, 9, 3, 1, 0, 2, 4, 5})},  // 9 and 0 have no hero, 3 stands twice
                   {11, IntBody(6)},
                   {12, words({8, 2, 8, 0, 4})},          // one entry short of the count
                   {13, {5, 7, 96, 3, 0}},
                   {14, {1, 2, 3, 4, 5}},
                   {21, IntBody(-50)},
                   {23, IntBody(400000)},
                   {27, IntBody(-1)},
               }));
  EXPECT_EQ(Info().MemberCount, 4);
  // The count of 7 cuts off the last id, 5. Of the others 9 and 0 go, the second 3 goes, and 3, 1,
  // 2, 4 stay in their order.
  EXPECT_EQ(Info().Members, (std::vector<uint16_t>{3, 1, 2, 4}));
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{2, 8})) << "item 0 and empty entries go, 8 is merged";
  // The two entries of item 8 hold 5 + 96 = 101 pieces, cut to 99.
  EXPECT_EQ(Info().ItemCount(8), 99);
  EXPECT_EQ(Info().ItemCount(2), 7);
  // Uses move with their items when the list is sorted, and the merged item 8 keeps the 1 of its
  // first entry.
  EXPECT_EQ(Info().ItemUses, (std::vector<uint8_t>{2, 1}));
  EXPECT_EQ(Info().Gold, 0);
  EXPECT_EQ(Info().Timer1Frames, 359999);
  EXPECT_EQ(Info().Timer2Frames, 0);
  // The party's sprite is refreshed once for the whole load and not once for each member.
  EXPECT_EQ(driver_.Links.Calls, (std::vector<std::string>{"RefreshPartySprite"}));

  // A count beyond its block keeps what the block holds; a block beyond its count is cut.
  Load(Info(), ChunkList({{1, IntBody(3)}, {2, words({1})}, {11, IntBody(1)}, {12, words({4, 5})}, {13, {1, 1}}, {14, {0, 0}}}));
  EXPECT_EQ(Info().Members, (std::vector<uint16_t>{1}));
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{4}));
  // Counts come from the data and may be anything: a negative one gives no members, and a huge one
  // must not reach past the single id that the block holds.
  Load(Info(), ChunkList({{1, IntBody(-4)}, {11, IntBody(kMaxInt)}, {12, words({4})}, {21, IntBody(kMaxInt)}}));
  EXPECT_EQ(Info().MemberCount, 0);
  EXPECT_EQ(Info().ItemEntryCount, 0) << "no counts chunk: no pieces";
  EXPECT_EQ(Info().Gold, 999999);
}

}  // namespace
}  // namespace kestrel

// The teleport list with its escape point, and the live common events: auto start, parallel runs
// that keep their place, and the saved records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/LD_Skill.h"
#include "database/StreamUtils.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Teleport.h"
#include "tests/support/ScripterDriver.h"
#include "tests/support/ChunkBytes.h"

namespace kestrel {
namespace {

using test::CheapLines;
using TState = test::TFakeMessageWindow::TState;

// Both stream helpers take the list as an argument, because one test builds a second list apart
// from the live one and loads its bytes into the live one.
class TeleportTest : public testing::Test {
protected:
  TLcfgTeleport& Teleport() { return *game_.Save().LcfgTeleport; }

  std::vector<uint8_t> SavedList(const TLcfgTeleport& list) {
    TMemoryStream out;
    list.SaveToStream(out);
    return out.Bytes();
  }
  // The stream sees just these bytes, so a shortened vector plays a save that breaks off; the read
  // may then throw EReadError, which the caller has to catch.
  void LoadList(TLcfgTeleport& list, const std::vector<uint8_t>& bytes) {
    TSpanStream in(bytes);
    list.LoadFromStream(in);
  }

  test::TScripterDriver game_;
};

TEST_F(TeleportTest, ANewGameKnowsOnlyTheEscapePointSoTeleportSkillsWaitForATarget) {
  game_.Begin();
  TLcfSkillItem teleport;
  teleport.Type = 1;
  EXPECT_EQ(Teleport().Count(), 1);
  EXPECT_EQ(Teleport().GetEscapePoint()->ID, 0);
  // The escape point is already in the list here, so it does not count as a target for a skill of
  // Type 1.
  EXPECT_FALSE(game_.Save().LcfgPartyInfo->FieldSkillUsable(teleport));
  Teleport().AddTarget(3, 4, 5, false, 0);
  EXPECT_TRUE(game_.Save().LcfgPartyInfo->FieldSkillUsable(teleport));
}

TEST_F(TeleportTest, ATargetAddedTwiceKeepsOneEntryWithTheLaterValues) {
  game_.Begin();
  Teleport().AddTarget(3, 4, 5, false, 0);
  Teleport().AddTarget(3, 6, 7, true, 9);
  // Two entries are the escape point and map 3. The second AddTarget overwrote the first one in
  // place.
  ASSERT_EQ(Teleport().Count(), 2);
  const TLcfgTeleportItem& target = *Teleport().FindTarget(3);
  EXPECT_EQ(target.TargetMapId, 3);
  EXPECT_EQ(target.TargetX, 6);
  EXPECT_EQ(target.TargetY, 7);
  EXPECT_EQ(target.SetsSwitch, 1);
  EXPECT_EQ(target.SwitchId, 9);
  Teleport().RemoveTarget(3);
  EXPECT_EQ(Teleport().FindTarget(3), nullptr);
}

TEST_F(TeleportTest, TheEscapePointIsNeverRemovedNorDisplaced) {
  game_.Begin();
  // Ids of 0 and below are refused by AddTarget and ignored by RemoveTarget, so the count stays 1
  // through these four calls.
  Teleport().AddTarget(0, 1, 1, false, 0);
  Teleport().AddTarget(-4, 1, 1, false, 0);
  Teleport().RemoveTarget(0);
  Teleport().RemoveTarget(-4);
  ASSERT_EQ(Teleport().Count(), 1);
  EXPECT_EQ(Teleport().GetEscapePoint()->ID, 0);

  // A saved list with entries below the escape point and without one.
  TLcfgTeleport saved(game_.Save());
  // GetOrCreate accepts an id that AddTarget refuses, which is how the saved list gets an entry at
  // -7. It now holds -7, 0 and 2.
  saved.GetOrCreate(-7)->TargetMapId = 4;
  saved.GetOrCreate(2)->TargetMapId = 2;
  saved.GetEscapePoint()->TargetMapId = 6;
  LoadList(Teleport(), SavedList(saved));
  // Loading drops -7 and keeps 0 and 2, so the escape point stands at index 0 and the target at
  // index 1.
  ASSERT_EQ(Teleport().Count(), 2);
  EXPECT_EQ(Teleport().GetEscapePoint()->TargetMapId, 6);
  EXPECT_EQ(Teleport().GetItem(1)->ID, 2);
  EXPECT_EQ(game_.Save().EscapeMapId(), 6);

  // With entry 0 gone from the bytes, loading has to make a fresh escape point: its map is 0, not
  // the 6 left from the load before.
  saved.Remove(0);
  LoadList(Teleport(), SavedList(saved));
  ASSERT_NE(Teleport().GetEscapePoint(), nullptr);
  EXPECT_EQ(Teleport().GetEscapePoint()->TargetMapId, 0);
  EXPECT_EQ(game_.Save().TeleportTargetCount(), 2);

  const std::vector<uint8_t> bytes = SavedList(saved);
  // Each shorter prefix is loaded over the result of the one before. Whether the read throws or
  // ends early, an escape point must exist afterwards.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    try {
      LoadList(Teleport(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
    } catch (const EReadError&) {
    }
    ASSERT_NE(Teleport().GetEscapePoint(), nullptr) << cut;
  }
}

TEST_F(TeleportTest, TeleportingTakesThePartyToTheMapOrTheAreasParentFacingDown) {
  game_.Draw();
  test::DrawMap(game_.Driver.Game, 2, {});
  // Map 3 is an area below map 2, so a target naming 3 has to land the party on 2, at the target's
  // own coordinates.
  game_.Driver.Game.AddMap(3, 2);
  game_.Driver.Game.MapTree.Find(3)->Type = TLcfMapTreeItem::kArea;
  game_.Begin();
  TLcfgParty& party = *game_.Save().LcfgParty;
  // The party looks left first, so that facing down afterwards can only come from the teleport.
  party.Direction = party.Facing = drLeft;
  Teleport().AddTarget(3, 7, 8, true, 12);
  Teleport().FindTarget(3)->TeleportParty();
  EXPECT_EQ(party.MapId, 2);
  EXPECT_EQ(party.X(), 7);
  EXPECT_EQ(party.Y(), 8);
  EXPECT_EQ(party.Direction, drDown);
  EXPECT_EQ(party.Facing, drDown);
  EXPECT_EQ(game_.System().GetSwitch(12), 1);

  // The flag before the id decides about the switch: with false, id 13 is stored but the switch
  // stays 0.
  Teleport().AddTarget(1, 2, 3, false, 13);
  Teleport().FindTarget(1)->TeleportParty();
  EXPECT_EQ(party.MapId, 1);
  EXPECT_EQ(game_.System().GetSwitch(13), 0);
}

TEST_F(TeleportTest, ArrivingRefreshesTheMapEventsPages) {
  game_.Draw({"1"});
  // Page 2 needs switch 12, which the teleport itself turns on. No frame is run in between, so
  // TeleportParty must set the switch and choose the pages anew in the same call.
  game_.Page(1, 2).Condition.Flags = TLcfEventCondition::kSwitchA;
  game_.Page(1, 2).Condition.SwitchA = 12;
  game_.Begin();
  Teleport().AddTarget(1, 2, 3, true, 12);
  Teleport().FindTarget(1)->TeleportParty();
  EXPECT_EQ(game_.Event(1).GetPageId(), 2);
}

// ---- common events

class CommonEventTest : public testing::Test {
protected:
  TLcfgCommonEvent& CommonEvents() { return *game_.Save().LcfgCommonEvent; }

  test::TScripterDriver game_;
};

TEST_F(CommonEventTest, AutoStartNeedsItsTriggerItsSwitchAndMoreThanTheEndLine) {
  game_.Draw();
  // The arguments are id, trigger, script and switch. Trigger 3 is the auto start, so event 1
  // qualifies at once, while event 2 waits for switch 5 and event 4 has nothing but its end line.
  game_.AddCommonEvent(1, 3, "22410");
  game_.AddCommonEvent(2, 3, "22410", 5);
  game_.AddCommonEvent(3, 4, "22410");
  game_.AddCommonEvent(4, 3, "");
  game_.AddCommonEvent(6, 5, "22410");
  game_.Begin();
  ASSERT_EQ(CommonEvents().Count(), 5);
  // GetItem goes by position, not by id: there is no event 5, so id 6 stands at index 4 and index
  // 5 throws.
  EXPECT_EQ(CommonEvents().GetItem(4)->ID, 6);
  EXPECT_THROW(CommonEvents().GetItem(5), Exception);
  const std::vector<bool> before{true, false, false, false, false};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(CommonEvents().GetItem(i)->IsAutoStart(), before[i]) << i;
  game_.System().SetSwitch(5, 1);
  EXPECT_TRUE(CommonEvents().GetItem(1)->IsAutoStart());
}

TEST_F(CommonEventTest, AParallelCommonEventWhoseSwitchTurnsOffKeepsItsPlace) {
  game_.Draw();
  game_.AddCommonEvent(1, 4, "22410\nSetMessageOptions\n22410", 5);
  game_.AddCommonEvent(2, 4, "22410", 0);
  game_.Begin();
  TLcfgRegularScripter& scripter = *CommonEvents().GetItem(0)->Scripter;
  game_.System().SetSwitch(5, 1);
  // An open box that does not close by itself holds the script at its second line, index 1.
  game_.Window().State = TState::Open;
  game_.Window().AutoClose = false;
  game_.Driver.RunFrame();
  ASSERT_TRUE(scripter.IsRunning());
  EXPECT_EQ(scripter.TopFrame().Index, 1) << "held by the box at its message";
  EXPECT_EQ(scripter.TopFrame().EventId, 0);
  EXPECT_TRUE(CommonEvents().GetItem(1)->Scripter->IsRunning()) << "no switch: always runs";

  game_.System().SetSwitch(5, 0);
  // The box is hidden now and holds nothing back, so the index staying at 1 over three frames is
  // due to the switch alone.
  game_.Window().State = TState::Hidden;
  game_.Driver.RunFrames(3);
  EXPECT_EQ(scripter.TopFrame().Index, 1);

  game_.System().SetSwitch(5, 1);
  scripter.MeasureTime = 1;
  game_.Driver.RunFrame();
  EXPECT_EQ(scripter.TimeCount, 3) << "the message, its next line and the end: from where it stood";
  EXPECT_EQ(scripter.TopFrame().Index, 0);
}

TEST_F(CommonEventTest, SavedRecordsLoadOnlyForTheSameDatabaseAndOnlyForItsCommonEvents) {
  game_.Draw();
  game_.AddCommonEvent(1, 4, CheapLines(3));
  game_.AddCommonEvent(2, 4, CheapLines(3));
  game_.Begin();
  TLcfgParty& party = *game_.Save().LcfgParty;

  TLcfgCommonEvent saved(game_.Save());
  saved.Reset();
  saved.GetItem(1)->Scripter->Start(0, test::ScriptText(CheapLines(4)));
  // Index 2 marks this record, so that a restored script can be told from a fresh one.
  saved.GetItem(1)->Scripter->TopFrame().Index = 2;
  saved.GetOrCreate(9)->Scripter->Start(0, test::ScriptText(CheapLines(1)));
  // Remove takes an id while GetItem(1) above takes a position: this drops event 1 and leaves
  // event 2 with its running script.
  saved.Remove(1);
  TMemoryStream out;
  saved.SaveToStream(out);
  const std::vector<uint8_t> bytes = out.Bytes();
  // Reading uses a stream up, so each load opens a new one over the same bytes.
  const auto load = [&] {
    TSpanStream in(bytes);
    CommonEvents().LoadFromStream(in);
  };

  load();
  ASSERT_EQ(CommonEvents().Count(), 2) << "9 is dropped, 1 made fresh";
  EXPECT_FALSE(CommonEvents().GetItem(0)->Scripter->IsRunning());
  ASSERT_TRUE(CommonEvents().GetItem(1)->Scripter->IsRunning());
  EXPECT_EQ(CommonEvents().GetItem(1)->Scripter->TopFrame().Index, 2);

  // A changed count stands for another database. The first load cannot tell "left alone" from
  // "loaded again", as event 2 is already running; after Reset, a script that is still not running
  // shows that the records were skipped.
  party.DataBaseSaveCount += 1;
  load();
  ASSERT_EQ(CommonEvents().Count(), 2);
  EXPECT_TRUE(CommonEvents().GetItem(1)->Scripter->IsRunning()) << "the records stay as they were";
  CommonEvents().Reset();
  load();
  EXPECT_FALSE(CommonEvents().GetItem(1)->Scripter->IsRunning());

  // The count has to match again, or the cut streams would be skipped before their records are
  // read. Even an empty stream must leave one entry for each of the two events.
  party.DataBaseSaveCount -= 1;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TSpanStream in(std::span<const uint8_t>(bytes.data(), cut));
    try {
      CommonEvents().LoadFromStream(in);
    } catch (const EReadError&) {
    }
    ASSERT_EQ(CommonEvents().Count(), 2) << cut;
  }
}

}  // namespace
}  // namespace kestrel

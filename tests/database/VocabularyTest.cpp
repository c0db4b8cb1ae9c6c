/*
 * Checks which chunks the vocabulary record has, where each text lands, and how the switch and
 * variable name lists load. Most vocabulary tests fill each chunk with its own number, so a text
 * in the wrong field names the chunk it came from. Vocabulary texts are stored even when empty,
 * whereas an unnamed switch stores no name chunk at all.
 */
#include <gtest/gtest.h>

#include <set>

#include "database/LD_Switch.h"
#include "database/LD_Variable.h"
#include "database/LD_Vocabulary.h"
#include "database/StreamUtils.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::LoadHex;
using test::SavedHex;

std::set<int32_t> VocabularyIds() {
  std::set<int32_t> ids{2, 38, 39, 92, 93, 95, 110, 112, 114, 115, 146, 147, 148, 151, 152, 153};
  for (int32_t id = 4; id <= 37; ++id) ids.insert(id);
  // Three shop message sets of eleven texts each: 41 to 51, 54 to 64 and 67 to 77.
  for (int32_t first : {41, 54, 67})
    for (int32_t k = 0; k < 11; ++k) ids.insert(first + k);
  // Two inn sets of five texts each, 80 to 84 and 85 to 89, with no gap between them.
  for (int32_t id = 80; id <= 89; ++id) ids.insert(id);
  for (int32_t id = 101; id <= 108; ++id) ids.insert(id);
  for (int32_t id = 117; id <= 140; ++id) ids.insert(id);
  return ids;
}

// A vocabulary whose every chunk from 1 to 160 holds its own id in decimal.
void LoadNumbered(TLcfVocabulary& vocabulary) {
  TMemoryStream s;
  // The range takes in ids without a field, such as 40, which the reader has to skip without
  // losing its place.
  for (int32_t id = 1; id <= 160; ++id) {
    WriteVarInt(s, static_cast<uint32_t>(id), false);
    WriteLenString(s, std::to_string(id));
  }
  // A chunk id of 0 ends the record.
  WriteVarInt(s, 0, false);
  s.SetPosition(0);
  vocabulary.LoadFromStream(s);
}

TEST(Vocabulary, EveryStringChunkIsAlwaysWritten) {
  const std::set<int32_t> expected = VocabularyIds();
  // Guards the hand-written id list: 16 single ids plus runs of 34, 8 and 24 make 82, then the
  // shop and inn sets add 33 and 10, for 125.
  ASSERT_EQ(expected.size(), 82u + 3 * 11 + 2 * 5);

  TLcfVocabulary vocabulary;
  TCatalogVarData var;
  std::set<int32_t> described;
  for (int32_t id = 1; id <= 999; ++id) {
    // var is reused from one id to the next, so the call has to reset Kind to fkNone for an id
    // without a field; a stale fkString would add that id to the result.
    vocabulary.GetVarData(id, var, false);
    if (var.Kind == fkNone) continue;
    EXPECT_EQ(var.Kind, fkString) << id;
    EXPECT_FALSE(var.OmitIfEmpty) << id;
    described.insert(id);
  }
  EXPECT_EQ(described, expected);

  // At its defaults every chunk is written empty, in id order.
  TMemoryStream written;
  // std::set iterates in ascending order, which is the order the writer must follow.
  for (int32_t id : expected) {
    WriteVarInt(written, static_cast<uint32_t>(id), false);
    WriteVarInt(written, 0, false);
  }
  WriteVarInt(written, 0, false);
  EXPECT_EQ(SavedHex(vocabulary), test::ToHex(written.Bytes()));
}

TEST(Vocabulary, ChunksLandInTheirFields) {
  TLcfVocabulary v;
  LoadNumbered(v);
  const struct {
    const std::string* field;
    const char* id;
  } cases[] = {
      {&v.Term2, "2"},    {&v.Term4, "4"},    {&v.Term37, "37"},  {&v.Term38, "38"},  {&v.Term39, "39"},
      {&v.Shops[0].Greeting, "41"},           {&v.Shops[0].SoldMessage, "51"},
      {&v.Shops[1].Greeting, "54"},           {&v.Shops[1].BoughtMessage, "61"},
      {&v.Shops[2].FollowUp, "68"},           {&v.Shops[2].SoldMessage, "77"},
      {&v.Inns[0].PricePrefix, "80"},         {&v.Inns[0].LeaveChoice, "84"},
      {&v.Inns[1].PricePrefix, "85"},         {&v.Inns[1].StayChoice, "88"},
      {&v.Term92, "92"},  {&v.Term95, "95"},  {&v.Term101, "101"}, {&v.Term108, "108"}, {&v.Term110, "110"},
      {&v.Term112, "112"}, {&v.Term114, "114"}, {&v.Term117, "117"}, {&v.Term140, "140"}, {&v.Term146, "146"},
      {&v.Term153, "153"},
  };
  // A text's place in its set is its id less the set's first: 61 - 54 = 7 for BoughtMessage.
  for (const auto& c : cases) EXPECT_EQ(*c.field, c.id);

  // Ids between the sets (40, 52, 53, 90, 91, 94, ...) have no field; the rest round-trips.
  TLcfVocabulary again;
  LoadHex(again, SavedHex(v));
  EXPECT_EQ(SavedHex(again), SavedHex(v));
}

TEST(Vocabulary, MessageSetOutOfRangeAnswersTheFirstSet) {
  TLcfVocabulary v;
  // With distinct texts in every set, the greeting or price prefix alone tells which set was
  // answered.
  LoadNumbered(v);
  const struct {
    int32_t kind;
    const char* shop;  // greeting of the set answered
    const char* inn;
  } cases[] = {
      {0, "41", "80"}, {1, "54", "85"}, {2, "67", "80"}, {3, "41", "80"},
      {-1, "41", "80"}, {INT32_MAX, "41", "80"}, {INT32_MIN, "41", "80"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(v.GetShop(c.kind), nullptr);
    EXPECT_EQ(v.GetShop(c.kind)->Greeting, c.shop) << c.kind;
    EXPECT_EQ(v.GetInn(c.kind)->PricePrefix, c.inn) << c.kind;
  }
}

TEST(SwitchAndVariableNames, CatalogsLoadEveryItemNamedOrNot) {
  // 50 switches, names on items 2 and 50 only.
  TMemoryStream s;
  WriteVarInt(s, 50, false);
  for (int32_t id = 1; id <= 50; ++id) {
    WriteVarInt(s, static_cast<uint32_t>(id), false);
    // An unnamed item is just its ID and a closing 00, yet it must still count as an item.
    if (id == 2 || id == 50) {
      WriteVarInt(s, 1, false);
      WriteLenString(s, "Door" + std::to_string(id));
    }
    WriteVarInt(s, 0, false);
  }
  TLcfSwitch switches;
  s.SetPosition(0);
  switches.LoadFromStream(s);
  ASSERT_EQ(switches.Count(), 50);
  EXPECT_EQ(switches.GetByID(2)->Name, "Door2");
  EXPECT_EQ(switches.GetByID(50)->Name, "Door50");
  EXPECT_EQ(switches.GetByID(1)->Name, "");
  // The names list written above must come back byte for byte, which also shows that empty names
  // are left out.
  EXPECT_EQ(SavedHex(switches), test::ToHex(s.Bytes()));

  TLcfVariable variables;
  // The same bytes are read a second time, as both lists share one layout.
  s.SetPosition(0);
  variables.LoadFromStream(s);
  EXPECT_EQ(variables.Count(), 50);
  EXPECT_EQ(variables.GetByID(2)->Name, "Door2");

  for (int32_t bad : {0, 51, -1}) {
    try {
      switches.GetByID(bad);
      // ADD_FAILURE lets the loop go on to the remaining ids, where FAIL would leave the test.
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Event script referenced a switch that does not exist.");
    }
    try {
      variables.GetByID(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Event script referenced a variable that does not exist.");
    }
  }
}

}  // namespace
}  // namespace kestrel

/*
 * Pins the stored bytes of map events, their pages, conditions, move routes and script lines, and
 * checks that loading reverses them. Records are chunks of ID, size and payload, closed by a 00
 * byte, with numbers in 7-bit groups, highest first. An event holds a catalog of pages, and a page
 * holds one condition, route and script, so a load error deep inside has to travel up to the event
 * catalog. The tests compare saved hex with golden strings, load those and save again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "database/LD_Event.h"
#include "tests/database/RecordTestUtil.h"

namespace kestrel {
namespace {

using test::Hex;
using test::HexBytes;
using test::LoadHex;
using test::SavedHex;

// Chunk 02 holds 7 bytes: flags 0, hero 1 and its own closing 00. Pattern (18), move frequency
// (20) and move speed (25) are absent because they stand at their defaults 1, 3 and 3. Chunk 33
// gives the byte size of the script in chunk 34, here 4.
const char* const kDefaultPage =
    "02 07 01 01 00 07 01 01 00 "                                       // condition: flags, hero 1
    "17 01 02 19 01 00 1F 01 00 21 01 00 22 01 00 23 01 00 24 01 00 "  // one-byte fixed fields
    "29 03 0C 00 00 "                                                   // route: empty blob
    "33 01 04 34 04 00 00 00 00 "                                       // script: the end line
    "00";

TEST(EventCondition, DefaultsAndTheHeroIdOmittedAtZero) {
  TLcfEventCondition condition;
  EXPECT_EQ(condition.Flags, 0);
  EXPECT_EQ(condition.SwitchA, 1);
  EXPECT_EQ(condition.SwitchB, 1);
  EXPECT_EQ(condition.VariableID, 1);
  EXPECT_EQ(condition.VariableValue, 0);
  EXPECT_EQ(condition.ItemID, 1);
  EXPECT_EQ(condition.HeroID, 1);
  EXPECT_EQ(condition.CompareOperator, 1);
  // The flags are always written; a hero ID of 1 is written, one of 0 is not and reads back as 1.
  EXPECT_EQ(SavedHex(condition), "01 01 00 07 01 01 00");
  condition.HeroID = 0;
  EXPECT_EQ(SavedHex(condition), "01 01 00 00");
  TLcfEventCondition loaded;
  LoadHex(loaded, SavedHex(condition));
  EXPECT_EQ(loaded.HeroID, 1);

  // Switch B stays at its default 1, so chunk 03 is missing from the golden bytes. -2 is stored as
  // an unsigned 32-bit value in five groups, and 200 becomes 81 48, that is 1 x 128 + 72.
  condition.Flags = TLcfEventCondition::kSwitchA | TLcfEventCondition::kTimer2;
  condition.SwitchA = 12;
  condition.SwitchB = 1;
  condition.VariableID = 3;
  condition.VariableValue = -2;
  condition.ItemID = 4;
  condition.HeroID = 6;
  condition.TimerSeconds = 90;
  condition.Timer2Seconds = 200;
  condition.CompareOperator = 5;
  const std::string golden =
      "01 01 41 02 01 0C 04 01 03 05 05 8F FF FF FF 7E 06 01 04 07 01 06 08 01 5A 09 02 81 48 0A 01 05 00";
  EXPECT_EQ(SavedHex(condition), Hex(golden));
  LoadHex(loaded, golden);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
  EXPECT_EQ(loaded.VariableValue, -2);
  EXPECT_EQ(loaded.Timer2Seconds, 200);
}

TEST(EventPage, DefaultPageStoredForm) {
  TLcfEventPageItem page(1);
  EXPECT_EQ(page.Facing, 2);
  EXPECT_EQ(page.Pattern, 1);
  EXPECT_EQ(page.MoveFrequency, 3);
  EXPECT_EQ(page.MoveSpeed, 3);
  EXPECT_EQ(page.MoveRoute.Repeat, 1);
  EXPECT_EQ(page.Lines.Count(), 1);
  EXPECT_EQ(SavedHex(page), Hex(kDefaultPage));

  // A page with no chunks at all reads as the defaults.
  TLcfEventPageItem loaded;
  // A non-default value shows that loading resets the page first: a leftover facing of 0 would be
  // saved as 17 01 00 instead of 17 01 02.
  loaded.Facing = 0;
  LoadHex(loaded, "00");
  EXPECT_EQ(SavedHex(loaded), Hex(kDefaultPage));
}

TEST(EventPage, EveryFieldRoundTrips) {
  TLcfEventPageItem page(2);
  page.Condition.Flags = TLcfEventCondition::kItem;
  page.Condition.ItemID = 9;
  page.SpriteName = "Hero";
  page.SpriteIndex = 5;
  page.Facing = 3;
  page.Pattern = 0;
  page.Transparent = 1;
  page.MoveType = 6;
  page.MoveFrequency = 8;
  page.Trigger = 4;
  page.Priority = 2;
  page.Overlap = 1;
  page.AnimationType = 5;
  page.MoveSpeed = 6;
  // Command 20 (32 in decimal) takes a switch ID, here 5, and 0B is a second command without one,
  // so three bytes make two commands.
  const auto route = HexBytes("20 05 0B");
  page.MoveRoute.SetData(route.data(), route.size());
  page.MoveRoute.Repeat = 0;
  TLcfEventScriptLine line;
  line.Code = 10110;
  line.Text = "Hello";
  // A new page already has its end line. After clearing, memory holds just the text line; saving
  // appends the end line again, which is why the loaded page has two.
  page.Lines.Clear();
  page.Lines.Add(line);

  const std::string golden =
      "02 0A 01 01 08 06 01 09 07 01 01 00 "
      "15 04 48 65 72 6F 16 01 05 17 01 03 18 01 00 19 01 01 "
      "1F 01 06 20 01 08 21 01 04 22 01 02 23 01 01 24 01 05 25 01 06 "
      "29 0C 0B 01 03 0C 03 20 05 0B 15 01 00 00 "
      "33 01 0E 34 0E CE 7E 00 05 48 65 6C 6C 6F 00 00 00 00 00 "
      "00";
  EXPECT_EQ(SavedHex(page), Hex(golden));

  TLcfEventPageItem loaded;
  LoadHex(loaded, golden);
  EXPECT_EQ(SavedHex(loaded), Hex(golden));
  EXPECT_EQ(loaded.Condition.ItemID, 9);
  EXPECT_EQ(loaded.SpriteName, "Hero");
  EXPECT_EQ(loaded.MoveType, 6);
  EXPECT_EQ(loaded.Trigger, 4);
  ASSERT_EQ(loaded.MoveRoute.Count(), 2);
  EXPECT_EQ(loaded.MoveRoute.Commands(0)->SwitchID, 5);
  EXPECT_EQ(loaded.MoveRoute.Repeat, 0);
  ASSERT_EQ(loaded.Lines.Count(), 2);
  EXPECT_EQ(loaded.Lines.Lines(0)->Text, "Hello");
}

TEST(EventPage, BrokenRouteOrScriptFailsTheEventLoad) {
  // The route data ends after command 20, before its switch ID; the script ends after two values,
  // before the text size. The chunk sizes themselves are right, so the error has to come from
  // reading the contents.
  for (const char* hex : {"29 07 0B 01 01 0C 01 20 00", "33 01 02 34 02 01 00"}) {
    TLcfEvent events;
    events.Reset(2);
    // One event whose page 1 carries the broken chunk.
    const auto pageList = HexBytes(std::string("01 01 ") + hex + " 00");
    // Event count 1, event ID 1, then the pages chunk 05. The page lists are 12 and 10 bytes long,
    // so the size fits one byte; from 128 on it would need two groups.
    std::vector<uint8_t> stream = {0x01, 0x01, 0x05, static_cast<uint8_t>(pageList.size())};
    stream.insert(stream.end(), pageList.begin(), pageList.end());
    stream.push_back(0x00);
    TMemoryStream input(stream);
    EXPECT_THROW(events.LoadFromStream(input), EReadError) << hex;
    EXPECT_EQ(events.Count(), 0) << hex;
  }
}

TEST(Event, NewEventHasOnePageAndLoadsItsPages) {
  TLcfEventItem event(4);
  EXPECT_EQ(event.ID, 4);
  ASSERT_EQ(event.Pages.Count(), 1);
  EXPECT_EQ(event.Pages.Items(0)->ID, 1);
  // 2F is 47: one byte for the page count, one for the page ID and 45 for the default page.
  EXPECT_EQ(SavedHex(event), Hex(std::string("05 2F 01 01 ") + kDefaultPage + " 00"));

  // Name and position; no pages chunk keeps the one default page.
  event.Pages.Reset(3);
  LoadHex(event, "01 03 4E 50 43 02 01 07 03 02 81 00 00");
  EXPECT_EQ(event.Name, "NPC");
  EXPECT_EQ(event.X, 7);
  EXPECT_EQ(event.Y, 128);
  EXPECT_EQ(event.Pages.Count(), 1);

  // Pages stored out of order come back sorted; an empty pages catalog stays empty.
  LoadHex(event, "05 08 02 03 00 01 17 01 01 00 00");
  // Page 3 was stored first and without chunks, so it takes the default facing 2; page 1 came
  // second with facing 1.
  ASSERT_EQ(event.Pages.Count(), 2);
  EXPECT_EQ(event.Pages.Items(0)->ID, 1);
  EXPECT_EQ(event.Pages.Items(0)->Facing, 1);
  EXPECT_EQ(event.Pages.Items(1)->ID, 3);
  EXPECT_EQ(event.Pages.Items(1)->Facing, 2);
  LoadHex(event, "05 01 00 00");
  EXPECT_EQ(event.Pages.Count(), 0);
}

TEST(Event, LookupsRaiseTheirMessage) {
  TLcfEvent events;
  events.Reset(2);
  events.Find(2)->Pages.Reset(3);
  EXPECT_EQ(events.GetByID(2)->ID, 2);
  EXPECT_EQ(events.GetByIndex(0)->ID, 1);
  EXPECT_EQ(events.GetByID(2)->Pages.GetByID(3)->ID, 3);
  EXPECT_EQ(events.GetByID(2)->Pages.GetByIndex(1)->ID, 2);

  const TLcfEventPage& pages = events.Find(2)->Pages;
  // IDs start at 1 and indexes at 0, so with two events ID 3 and index 2 are the first values past
  // the end. The lambdas delay each lookup until the message check runs it.
  const struct {
    std::function<void()> lookup;
    const char* message;
  } cases[] = {
      {[&] { events.GetByID(3); }, "Event script referenced an event that does not exist."},
      {[&] { events.GetByID(0); }, "Event script referenced an event that does not exist."},
      {[&] { events.GetByIndex(2); }, "Event script referenced an event that does not exist."},
      {[&] { events.GetByIndex(-1); }, "Event script referenced an event that does not exist."},
      {[&] { pages.GetByID(4); }, "Event script referenced an event page that does not exist."},
      {[&] { pages.GetByIndex(3); }, "Event script referenced an event page that does not exist."},
      {[&] { pages.GetByIndex(-1); }, "Event script referenced an event page that does not exist."},
  };
  for (const auto& c : cases) {
    test::ExpectMessage(c.lookup, c.message);
  }
}

TEST(Event, MapEventsRoundTrip) {
  TLcfEvent events;
  events.Reset(2);
  auto* first = events.Find(1);
  first->Name = "Door";
  first->X = 3;
  first->Pages.AddNext()->SpriteName = "Gate";
  first->Pages.Find(2)->Lines.Clear();  // saved with its end line
  TLcfMoveRouteItem command;
  command.Code = 32;
  command.SwitchID = 2;
  events.Find(2)->Pages.Find(1)->MoveRoute.Add(command);

  TLcfEvent loaded;
  // Saving supplies the end line that page 2 lacks in memory, so the loaded page has one line and
  // both saves still give equal bytes.
  LoadHex(loaded, SavedHex(events));
  EXPECT_EQ(SavedHex(loaded), SavedHex(events));
  EXPECT_EQ(loaded.Find(1)->Pages.Find(2)->SpriteName, "Gate");
  EXPECT_EQ(loaded.Find(1)->Pages.Find(2)->Lines.Count(), 1);
  EXPECT_EQ(loaded.Find(2)->Pages.Find(1)->MoveRoute.Commands(0)->SwitchID, 2);
}

}  // namespace
}  // namespace kestrel

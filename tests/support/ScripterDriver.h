#pragma once
// The interpreters on the map frame driver, for tests, fuzz targets and benchmarks: a game folder
// with map 1, its events and the common events a test adds, a save data that answers its own links,
// the fake message box and a recording field scene; scripts written as text.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/DataBaseObj.h"
#include "database/LD_CmnEvent.h"
#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Scripter.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"
#include "tests/support/ScriptText.h"

namespace kestrel::test {

// A script of n lines that no handler runs, then the end line.
inline std::string CheapLines(int32_t n) {
  std::string text;
  for (int32_t i = 0; i < n; ++i) text += "22410\n";
  return text;
}

class TScripterDriver {
public:
  TScripterDriver() : Driver(TDriverLinks::SaveData) {}

  // Before Begin: a common event of the database.
  TLcfCommonEventItem& AddCommonEvent(int32_t id, uint8_t trigger, std::string_view script, int32_t switchId = 0) {
    TLcfCommonEventItem& item = *Driver.Game.Database.LcfCommonEvent.GetOrCreate(id);
    item.Trigger = trigger;
    item.HasSwitch = switchId != 0 ? 1 : 0;
    item.SwitchID = switchId;
    SetScript(item, script);
    return item;
  }
  // Before Begin: page 1 (made when missing) of map event id of the rows.
  TLcfEventPageItem& Page(int32_t eventId, int32_t pageId = 1) {
    return *Driver.Game.Map(1).Events.GetOrCreate(eventId)->Pages.GetOrCreate(pageId);
  }
  // Map 1 of the rows; then Page and AddCommonEvent; then Begin.
  void Draw(const std::vector<std::string>& rows = {"1"}) { DrawMap(Driver.Game, 1, rows); }
  // A small game for scripts to act on: map 1 with events 1 (started by the action key) and 2
  // (parallel), common events 1 (called), 2 (auto start on switch 1) and 3 (parallel on switch 2),
  // heroes 1-3, items 1-3, troop 1 with a battle page, map 2 beside it; not begun yet.
  void DrawSampleGame() {
    Draw({"..1..", "#...2"});
    DrawMap(Driver.Game, 2, {"1"});
    SetScript(Page(1), "22410\n22410");
    Page(2).Trigger = 4;
    SetScript(Page(2), "22410");
    AddCommonEvent(1, 5, "22410\n22410");
    AddCommonEvent(2, 3, "22410\n22410", 1);
    AddCommonEvent(3, 4, "22410", 2);
    TLcfDataBase& db = Driver.Game.Database;
    for (int32_t id = 1; id <= 3; ++id) {
      db.LcfPlayer.GetOrCreate(id);
      db.LcfItem.GetOrCreate(id);
    }
    TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(1);
    troop.Pages.GetOrCreate(1)->Trigger.Flags = TLcfBattleEventTrigger::kSwitchA;
    SetScript(*troop.Pages.GetOrCreate(1), "22410");
  }
  // The game written and loaded, the party on (px, py) of map 1, entered; the party holds the save
  // counts of the map and the database, as a game saved now would.
  void Begin(int32_t px = 10, int32_t py = 10) {
    if (!drawn()) Draw();
    Driver.Game.Write();
    Driver.Load();
    Driver.Enter(1, px, py);
    Driver.Party().MapSaveCount = Driver.Fake.Map.SaveCount;
    Driver.Party().DataBaseSaveCount = Driver.Fake.DataBase.LcfSystem.SaveCount;
  }

  TLcfgSaveData& Save() { return *Driver.Save; }
  TLcfgScripter& Scripter() { return *Driver.Save->LcfgScripter; }
  TLcfgEventItem& Event(int32_t id) { return *Driver.Map().Events.Find(id); }
  TLcfgSystem& System() { return Driver.System(); }
  TFakeMessageWindow& Window() { return Driver.Window; }
  TMultiInput& Input() { return Driver.Fake.Input; }
  // A frame of the script on top of the foreground interpreter's stack.
  TLcfgScriptData& Push(std::string_view script, int32_t eventId = 0) {
    return Scripter().PushFrame(ScriptText(script), eventId);
  }

  TMapFrameDriver Driver;

private:
  bool drawn() {
    try {
      Driver.Game.Map(1);
      return true;
    } catch (const std::out_of_range&) {
      return false;
    }
  }
};

}  // namespace kestrel::test

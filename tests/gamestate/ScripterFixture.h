#pragma once
// The interpreters on the map frame driver: a game folder with map 1, its events and the common
// events a test adds, a save data that answers its own links, the fake message box and a recording
// field scene; scripts written as text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  TScripterDriver() : Driver(false) {}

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
  // The game written and loaded, the party on (px, py) of map 1, entered.
  void Begin(int32_t px = 10, int32_t py = 10) {
    if (!drawn()) Draw();
    Driver.Game.Write();
    Driver.Load();
    Driver.Enter(1, px, py);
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

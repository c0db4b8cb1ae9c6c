#pragma once
// What the battle and the menu read from chunks that the battle settings, items and terrains keep by
// number only: where a lost battle goes, how medicine heals, how a terrain's frame backdrop scrolls.
#include <cstdint>
#include <string>

#include "database/LD_Battle.h"
#include "database/LD_Ground.h"
#include "database/LD_Item.h"

namespace kestrel {

// Battle settings: the layout (chunk 7: 0, 1 or 2), small windows (chunk 20), transparent windows
// (chunk 24).
inline int32_t BattleLayout(const TLcfBattle& settings) { return settings.Field7; }
inline bool SmallBattleWindows(const TLcfBattle& settings) { return settings.Field20 == 1; }
inline bool TransparentBattleWindows(const TLcfBattle& settings) { return settings.Field24 != 0; }
// A lost encounter: teleport (chunk 6) to the place of chunks 26-29, the common event of chunk 15;
// the game goes on after a defeat (chunk 25).
inline bool DefeatTeleports(const TLcfBattle& settings) { return settings.Field6 != 0; }
inline bool ContinuesAfterDefeat(const TLcfBattle& settings) { return settings.Field25 != 0; }
inline int32_t DefeatMap(const TLcfBattle& settings) { return settings.Field26; }
inline int32_t DefeatX(const TLcfBattle& settings) { return settings.Field27; }
inline int32_t DefeatY(const TLcfBattle& settings) { return settings.Field28; }
inline int32_t DefeatFacing(const TLcfBattle& settings) { return settings.Field29; }
inline int32_t DefeatCommonEvent(const TLcfBattle& settings) { return settings.Field15; }

// Medicine: the whole party (chunk 31), HP percent and amount (32, 33), SP percent and amount
// (34, 35), fallen heroes only (38).
inline bool ActsOnWholeParty(const TLcfItemItem& item) { return item.Field31 != 0; }
inline int32_t HealHpPercent(const TLcfItemItem& item) { return item.Field32; }
inline int32_t HealHpAmount(const TLcfItemItem& item) { return item.Field33; }
inline int32_t HealSpPercent(const TLcfItemItem& item) { return item.Field34; }
inline int32_t HealSpAmount(const TLcfItemItem& item) { return item.Field35; }
inline bool ForFallenHeroesOnly(const TLcfItemItem& item) { return item.Field38 != 0; }
// Weapons and armour: 0 inflicts the named conditions, other values cure them (chunk 68); the rate
// of either (chunk 67).
inline int32_t ConditionSetting(const TLcfItemItem& item) { return item.Field68; }
inline int32_t ConditionRate(const TLcfItemItem& item) { return item.Field67; }
// A skill item names its skill in the battle message box itself (chunk 51).
inline bool ShowsSkillMessage(const TLcfItemItem& item) { return item.Field51 != 0; }

// Terrain: backdrop mode (chunk 17: 1 frames; chunk 5 is the boat's passage); the first frame (21-25:
// picture, horizontal and vertical scroll, their speeds); a second frame (30) likewise (31-35).
struct TBackdropFrame {
  std::string Picture;
  bool ScrollX = false;
  bool ScrollY = false;
  int32_t SpeedX = 0;
  int32_t SpeedY = 0;
};
inline bool HasFrameBackdrop(const TLcfGroundItem& terrain) { return terrain.Field17 == 1; }
inline bool HasSecondFrame(const TLcfGroundItem& terrain) { return terrain.Field30 != 0; }
inline TBackdropFrame FirstFrame(const TLcfGroundItem& t) {
  return {t.Field21, t.Field22 != 0, t.Field23 != 0, t.Field24, t.Field25};
}
inline TBackdropFrame SecondFrame(const TLcfGroundItem& t) {
  return {t.Field31, t.Field32 != 0, t.Field33 != 0, t.Field34, t.Field35};
}

}  // namespace kestrel

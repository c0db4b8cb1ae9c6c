// The main menu under a key script, from a party and heroes read from arbitrary bytes.
//
// Input: a 16-bit little-endian length and that many bytes of the party inventory's chunk list, the
// same for the heroes' catalog, then one byte a frame of keys for 600 frames (cycled; none when
// empty). A body that does not read leaves the new game's state. Whenever the menu hands over it is
// opened again. Worn plus held pieces of an item never grow, and nothing tried on stays worn.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenDraw.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "scenes/LS_Menu.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

constexpr int kFrames = 600;

void Require(bool condition) {
  if (!condition) std::abort();
}

void FillDataBase(TLcfDataBase& db) {
  db.LcfSystem.MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  db.LcfSystem.MenuCommandCount = 9;
  db.LcfSystem.Party = {1, 2, 3, 4};
  db.LcfSystem.PartyCount = 4;
  for (int32_t id = 1; id <= 3; ++id) db.LcfStatus.GetOrCreate(id)->Field2 = 1;
  db.LcfStatus.GetOrCreate(2)->Restriction = 1;
  const uint8_t types[] = {6, 6, 7, 8, 9, 10, 1, 1, 2, 5, 9, 0};
  for (int32_t id = 1; id <= 12; ++id) {
    TLcfItemItem& item = *db.LcfItem.GetOrCreate(id);
    item.Name = "Item";
    item.Type = types[id - 1];
    item.Uses = 1;
    item.SkillID = 1 + id % 5;
    item.Field31 = id == 2;
    item.Field33 = 40;
    item.Field41 = id;
    item.Field57 = 1;
    item.AttackBonus = id;
    item.TwoHanded = id == 8;
    item.Field29 = id == 10;
    item.InvokesSkill = id == 12;
  }
  const uint8_t kinds[] = {0, 0, 1, 2, 3};
  for (int32_t id = 1; id <= 5; ++id) {
    TLcfSkillItem& skill = *db.LcfSkill.GetOrCreate(id);
    skill.Name = "Skill";
    skill.Type = kinds[id - 1];
    skill.Scope = static_cast<uint8_t>(2 + id % 3);
    skill.SpCost = id;
    skill.AffectHp = 1;
    skill.BasePower = 20;
  }
  for (int32_t id = 1; id <= 4; ++id) {
    TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(id);
    hero.Name = "Hero";
    hero.TwoWeapons = id == 2;
    InitStatCurves(hero.StatCurves);
  }
}

uint16_t Length(const uint8_t*& data, size_t& size) {
  if (size < 2) {
    size = 0;
    return 0;
  }
  const auto n = static_cast<uint16_t>(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  return n;
}

// The next body's bytes.
TMemoryStream Body(const uint8_t*& data, size_t& size) {
  const size_t n = std::min<size_t>(Length(data, size), size);
  TMemoryStream stream(data, n);
  data += n;
  size -= n;
  return stream;
}

std::map<int32_t, int64_t> Owned(TLcfgPartyInfo& party, const TLcfDataBase& db) {
  std::map<int32_t, int64_t> owned;
  for (int32_t id = 1; id <= db.LcfItem.Count(); ++id) {
    const TLcfItemItem* item = db.LcfItem.Find(id);
    if (item && item->Type >= 1 && item->Type <= 5) owned[id] = party.ItemCount(id) + party.EquippedCount(id);
  }
  return owned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::TWindowServices base;
  FillDataBase(base.fake.DataBase);
  TLcfgSaveData save(base.fake.Services);
  save.Reset();
  save.LcfgSystem->SceneState = ssMenu;
  TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  TMemoryStream partyBytes = Body(data, size);
  TMemoryStream heroBytes = Body(data, size);
  // A refused body leaves the new game's party, respectively fresh heroes.
  try {
    party.LoadFromStream(partyBytes);
  } catch (...) {
    party.Initialize();
  }
  try {
    save.LcfgPlayer->LoadFromStream(heroBytes);
  } catch (...) {
    save.LcfgPlayer->ResetHeroes();
  }
  TSceneServices services{base.fake.Services, *save.LcfgSystem, nullptr};
  services.SaveData = &save;
  auto menu = std::make_unique<TLcfMenuScene>(services);
  TMultiInput& input = base.fake.Input;
  const uint32_t keys[] = {0,
                           ButtonBit(ibDecision),
                           ButtonBit(ibDecision),
                           ButtonBit(ibCancel),
                           ButtonBit(ibUp),
                           ButtonBit(ibDown),
                           ButtonBit(ibLeft),
                           ButtonBit(ibRight)};
  std::map<int32_t, int64_t> owned = Owned(party, base.fake.DataBase);
  for (int frame = 0; frame < kFrames; ++frame) {
    const uint32_t key = size > 0 ? keys[data[static_cast<size_t>(frame) % size] % 8] : 0;
    input.Trigger = key;
    input.Repeat = key;
    input.Held = key;
    try {
      menu->Update();
      if (frame % 8 == 0) menu->Draw();
    } catch (const ELumenDrawReset&) {
      menu->Reset();
    } catch (const Exception&) {
      // A lookup the data cannot answer ends the game with its message: nothing more to run.
      break;
    }
    if (save.LcfgSystem->SceneState != ssMenu) save.LcfgSystem->SceneState = ssMenu;
    const std::map<int32_t, int64_t> now = Owned(party, base.fake.DataBase);
    for (const auto& [id, count] : now) Require(count <= owned[id]);
    owned = now;
  }
  // Nothing tried on stays worn once the menu is gone.
  menu.reset();
  const std::map<int32_t, int64_t> after = Owned(party, base.fake.DataBase);
  for (const auto& [id, count] : after) Require(count <= owned[id]);
  return 0;
}

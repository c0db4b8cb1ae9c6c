/*
 * Runs one of four scenes for a fixed number of frames with scripted keys and checks after each
 * completed frame that gold, item counts, equipment, names and debug values keep their rules. Both
 * public functions share one game, built on the first call and kept afterwards, so each begins by
 * replacing its state with a save or a new game. A run cuts its input into head, save and keys, in
 * that order, opens the scene through the save's hooks, and compares each frame with snapshots.
 * The save builder supplies bytes for the middle part.
 */
#include "fuzz/SceneKeys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Teleport.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenDraw.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "scenes/LS_Debug.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_Name.h"
#include "scenes/LS_Shop.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

namespace kestrel::fuzz {

namespace {

constexpr int kFrames = 600;
// Sizes the type and price tables in FillDataBase, which list twelve values each, so a new item
// needs an entry in both. The goods bytes are taken mod 14, which makes 13 the one id they can
// name that the database lacks; raising this count alone would lose that case.
constexpr int32_t kItems = 12;
constexpr int32_t kHeroes = 4;
constexpr int32_t kSwitches = 150;
constexpr int32_t kVariables = 120;
constexpr int32_t kStartMap = 1, kStartX = 5, kStartY = 5;
constexpr int32_t kDebugLimit = 9999999;

// Prints the rule first, since the abort that follows leaves no other trace of which check failed.
void Require(bool condition, const char* rule) {
  if (condition) return;
  std::fprintf(stderr, "scene keys: broken rule: %s\n", rule);
  std::abort();
}

// Medicines, a book, a seed, skill items, a switch item, two weapons (one for both hands), a shield
// and a cursed ring; prices with a free and a negative one. Healing, teleport, escape and switch
// skills. Four heroes, the second with two weapons, the fourth with fixed equipment.
void FillDataBase(TLcfDataBase& db) {
  db.LcfSystem.MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  db.LcfSystem.MenuCommandCount = 9;
  db.LcfSystem.Party = {1, 2, 3, 4};
  db.LcfSystem.PartyCount = 4;
  for (int32_t id = 1; id <= 3; ++id) db.LcfStatus.GetOrCreate(id)->Field2 = 1;
  db.LcfStatus.GetOrCreate(2)->Restriction = 1;
  // Indexed by id - 1. IsEquipment accepts types 1 to 5, so items 7 to 10 are the equipment and
  // the other eight can only be used up in the menu.
  const uint8_t types[kItems] = {6, 6, 7, 8, 9, 10, 1, 1, 2, 5, 9, 0};
  const int32_t prices[kItems] = {20, 200, 150, 300, 80, 10, 100, 300, 60, -30, 40, 0};
  for (int32_t id = 1; id <= kItems; ++id) {
    TLcfItemItem& item = *db.LcfItem.GetOrCreate(id);
    item.Name = "Item" + std::to_string(id);
    item.Description = "About item " + std::to_string(id);
    item.Type = types[id - 1];
    item.Price = prices[id - 1];
    item.Uses = 1;
    // Item 5 is a teleport scroll; item 12 casts the teleport without being used up.
    item.SkillID = id == 5 ? 3 : 1 + id % 5;
    item.Field31 = id == 2;
    item.Field33 = 40;
    item.Field41 = id;
    item.Field57 = 1;
    item.AttackBonus = id;
    item.DefenseBonus = id == 9 ? 5 : 0;
    item.TwoHanded = id == 8;
    item.Field29 = id == 10;
    item.InvokesSkill = id == 12;
  }
  const uint8_t kinds[] = {0, 0, 1, 2, 3};
  for (int32_t id = 1; id <= 5; ++id) {
    TLcfSkillItem& skill = *db.LcfSkill.GetOrCreate(id);
    skill.Name = "Skill" + std::to_string(id);
    skill.Type = kinds[id - 1];
    // Gives scopes 3, 4, 2, 3, 4 for skills 1 to 5.
    skill.Scope = static_cast<uint8_t>(2 + id % 3);
    skill.SpCost = id;
    skill.AffectHp = 1;
    skill.BasePower = 20;
  }
  for (int32_t id = 1; id <= kHeroes; ++id) {
    TLcfPlayerItem& hero = *db.LcfPlayer.GetOrCreate(id);
    hero.Name = "Hero" + std::to_string(id);
    hero.TwoWeapons = id == 2;
    hero.LockEquipment = id == 4;
    // Max HP 100 + 10 a level, max SP 30 + 2, attack 20, defense 15, spirit 10, agility 12.
    const int32_t base[kStatCount] = {100, 30, 20, 15, 10, 12}, growth[kStatCount] = {10, 2, 0, 0, 0, 0};
    for (int32_t stat = 0; stat < kStatCount; ++stat) {
      for (int32_t level = 1; level <= kMaxLevel; ++level) {
        // The curves lie one stat after another, kMaxLevel values each, with level 1 first. Max HP
        // at level 3 is at index 2 and holds 100 + 10 * 2 = 120.
        hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] =
            static_cast<uint16_t>(base[stat] + growth[stat] * (level - 1));
      }
    }
  }
  for (size_t set = 0; set < db.LcfVocabulary.Shops.size(); ++set) {
    const std::string n = std::to_string(set);
    db.LcfVocabulary.Shops[set] = {"Welcome " + n, "Else?", "Buy", "Sell", "Leave", "Which?", "How many?",
                                   "Thanks", "Which?", "How many?", "Sold"};
  }
  for (int32_t id = 1; id <= kSwitches; ++id) db.LcfSwitch.GetOrCreate(id)->Name = "S" + std::to_string(id);
  for (int32_t id = 1; id <= kVariables; ++id) db.LcfVariable.GetOrCreate(id)->Name = "V" + std::to_string(id);
}

// The game folder (two maps, the database above, the start on map 1), read once.
struct TSetting {
  TSetting() : driver(test::TDriverLinks::SaveData) {
    // The database, maps and start must be complete before Write puts the game in its folder; Load
    // comes last.
    FillDataBase(driver.Game.Database);
    test::DrawMap(driver.Game, 1, {"..."}, 20, 15, 0);
    test::DrawMap(driver.Game, 2, {"..."}, 20, 15, 0);
    driver.Game.SetStart(kStartMap, kStartX, kStartY);
    driver.Game.Write();
    driver.Load();
  }
  test::TMapFrameDriver driver;
};

TSetting& Setting() {
  static TSetting setting;
  return setting;
}

// A new game with the party on its start (the driver's field scene only records the teleport).
void NewGame(TSetting& setting) {
  setting.driver.Save->NewGame();
  setting.driver.Enter(kStartMap, kStartX, kStartY);
}

// Takes a length-prefixed block off the front and moves data and size past it, so the caller is
// left with the key script. The length is cut to what remains: the prefix 2C 01 asks for 300
// bytes, but with 10 left the body gets those 10 and no keys follow.
std::vector<uint8_t> Body(const uint8_t*& data, size_t& size) {
  size_t n = 0;
  if (size >= 2) {
    n = std::min<size_t>(static_cast<size_t>(data[0] | (data[1] << 8)), size - 2);
    data += 2;
    size -= 2;
  } else {
    // A single leftover byte cannot hold a length; it is dropped, and both body and key script are
    // empty.
    size = 0;
  }
  std::vector<uint8_t> body(data, data + n);
  data += n;
  size -= n;
  return body;
}

// Held plus worn, by item.
std::map<int32_t, int64_t> Owned(const TLcfgPartyInfo& party) {
  std::map<int32_t, int64_t> owned;
  // Moving a piece between bag and hero keeps the sum: 5 held and 1 worn become 4 and 2. Items at
  // zero get an entry too, so two snapshots have the same ids.
  for (int32_t id = 1; id <= kItems; ++id) owned[id] = party.ItemCount(id) + party.EquippedCount(id);
  return owned;
}

bool IsEquipment(const TLcfDataBase& db, int32_t id) {
  const TLcfItemItem* item = db.LcfItem.Find(id);
  return item && item->Type >= 1 && item->Type <= 5;
}

std::vector<std::array<uint16_t, kEquipmentSlots>> Worn(const TLcfgSaveData& save) {
  std::vector<std::array<uint16_t, kEquipmentSlots>> worn;
  // Copies the slots of each hero by id, in the party or not, so the snapshot stays as it was
  // while the game goes on.
  for (int32_t id = 1; id <= kHeroes; ++id) worn.push_back(save.LcfgPlayer->GetHero(id)->Equipment);
  return worn;
}

void CheckBounds(const TLcfgPartyInfo& party) {
  Require(party.Gold >= 0 && party.Gold <= TLcfgPartyInfo::kMaxGold, "gold within 0..999999");
  // Goes through the bag by position, not by id, so entries a save brings for ids outside the
  // database are checked as well.
  for (int32_t i = 0; i < party.ItemEntryCount; ++i) {
    Require(party.ItemCountAt(i) >= 0 && party.ItemCountAt(i) <= TLcfgPartyInfo::kMaxItemCount,
            "counts within 0..99");
  }
}

}  // namespace

// Writes the layout RunSceneKeys takes apart. The length has 16 bits, so SaveFile must stay within
// 65535 bytes; 300 bytes are announced as 2C 01.
std::vector<uint8_t> TSceneKeysInput::Bytes() const {
  std::vector<uint8_t> bytes{Scene};
  bytes.insert(bytes.end(), std::begin(Setup), std::end(Setup));
  bytes.push_back(static_cast<uint8_t>(SaveFile.size() & 0xFF));
  bytes.push_back(static_cast<uint8_t>((SaveFile.size() >> 8) & 0xFF));
  bytes.insert(bytes.end(), SaveFile.begin(), SaveFile.end());
  bytes.insert(bytes.end(), Keys.begin(), Keys.end());
  return bytes;
}

std::vector<uint8_t> SceneKeysSave() {
  TSetting& setting = Setting();
  NewGame(setting);
  TLcfgSaveData& save = *setting.driver.Save;
  TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  for (int32_t id = 1; id <= kItems; ++id) party.AddItem(id, 5);
  party.GainGold(5000);
  TLcfgTeleport& teleport = *save.LcfgTeleport;
  teleport.AddTarget(1, 2, 2, false, 0);
  teleport.AddTarget(2, 3, 3, false, 0);
  TLcfgTeleportItem& escape = *teleport.GetEscapePoint();
  escape.TargetMapId = 2;
  escape.TargetX = 4;
  escape.TargetY = 4;
  TLcfgPlayer& heroes = *save.LcfgPlayer;
  // Set directly in the slots, without taking anything from the bag: item 7 has five held and one
  // worn.
  heroes.GetHero(1)->Equipment = {7, 9, 0, 0, 10};
  heroes.GetHero(2)->Equipment = {8, 0, 0, 0, 0};
  for (int32_t id = 1; id <= kHeroes; ++id) {
    for (int32_t skill = 1; skill <= 5; ++skill) heroes.GetHero(id)->LearnSkill(skill);
  }
  heroes.GetHero(2)->Hp = 5;
  heroes.GetHero(3)->Hp = 0;
  // Nine digits, beyond what the debug scene may write. The run accepts it as long as it is
  // unchanged, because only changed variables are held to the limit.
  save.LcfgSystem->SetVariable(7, 123456789);
  TMemoryStream stream;
  save.WriteSave(stream);
  return stream.Bytes();
}

TSceneKeysReport RunSceneKeys(const uint8_t* data, size_t size) {
  TSetting& setting = Setting();
  TLcfgSaveData& save = *setting.driver.Save;
  const TLcfDataBase& db = setting.driver.Fake.DataBase;
  TSceneKeysReport report;

  // Missing bytes stay zero, so even an empty input runs: it picks the menu.
  uint8_t head[8] = {};
  const size_t headSize = std::min<size_t>(size, sizeof head);
  std::copy(data, data + headSize, head);
  data += headSize;
  size -= headSize;
  const auto kind = static_cast<TKeysScene>(head[0] % 4);
  const std::vector<uint8_t> file = Body(data, size);
  try {
    TMemoryStream stream(file);
    save.ReadSave(stream);
    report.SaveRead = true;
  } catch (const std::exception&) {
    // A refused save does not end the run; SaveRead stays false and play starts from a new game.
    NewGame(setting);
  }
  TLcfgSystem& system = *save.LcfgSystem;
  TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  // Checked before any scene exists, so a bad value here comes from loading and not from a key.
  CheckBounds(party);

  TSceneServices services{setting.driver.Fake.Services, system, nullptr};
  services.SaveData = &save;
  std::unique_ptr<TLcfScene> scene;
  // Exactly one of these is set, matching the picked kind. They do not own the scene, and the null
  // ones switch off the checks of the other kinds.
  TLcfMenuScene* menu = nullptr;
  TLcfShopScene* shop = nullptr;
  TLcfNameScene* name = nullptr;
  TLcfDebugScene* debug = nullptr;
  auto cell = std::make_shared<std::vector<uint8_t>>(1, 255);
  TShopSetup shopSetup;
  TNameSetup nameSetup;
  switch (kind) {
    case ksMenu:
      report.SceneId = ssMenu;
      scene = std::make_unique<TLcfMenuScene>(services);
      menu = static_cast<TLcfMenuScene*>(scene.get());
      break;
    case ksShop:
      report.SceneId = ssShop;
      scene = std::make_unique<TLcfShopScene>(services);
      shop = static_cast<TLcfShopScene*>(scene.get());
      shopSetup.ShopKind = static_cast<int8_t>(head[1]);
      shopSetup.MessageSet = static_cast<int8_t>(head[2]);
      for (int i = 3; i < 8; ++i) {
        // Repeated goods are kept: bytes 1, 15 and 14 list item 1 twice and add nothing for the
        // last.
        if (head[i] % 14 != 0) shopSetup.Goods.push_back(head[i] % 14);
      }
      shopSetup.Result = TResultCell(cell, 0);
      break;
    case ksName:
      report.SceneId = ssName;
      scene = std::make_unique<TLcfNameScene>(services);
      name = static_cast<TLcfNameScene*>(scene.get());
      nameSetup.HeroId = head[1] % 6;
      nameSetup.Page = head[2];
      nameSetup.ShowCurrentName = (head[3] & 1) != 0;
      break;
    case ksDebug:
      report.SceneId = ssDebug;
      scene = std::make_unique<TLcfDebugScene>(services);
      debug = static_cast<TLcfDebugScene*>(scene.get());
      break;
  }
  // Used for the first opening and after each handover. The set-up is handed over before
  // SceneState names the scene.
  const auto open = [&] {
    if (shop) save.Hooks.SetupShop(shopSetup);
    if (name) save.Hooks.SetupName(nameSetup);
    system.SceneState = static_cast<uint8_t>(report.SceneId);
  };
  open();

  TMultiInput& input = setting.driver.Fake.Input;
  // Decision fills two of the eight places, so bytes 1, 2 and 10 all press it and evenly spread
  // bytes choose it twice as often as any other key.
  const uint32_t keys[] = {0,
                           ButtonBit(ibDecision),
                           ButtonBit(ibDecision),
                           ButtonBit(ibCancel),
                           ButtonBit(ibUp),
                           ButtonBit(ibDown),
                           ButtonBit(ibLeft),
                           ButtonBit(ibRight)};
  // The snapshots are taken before the first frame, so whatever the save brought in counts as the
  // starting point and not as a change.
  std::map<int32_t, int64_t> owned = Owned(party);
  auto worn = Worn(save);
  std::vector<std::string> names;
  for (int32_t id = 1; id <= kHeroes; ++id) names.push_back(save.LcfgPlayer->GetHero(id)->GetName());
  std::vector<int32_t> variables, switches;
  for (int32_t id = 1; id <= kVariables; ++id) variables.push_back(system.GetVariable(id));
  for (int32_t id = 1; id <= kSwitches; ++id) switches.push_back(system.GetSwitch(id));

  int32_t shopPhase = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    // The script repeats: with three key bytes, frame 4 uses byte 1. An empty script presses
    // nothing, which also avoids a division by zero.
    const uint32_t key = size > 0 ? keys[data[static_cast<size_t>(frame) % size] % 8] : 0;
    // The same mask goes to all three states, so a key repeated in the next frame counts as newly
    // pressed again.
    input.Trigger = key;
    input.Repeat = key;
    input.Held = key;
    try {
      scene->Update();
      // Draws on frames 0, 8, 16 and so on, 75 times in a full run.
      if (frame % 8 == 0) scene->Draw();
    } catch (const ELumenDrawReset&) {
      // The run goes on after a reset, and this frame is still counted and checked.
      scene->Reset();
    } catch (const Exception& error) {
      // A lookup the data cannot answer ends the game with its message: nothing more to run.
      report.Error = error.what();
      // Leaves the frame loop, so this frame is neither counted nor checked, but the checks after
      // the scene's end still run.
      break;
    }
    ++report.Frames;
    CheckBounds(party);

    if (menu) {
      report.States.insert(menu->SubState);
      report.Previews += menu->EquipWindow.Previewing() ? 1 : 0;
      const std::map<int32_t, int64_t> now = Owned(party);
      for (const auto& [id, count] : now) {
        if (IsEquipment(db, id)) {
          // Must hold in both directions and also while a piece is tried on: one lost fails like
          // one gained.
          Require(count == owned[id], "equipment is only moved in the menu");
        } else {
          Require(count <= owned[id], "the menu only uses items up");
          // Counts once per item and frame, so a drop from 5 to 3 adds one.
          report.Changes += count < owned[id];
        }
      }
      // The next frame is measured against this one, so an item used up cannot come back later.
      owned = now;
    } else {
      // Nothing else puts equipment on or off; the shop's comparisons leave it as it was.
      Require(Worn(save) == worn, "equipment unchanged outside the menu");
    }
    if (shop) {
      const bool traded = shop->Phase == TLcfShopScene::spBought || shop->Phase == TLcfShopScene::spSold;
      // Counts the entry into a traded phase, not the frames spent in it: three frames of spBought
      // in a row are one trade.
      report.Changes += traded && shop->Phase != shopPhase ? 1 : 0;
      shopPhase = shop->Phase;
      report.States.insert(shop->Phase);
    }
    if (name) {
      report.States.insert(name->NameInput.Page);
      for (int32_t id = 1; id <= kHeroes; ++id) {
        const std::string now = save.LcfgPlayer->GetHero(id)->GetName();
        // A name that came with the save may be longer than the limit; only a changed one is
        // measured.
        if (now == names[static_cast<size_t>(id - 1)]) continue;
        Require(now.size() <= 12, "a name takes at most 12 bytes");
        names[static_cast<size_t>(id - 1)] = now;
        ++report.Changes;
      }
    }
    if (debug) {
      // The value window is asked first, so it is reported even if the right window is active too.
      report.States.insert(debug->ValueWindow.Active ? 2 : debug->RightWindow.Active ? 1 : 0);
      for (int32_t id = 1; id <= kVariables; ++id) {
        const int32_t now = system.GetVariable(id);
        // A reference into the snapshot: storing the new value there makes each write count once.
        int32_t& before = variables[static_cast<size_t>(id - 1)];
        if (now == before) continue;
        Require(now >= -kDebugLimit && now <= kDebugLimit, "the debug scene writes values within 7 digits");
        before = now;
        ++report.Changes;
      }
      for (int32_t id = 1; id <= kSwitches; ++id) {
        int32_t& before = switches[static_cast<size_t>(id - 1)];
        if (system.GetSwitch(id) == before) continue;
        before = system.GetSwitch(id);
        ++report.Changes;
      }
    }

    if (system.SceneState != report.SceneId) {
      // The scene object is kept; only its set-up and SceneState are renewed for the next frame.
      ++report.Handovers;
      open();
    }
  }
  // Nothing tried on stays worn once the scene is gone.
  scene.reset();
  // The menu may rightly change what heroes wear, so only the totals of equipment can be compared
  // here; the other scenes must leave the very slots of the start.
  if (kind == ksMenu) {
    for (const auto& [id, count] : Owned(party)) {
      Require(!IsEquipment(db, id) || count == owned[id], "nothing tried on stays worn");
    }
  } else {
    Require(Worn(save) == worn, "nothing tried on stays worn");
  }
  return report;
}

}  // namespace kestrel::fuzz

// Loads a save chunk body from arbitrary bytes, the first byte picking the object: the party walker, a
// map event instance, the map state, the party inventory, the heroes, the screen effects, the pictures
// or a vehicle. What loads must be in range and save, load and save the same bytes; then the map runs
// and draws a few frames with it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/SaveData.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

using namespace kestrel;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// A 20 x 15 map looping horizontally, with walls, three events, a sprite sheet, a picture and a battle
// animation of three frames.
struct Setting {
  Setting() {
    test::DrawMap(driver.Game, 1, {"..#..", ".1#2.", "....3", "###.."}, 20, 15, 2);
    driver.Game.AddFile("CharSet/Walker.png", test::SolidPicture(288, 256, 1));
    driver.Game.AddFile("Picture/Spot.png", test::SolidPicture(24, 16, 2));
    driver.Game.AddFile("Battle/Burst.png", test::SolidPicture(480, 480, 1));
    TLcfDataBase& db = driver.Game.Database;
    TLcfAnimationItem& burst = *db.LcfAnimation.GetOrCreate(1);
    burst.Graphic = "Burst";
    for (int32_t i = 1; i <= 3; ++i) burst.Frames.GetOrCreate(i)->Cells.GetOrCreate(1)->Zoom = 50;
    TLcfAnimationTimingItem& timing = *burst.Timings.AddNext();
    timing.Frame = 2;
    timing.FlashScope = 2;
    for (int32_t id = 1; id <= 4; ++id) db.LcfPlayer.GetOrCreate(id);
    // The ids the heroes' seeds use: conditions, skills, items, classes.
    for (int32_t id = 1; id <= 6; ++id) db.LcfStatus.GetOrCreate(id);
    for (int32_t id = 1; id <= 5; ++id) db.LcfSkill.GetOrCreate(id);
    for (int32_t id = 1; id <= 11; ++id) db.LcfItem.GetOrCreate(id)->Type = static_cast<uint8_t>(id % 6);
    for (int32_t id = 1; id <= 2; ++id) db.LcfJob.GetOrCreate(id);
    driver.Game.Write();
    driver.Load();
  }
  test::TMapFrameDriver driver;
};

// A save data with the party on map 1, entered.
std::unique_ptr<TLcfgSaveData> Fresh(test::TMapFrameDriver& driver) {
  auto save = std::make_unique<TLcfgSaveData>(driver.Fake.Services, &driver.Links);
  save->LcfgParty->TLcfgCharacter::MoveTo(1, 0, 0);
  save->LcfgMap->EnterMap(true);
  return save;
}

constexpr uint8_t kObjects = 10;
constexpr uint8_t kScreen = 5;
constexpr uint8_t kPictures = 6;

// The object of a chunk body: a record, or the heroes' or the pictures' catalog.
struct Target {
  std::function<void(TStream&)> Load;
  std::function<void(TStream&)> Save;
};

template <class T>
Target TargetOf(T& object) {
  return {[&object](TStream& s) { object.LoadFromStream(s); }, [&object](TStream& s) { object.SaveToStream(s); }};
}

Target Pick(TLcfgSaveData& save, uint8_t which) {
  switch (which % kObjects) {
    case 0:
      return TargetOf(*save.LcfgParty);
    case 1:
      return TargetOf(*save.LcfgMap->Events.Find(1));
    case 2:
      return TargetOf(*save.LcfgMap);
    case 3:
      return TargetOf(*save.LcfgPartyInfo);
    case 4:
      return TargetOf(*save.LcfgPlayer);
    case kScreen:
      return TargetOf(*save.LcfgScreen);
    case kPictures:
      return TargetOf(*save.LcfgPicture);
    case 7:
      return TargetOf(*save.LcfgBoat);
    case 8:
      return TargetOf(*save.LcfgShip);
    default:
      return TargetOf(*save.LcfgAirship);
  }
}

bool TryLoad(const Target& target, std::span<const uint8_t> bytes) {
  TSpanStream stream(bytes);
  try {
    target.Load(stream);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

// The party enters the map it names, and a map event (the map state holds them all) or a vehicle
// loads the sprite sheet it names: any may be missing, which fails the load as the game reports it.
bool TryLoadNamingFiles(const Target& target, std::span<const uint8_t> bytes) {
  try {
    return TryLoad(target, bytes);
  } catch (const std::exception&) {
    return false;
  }
}

// A picture named in the body that cannot be had fails the load as well, leaving 1..50 erased.
bool TryLoadPictures(TLcfgPicture& pictures, std::span<const uint8_t> bytes) {
  try {
    return TryLoad(TargetOf(pictures), bytes);
  } catch (const std::exception&) {
    Require(pictures.Count() == TLcfgPicture::kPictureCount);
    for (int32_t i = 0; i < pictures.Count(); ++i) Require(!pictures.Items(i)->IsShown());
    return false;
  }
}

std::vector<uint8_t> Saved(const Target& target) {
  TMemoryStream out;
  target.Save(out);
  return out.Bytes();
}

void RequireInRange(const TLcfgCharacter& c) {
  Require(c.Speed >= 1 && c.Speed <= 6 && c.Frequency >= 1 && c.Frequency <= 8);
  Require(c.Transparency >= 0 && c.Transparency <= 7 && c.Facing <= 3 && c.Direction <= 7);
  Require(c.Pattern >= 0 && c.Pattern <= 3 && c.Layer <= 2);
  Require(c.StepRemaining >= 0 && c.StepRemaining <= kStepUnits && c.RoutePosition >= 0 && c.FlashFrames >= 0);
  Require(c.SavedFrequency == 2);
}

void RequireInRange(const TLcfgParty& party) {
  RequireInRange(static_cast<const TLcfgCharacter&>(party));
  Require(party.VehicleKind >= 0 && party.VehicleKind <= 3);
  Require(party.VehicleKind != 0 || (!party.Boarded && !party.BoardingPending));
  Require(party.WalkSpeed >= 1 && party.WalkSpeed <= 6 && party.CameraPanSpeed >= 1);
  Require(party.GetPanFramesLeft() >= 0);
}

void RequireInRange(const TLcfgShip& vehicle, int32_t kind) {
  RequireInRange(static_cast<const TLcfgCharacter&>(vehicle));
  Require(vehicle.Kind == kind);
  Require(vehicle.RiseCounter >= 0 && vehicle.RiseCounter <= TLcfgShip::kLiftFrames);
  Require(vehicle.LandCounter >= 0 && vehicle.LandCounter <= TLcfgShip::kLiftFrames);
}

void RequireInRange(const TLcfgPartyInfo& info) {
  Require(info.MemberCount >= 0 && info.MemberCount <= TLcfgPartyInfo::kMaxMembers);
  Require(info.Members.size() == static_cast<size_t>(info.MemberCount));
  Require(info.ItemIds.size() == static_cast<size_t>(info.ItemEntryCount));
  Require(info.ItemCounts.size() == info.ItemIds.size() && info.ItemUses.size() == info.ItemIds.size());
  for (int32_t i = 0; i < info.ItemEntryCount; ++i) {
    Require(info.ItemIdAt(i) > 0 && info.ItemCountAt(i) >= 1 && info.ItemCountAt(i) <= 99);
    Require(i == 0 || info.ItemIdAt(i - 1) < info.ItemIdAt(i));
  }
  Require(info.Gold >= 0 && info.Gold <= TLcfgPartyInfo::kMaxGold);
  Require(info.Timer1Frames >= 0 && info.Timer1Frames <= TLcfgPartyInfo::kMaxTimerFrames);
  Require(info.Timer2Frames >= 0 && info.Timer2Frames <= TLcfgPartyInfo::kMaxTimerFrames);
}

void RequireInRange(const TLcfgPlayer& heroes, const TLcfDataBase& db) {
  Require(heroes.Count() == db.LcfPlayer.Count());
  for (int32_t i = 0; i < heroes.Count(); ++i) {
    const TLcfgPlayerItem& hero = *heroes.Items(i);
    Require(db.LcfPlayer.Find(hero.ID) != nullptr);
    Require(hero.GetLevel() >= 1 && hero.GetLevel() <= 99 && hero.GetExp() >= 0 && hero.GetExp() <= kMaxExp);
    Require(hero.MaxHpBonus >= -9999 && hero.MaxHpBonus <= 9999);
    for (int32_t bonus : {hero.MaxSpBonus, hero.AttackBonus, hero.DefenseBonus, hero.SpiritBonus, hero.AgilityBonus}) {
      Require(bonus >= -999 && bonus <= 999);
    }
    Require(hero.Hp >= 0 && hero.Hp <= hero.GetMaxHp() && hero.Sp >= 0 && hero.Sp <= hero.GetMaxSp());
    Require(hero.Skills.size() == static_cast<size_t>(hero.SkillCount));
    for (size_t k = 0; k < hero.Skills.size(); ++k) {
      Require(db.LcfSkill.Find(hero.Skills[k]) != nullptr && (k == 0 || hero.Skills[k - 1] < hero.Skills[k]));
    }
    Require(hero.Conditions.size() == static_cast<size_t>(hero.ConditionCount));
    Require(hero.ConditionCount <= db.LcfStatus.Count());
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
      Require(hero.GetEquipment(slot) == 0 || db.LcfItem.Find(hero.GetEquipment(slot)) != nullptr);
    }
    Require(hero.ClassId >= -1 && (hero.ClassId <= 0 || db.LcfJob.Find(hero.ClassId) != nullptr));
  }
}

void RequireInRange(const TLcfgScreen& screen) {
  for (const double value : {screen.Red, screen.Green, screen.Blue, screen.Gray, screen.FlashStrength}) {
    Require(std::isfinite(value));
  }
  Require(screen.WeatherStrength >= 0 && screen.WeatherStrength <= 2);
  Require(screen.ScrollX >= 0 && screen.ScrollX < TLcfgScreen::kScrollPeriodX);
  Require(screen.ScrollY >= 0 && screen.ScrollY < TLcfgScreen::kScrollPeriodY);
  Require(screen.AnimationCount >= 0);
}

void RequireInRange(const TLcfgPicture& pictures) {
  Require(pictures.Count() == TLcfgPicture::kPictureCount);
  for (int32_t i = 0; i < pictures.Count(); ++i) {
    const TLcfgPictureItem& p = *pictures.Items(i);
    Require(p.ID == i + 1);
    for (const double value : {p.StartX, p.StartY, p.X, p.Y, p.Magnification, p.UpperTransparency,
                               p.LowerTransparency, p.Red, p.Green, p.Blue, p.Saturation, p.EffectStrength,
                               p.TargetX, p.TargetY, p.EffectAngle}) {
      Require(std::isfinite(value));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static Setting setting;
  test::TMapFrameDriver& driver = setting.driver;
  const uint8_t which = data[0];
  const std::span<const uint8_t> body(data + 1, size - 1);

  std::unique_ptr<TLcfgSaveData> first = Fresh(driver);
  const uint8_t object = which % kObjects;
  const bool namesFiles = object <= 2 || object > kPictures;
  const bool loaded = object == kPictures ? TryLoadPictures(*first->LcfgPicture, body)
                      : namesFiles        ? TryLoadNamingFiles(Pick(*first, which), body)
                                          : TryLoad(Pick(*first, which), body);
  if (!loaded) return 0;
  switch (which % kObjects) {
    case 0:
      RequireInRange(*first->LcfgParty);
      break;
    case 1:
      RequireInRange(*first->LcfgMap->Events.Find(1));
      break;
    case 2:
      for (int32_t i = 0; i < first->LcfgMap->Events.Count(); ++i) RequireInRange(*first->LcfgMap->Events.Items(i));
      break;
    case 3:
      RequireInRange(*first->LcfgPartyInfo);
      break;
    case 4:
      RequireInRange(*first->LcfgPlayer, driver.Fake.DataBase);
      break;
    case kScreen:
      RequireInRange(*first->LcfgScreen);
      first->LcfgScreen->RestoreAnimation();
      break;
    case kPictures:
      RequireInRange(*first->LcfgPicture);
      break;
    case 7:
      RequireInRange(*first->LcfgBoat, kBoat);
      break;
    case 8:
      RequireInRange(*first->LcfgShip, kShip);
      break;
    default:
      RequireInRange(*first->LcfgAirship, kAirship);
      break;
  }
  const std::vector<uint8_t> once = Saved(Pick(*first, which));
  std::unique_ptr<TLcfgSaveData> second = Fresh(driver);
  Require(TryLoad(Pick(*second, which), once));
  Require(Saved(Pick(*second, which)) == once);
  if (object == kScreen) second->LcfgScreen->RestoreAnimation();

  // A few frames of the map with what loaded: moves, routes and passability on odd values, the
  // weather, the pictures and the animation. The second save data entered the map last: its
  // instances hold the map file's pages.
  std::swap(driver.Save, second);
  try {
    for (int32_t frame = 0; frame < 12; ++frame) {
      driver.RunFrame();
      driver.Draw();
    }
    TLcfgMap& map = driver.Map();
    for (int32_t i = 0; i < map.CharacterCount(); ++i) {
      Require(map.CharacterAt(i)->Updated == 1 || !map.CharacterAt(i)->Active);
    }
  } catch (const std::exception&) {
    // A route may name a sprite sheet that cannot be had; the game reports that.
  }
  std::swap(driver.Save, second);
  return 0;
}

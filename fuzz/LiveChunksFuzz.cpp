// Loads a save chunk body from arbitrary bytes, the first byte picking the object: the party (a map
// character), a map event instance, the map state, the party inventory, the screen effects or the
// pictures. What loads must be in range and save, load and save the same bytes; then the map runs and
// draws a few frames with it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/SaveData.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/MapText.h"

using namespace kestrel;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr uint8_t kObjects = 6;

// A 20 x 15 map looping horizontally, with walls, three events, a sprite sheet, a picture and a battle
// animation of three frames.
struct Setting {
  Setting() {
    test::DrawMap(driver.Game, 1, {"..#..", ".1#2.", "....3", "###.."}, 20, 15, 2);
    driver.Game.AddFile("CharSet/Walker.png", test::SolidPicture(288, 256, 1));
    driver.Game.AddFile("Picture/Spot.png", test::SolidPicture(24, 16, 2));
    driver.Game.AddFile("Battle/Burst.png", test::SolidPicture(480, 480, 1));
    TLcfAnimationItem& burst = *driver.Game.Database.LcfAnimation.GetOrCreate(1);
    burst.Graphic = "Burst";
    for (int32_t i = 1; i <= 3; ++i) burst.Frames.GetOrCreate(i)->Cells.GetOrCreate(1)->Zoom = 50;
    TLcfAnimationTimingItem& timing = *burst.Timings.AddNext();
    timing.Frame = 2;
    timing.FlashScope = 2;
    for (int32_t id = 1; id <= 4; ++id) driver.Game.Database.LcfPlayer.GetOrCreate(id);
    driver.Game.Write();
    driver.Load();
  }
  test::TMapFrameDriver driver;
};

// A save data with the party on map 1, entered.
std::unique_ptr<TLcfgSaveData> Fresh(test::TMapFrameDriver& driver) {
  auto save = std::make_unique<TLcfgSaveData>(driver.Fake.Services, &driver.Links);
  save->LcfgParty->MoveTo(1, 0, 0);
  save->LcfgMap->EnterMap(true);
  return save;
}

TCatalogBaseItem& Pick(TLcfgSaveData& save, uint8_t which) {
  switch (which % kObjects) {
    case 0:
      return *save.LcfgParty;
    case 1:
      return *save.LcfgMap->Events.Find(1);
    case 2:
      return *save.LcfgMap;
    case 3:
      return *save.LcfgPartyInfo;
    default:
      return *save.LcfgScreen;
  }
}

bool IsPictures(uint8_t which) { return which % kObjects == 5; }

// The pictures are a catalog; a picture named in the body that cannot be had fails its load as well.
bool TryLoad(TLcfgSaveData& save, uint8_t which, std::span<const uint8_t> bytes) {
  TSpanStream stream(bytes);
  if (IsPictures(which)) {
    try {
      save.LcfgPicture->LoadFromStream(stream);
      return true;
    } catch (const std::exception&) {
      Require(save.LcfgPicture->Count() == TLcfgPicture::kPictureCount);
      for (int32_t i = 0; i < save.LcfgPicture->Count(); ++i) Require(!save.LcfgPicture->Items(i)->IsShown());
      return false;
    }
  }
  try {
    Pick(save, which).LoadFromStream(stream);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

std::vector<uint8_t> Saved(TLcfgSaveData& save, uint8_t which) {
  TMemoryStream out;
  if (IsPictures(which)) {
    save.LcfgPicture->SaveToStream(out);
  } else {
    Pick(save, which).SaveToStream(out);
  }
  return out.Bytes();
}

void RequireInRange(const TLcfgCharacter& c) {
  Require(c.Speed >= 1 && c.Speed <= 6 && c.Frequency >= 1 && c.Frequency <= 8);
  Require(c.Transparency >= 0 && c.Transparency <= 7 && c.Facing <= 3 && c.Direction <= 7);
  Require(c.Pattern >= 0 && c.Pattern <= 3 && c.Layer <= 2);
  Require(c.StepRemaining >= 0 && c.StepRemaining <= kStepUnits && c.RoutePosition >= 0 && c.FlashFrames >= 0);
  Require(c.SavedFrequency == 2);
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
  if (!TryLoad(*first, which, body)) return 0;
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
      RequireInRange(*first->LcfgScreen);
      first->LcfgScreen->RestoreAnimation();
      break;
    default:
      RequireInRange(*first->LcfgPicture);
      break;
  }
  const std::vector<uint8_t> once = Saved(*first, which);
  std::unique_ptr<TLcfgSaveData> second = Fresh(driver);
  Require(TryLoad(*second, which, once));
  Require(Saved(*second, which) == once);

  // A few frames of the map with what loaded: moves, routes and passability on odd values, the
  // weather, the pictures and the animation.
  std::swap(driver.Save, first);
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
  std::swap(driver.Save, first);
  return 0;
}

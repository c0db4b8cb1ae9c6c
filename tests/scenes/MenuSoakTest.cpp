#include <gtest/gtest.h>

#include <map>
#include <string>

#include "graphics/LumenDraw.h"
#include "platform/Random.h"
#include "tests/scenes/MenuFixture.h"
#include "tests/support/GameFolderWriter.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kLeft;
using test::kRight;
using test::kUp;

// Random keys in the menu for many frames; whenever the menu hands over (map, save scene, reset) it is
// opened again. Equipment is only moved, never made or lost, and nothing tried on stays worn.
class MenuSoak : public test::MenuTest {
protected:
  // Pieces held plus worn, by item.
  std::map<int32_t, int32_t> Owned() {
    std::map<int32_t, int32_t> owned;
    for (int32_t id = 1; id <= DataBase().LcfItem.Count(); ++id) {
      owned[id] = Party().ItemCount(id) + Party().EquippedCount(id);
    }
    return owned;
  }
  bool IsEquipment(int32_t itemId) {
    const TLcfItemItem* item = DataBase().LcfItem.Find(itemId);
    return item && item->Type >= 1 && item->Type <= 5;
  }
};

TEST_F(MenuSoak, TwentyThousandRandomFramesKeepTheInventoryWhole) {
  for (const int32_t map : {2, 3}) game_.WriteFile("Map000" + std::to_string(map) + ".Imu", test::HeaderOnlyMapBytes());
  MakeParty({1, 2, 3, 4});
  save_->LcfgTeleport->AddTarget(2, 1, 1, false, 0);
  save_->LcfgTeleport->AddTarget(3, 2, 2, false, 0);
  TLcfgTeleportItem& escape = *save_->LcfgTeleport->GetEscapePoint();
  escape.TargetMapId = 3;
  for (int32_t id = 1; id <= DataBase().LcfItem.Count(); ++id) Party().AddItem(id, 40);
  HeroOf(kWren).Equipment = {kSword, kShield, 0, 0, kRing};
  HeroOf(kTam).Equipment = {kAxe, 0, 0, 0, 0};
  for (const int32_t skill : {kHeal, kHealAll, kTeleport, kEscape, kSwitchSkill, kSelf, kPricey, kHalfOdd}) {
    HeroOf(kWren).LearnSkill(skill);
    HeroOf(kIvy).LearnSkill(skill);
  }
  HeroOf(kTam).Hp = 5;
  Open();
  std::map<int32_t, int32_t> owned = Owned();
  SeededRandom random(4242);
  const uint32_t keys[] = {kDecision, kDecision, kDecision, kCancel, kUp, kDown, kDown, kLeft, kRight, 0};
  int opened = 0;
  for (int frame = 0; frame < 20000; ++frame) {
    const uint32_t key = keys[random.Random(static_cast<int32_t>(std::size(keys)))];
    try {
      Frame(*menu_, key);
    } catch (const ELumenDrawReset&) {
      menu_->Reset();
    }
    if (frame % 16 == 0) menu_->Draw();
    if (State().SceneState != ssMenu) {
      State().SceneState = ssMenu;
      ++opened;
      // Hurt someone now and then so that healing has work to do.
      HeroOf(1 + frame % 4).Hp = 1 + frame % 50;
    }
    if (menu_->EquipWindow.Previewing()) continue;
    const std::map<int32_t, int32_t> now = Owned();
    for (const auto& [id, count] : now) {
      if (IsEquipment(id)) {
        ASSERT_EQ(count, owned[id]) << "item " << id << " at frame " << frame;
      } else {
        ASSERT_LE(count, owned[id]) << "item " << id << " at frame " << frame;
      }
    }
    owned = now;
  }
  EXPECT_GT(opened, 10);
}

}  // namespace
}  // namespace kestrel

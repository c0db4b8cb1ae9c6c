// The seeds of the fuzz target scene_keys: each reaches what it is named for (its scene, the save it
// carries read, the sub-states, phases or windows it is about, something changed), so that the
// corpus keeps covering the scenes when the save format or a scene changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/SceneKeys.h"
#include "gamestate/LGD_System.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_Shop.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using fuzz::TSceneKeysInput;

// Keys as letters, each followed by three idle frames: d decision, c cancel, u d(n) l r arrows;
// '_' is ten idle frames more.
// The scene's first frame starts it: the keys begin after it.
std::vector<uint8_t> Script(std::string_view letters) {
  std::vector<uint8_t> keys(2, fuzz::kkNone);
  for (const char letter : letters) {
    if (letter == '_') {
      keys.insert(keys.end(), 10, fuzz::kkNone);
      continue;
    }
    switch (letter) {
      case 'd': keys.push_back(fuzz::kkDecision); break;
      case 'c': keys.push_back(fuzz::kkCancel); break;
      case 'u': keys.push_back(fuzz::kkUp); break;
      case 'n': keys.push_back(fuzz::kkDown); break;
      case 'l': keys.push_back(fuzz::kkLeft); break;
      case 'r': keys.push_back(fuzz::kkRight); break;
      default: ADD_FAILURE() << "no key " << letter;
    }
    keys.insert(keys.end(), 3, fuzz::kkNone);
  }
  return keys;
}

struct Seed {
  const char* name;
  uint8_t scene;
  std::vector<uint8_t> setup;
  bool withSave;
  const char* keys;
  // What the run must reach.
  std::set<int32_t> states;
  int32_t changes;
  // An item tried on in the equipment list.
  bool triesOn;
  bool handsOver;
  // A data error ends the run at once.
  bool error;
};

std::vector<Seed> Seeds() {
  using M = TLcfMenuScene;
  using S = TLcfShopScene;
  return {
      // The menu: commands Item, Skill, Equipment, Save, Status, Row, Order, Wait, an empty row, quit;
      // the bag holds five of items 1-12 (item 5 a teleport scroll).
      {"new_game", fuzz::ksMenu, {}, false, "dnd", {M::msItems}, 0, false, false, false},
      {"potion_on_a_member", fuzz::ksMenu, {}, true, "ddnd", {M::msItemTarget}, 1, false, false, false},
      {"teleport_scroll", fuzz::ksMenu, {}, true, "dnndrd", {M::msTeleport}, 1, false, true, false},
      {"equipment_preview", fuzz::ksMenu, {}, true, "nnddd" "rnr" "cndd" "rlcc", {M::msEquipment}, 0, true, false,
       false},
      {"skills_and_order", fuzz::ksMenu, {}, true, "ndddnd" "cc" "nnnnnd" "dndndndd", {M::msSkillTarget, M::msOrder}, 0,
       false, false, false},
      {"quit_and_status", fuzz::ksMenu, {}, true, "nnnndd" "rlc" "uuuuu" "dd", {M::msStatus, M::msQuit}, 0, false,
       true, false},
      // The shop: goods 1 (20), 7 (100), 12 (free), 10 (below 0); kind and message set signed.
      {"shop_buy_and_sell", fuzz::ksShop, {0, 0, 1, 7, 12, 10}, true, "ddd___" "cnddd___" "ccc",
       {S::spBought, S::spSold}, 2, false, true, false},
      {"shop_buy_only_free", fuzz::ksShop, {1, 1, 12}, true, "duurld___c", {S::spBuyQuantity, S::spBought}, 1, false,
       true, false},
      {"shop_sell_only", fuzz::ksShop, {2, 2, 1}, true, "rrrndd___c", {S::spSellQuantity, S::spSold}, 1, false, true,
       false},
      {"shop_odd_kind_and_set", fuzz::ksShop, {200, 9, 2, 3}, true, "ddrd___cc", {S::spBought}, 1, false, true, false},
      {"shop_missing_goods", fuzz::ksShop, {0, 0, 1, 13}, true, "dd", {}, 0, false, false, true},
      // Name entry: the hero, the page, the current name shown.
      {"name_letters_to_done", fuzz::ksName, {1, 0, 1}, true, "drdrd" "u" "rrrrr" "d", {0}, 1, false, true, false},
      {"name_symbols_page", fuzz::ksName, {2, 1, 0}, true, "drrrrrd" "urd" "rd", {0, 1}, 1, false, true, false},
      {"name_cancel", fuzz::ksName, {3, 7, 1}, true, "cccccdd" "u" "rrrrrrr" "d", {0}, 1, false, true, false},
      {"name_missing_hero", fuzz::ksName, {5, 0, 0}, true, "d", {}, 0, false, false, true},
      // Debug: 150 switches, 120 variables; variable 7 holds 123456789.
      {"debug_switches", fuzz::ksDebug, {}, true, "ddndncnddcc", {0, 1}, 3, false, true, false},
      {"debug_variable_edit", fuzz::ksDebug, {}, true, "rrdnnnnnnd" "uuld" "ccc", {0, 1, 2}, 1, false, true, false},
      {"debug_pages_back", fuzz::ksDebug, {}, true, "lll" "nnnnn" "dd" "cc", {0, 1}, 0, false, true, false},
  };
}

TSceneKeysInput Input(const Seed& seed) {
  TSceneKeysInput input;
  input.Scene = seed.scene;
  for (size_t i = 0; i < seed.setup.size() && i < std::size(input.Setup); ++i) input.Setup[i] = seed.setup[i];
  if (seed.withSave) input.SaveFile = fuzz::SceneKeysSave();
  input.Keys = Script(seed.keys);
  return input;
}

fs::path CorpusFolder() { return fs::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "scene_keys"; }

TEST(SceneKeysSeeds, EachSeedReachesWhatItIsNamedFor) {
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(seed.name);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(CorpusFolder() / seed.name);
    ASSERT_FALSE(bytes.empty()) << "the seed is missing: run --gtest_also_run_disabled_tests WriteSeeds";
    const fuzz::TSceneKeysReport report = fuzz::RunSceneKeys(bytes.data(), bytes.size());
    const int32_t scenes[] = {ssMenu, ssShop, ssName, ssDebug};
    EXPECT_EQ(report.SceneId, scenes[seed.scene]);
    EXPECT_EQ(report.SaveRead, seed.withSave) << "the save it carries is read, else the new game";
    if (seed.error) {
      EXPECT_FALSE(report.Error.empty());
      EXPECT_EQ(report.Frames, 0);
      continue;
    }
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.Frames, 600);
    for (const int32_t state : seed.states) EXPECT_TRUE(report.States.count(state)) << "state " << state;
    EXPECT_GE(report.Changes, seed.changes);
    if (seed.triesOn) EXPECT_GT(report.Previews, 0);
    if (seed.handsOver) EXPECT_GT(report.Handovers, 0);
  }
}

// The seeds rewritten: --gtest_also_run_disabled_tests --gtest_filter=SceneKeysSeeds.DISABLED_WriteSeeds
TEST(SceneKeysSeeds, DISABLED_WriteSeeds) {
  for (const Seed& seed : Seeds()) {
    const std::vector<uint8_t> bytes = Input(seed).Bytes();
    test::WriteFileBytes(CorpusFolder() / seed.name,
                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

}  // namespace
}  // namespace kestrel

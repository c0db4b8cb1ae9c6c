#pragma once
// The menu scene over fake services: four heroes with flat curves (max HP 100, max SP 30, attack
// 20, defense 15, spirit 10, agility 12), medicines, a book, a seed, skill items, a switch item,
// equipment with a two-handed axe and a cursed ring, healing, teleport, escape and switch skills,
// and the eight menu commands in order.
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Teleport.h"
#include "scenes/LS_Menu.h"
#include "tests/scenes/SceneFixture.h"

namespace kestrel::test {

class MenuTest : public SceneTest {
protected:
  enum ItemId {
    kPotion = 1,
    kElixir,     // whole party, 100 % HP
    kRevive,     // fallen only, cures death, 50 % HP
    kBook,       // teaches Heal
    kSeed,       // attack + 3, max HP + 10
    kScroll,     // type 9: the teleport skill
    kLever,      // switch item: switch 3
    kSword,
    kAxe,        // two-handed
    kShield,
    kRing,       // cursed
    kWand,       // type 9: Self (scope 2)
    kFan,        // type 9: HealAll (scope 4)
    kTonic,      // 50 SP
    kCharm,      // armour halving SP costs
    kLostBook,   // teaches a skill the database lacks
    kDust,       // casts Teleport through the skill flag (scope 3)
  };
  enum SkillId { kHeal = 1, kHealAll, kTeleport, kEscape, kSwitchSkill, kSelf, kPricey, kHalfOdd };
  enum HeroIds { kWren = 1, kTam, kIvy, kOak };
  static constexpr int32_t kMaxHp = 100, kMaxSp = 30;

  MenuTest();

  TLcfItemItem& Item(const std::string& name, uint8_t type);
  TLcfSkillItem& Skill(const std::string& name, uint8_t type, uint8_t scope, int32_t cost);
  // The save data in the menu scene with these members.
  void MakeParty(const std::vector<int32_t>& members);
  // The scene started (its first frame run) over the save data made before.
  void Open();
  void Press(uint32_t keys, int times = 1);
  // Presses in turn, one frame each.
  void Script(const std::vector<uint32_t>& keys);
  // The sounds played since the last look, by name, the item-use ("Gulp"), skill ("Zap") and
  // animation ("Chime") sounds among them.
  std::vector<std::string> Played();
  TLcfgPlayerItem& HeroOf(int32_t id) { return *save_->LcfgPlayer->GetHero(id); }
  TLcfgPartyInfo& Party() { return *save_->LcfgPartyInfo; }
  std::vector<int32_t> Members();

  std::unique_ptr<TLcfMenuScene> menu_;
};

}  // namespace kestrel::test

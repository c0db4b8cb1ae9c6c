#pragma once
// A save data over fake services with four heroes and a little equipment:
// sword, two-handed axe, shield, mail, cap and a cursed ring. Each hero's stat
// curves are flat (attack 20, defense 15, spirit 10, agility 12), so a stat is
// that plus what is worn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderFixture.h"
#include "tests/support/RecordingGameLinks.h"

namespace kestrel::test {

class HeroFixture : public GameFolderTest {
protected:
  enum ItemId {
    kSword = 1,
    kAxe = 2,
    kShield = 3,
    kMail = 4,
    kCap = 5,
    kRing = 6
  };
  static constexpr int32_t kAttack = 20, kDefense = 15, kSpirit = 10,
                           kAgility = 12;

  HeroFixture();

  TLcfItemItem &Item(const std::string &name, uint8_t type);
  TLcfPlayerItem &Hero(const std::string &name);
  // The save data over the database as it stands.
  void Start();
  TLcfgPlayerItem &HeroOf(int32_t id) { return *save->LcfgPlayer->GetHero(id); }
  TLcfgPartyInfo &Party() { return *save->LcfgPartyInfo; }

  // Links that find the save data's own heroes.
  class HeroLinks : public TRecordingGameLinks {
  public:
    IPartyHero *FindHero(int32_t heroId) override {
      return Save ? Save->FindHero(heroId) : nullptr;
    }
    TLcfgSaveData *Save = nullptr;
  };

  TFakeGameServices fake;
  TLcfDataBase &db = fake.DataBase;
  HeroLinks links;
  std::unique_ptr<TLcfgSaveData> save;
};

} // namespace kestrel::test

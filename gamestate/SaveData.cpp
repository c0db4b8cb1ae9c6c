#include "gamestate/SaveData.h"

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"

namespace kestrel {

TLcfgSaveData::TLcfgSaveData(TGameServices& services, IGameLinks* links) : Services(services), links_(links) {
  LcfgSystem = std::make_unique<TLcfgSystem>(services);
  LcfgParty = std::make_unique<TLcfgParty>(*this);
  LcfgPlayer = std::make_unique<TLcfgPlayer>(*this);
  LcfgPartyInfo = std::make_unique<TLcfgPartyInfo>(*this);
  LcfgMap = std::make_unique<TLcfgMap>(*this);
  LcfgMonster = std::make_unique<TLcfgMonster>(*this);
  Hooks.Enemies = LcfgMonster.get();
}

TLcfgSaveData::~TLcfgSaveData() {
  // Reverse order of creation.
  if (Hooks.Enemies == LcfgMonster.get()) Hooks.Enemies = nullptr;
  LcfgMonster.reset();
  LcfgMap.reset();
  LcfgPartyInfo.reset();
  LcfgPlayer.reset();
  LcfgParty.reset();
  LcfgSystem.reset();
}

void TLcfgSaveData::Reset() {
  LcfgSystem->Initialize();
  LcfgParty->Initialize();
  LcfgPlayer->ResetHeroes();
  LcfgPartyInfo->Initialize();
  LcfgMap->Initialize();
  LcfgMonster->Clear();
}

IPartyHero* TLcfgSaveData::FindHero(int32_t heroId) { return LcfgPlayer ? LcfgPlayer->Find(heroId) : nullptr; }

}  // namespace kestrel

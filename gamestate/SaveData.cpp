#include "gamestate/SaveData.h"

#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_Panorama.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/LGD_Teleport.h"

namespace kestrel {

TLcfgSaveData::TLcfgSaveData(TGameServices& services, IGameLinks* links) : Services(services), links_(links) {
  LcfgSystem = std::make_unique<TLcfgSystem>(services);
  LcfgScreen = std::make_unique<TLcfgScreen>(*this);
  LcfgPicture = std::make_unique<TLcfgPicture>(*this);
  LcfgParty = std::make_unique<TLcfgParty>(*this);
  LcfgBoat = std::make_unique<TLcfgShip>(*this, kBoat);
  LcfgShip = std::make_unique<TLcfgShip>(*this, kShip);
  LcfgAirship = std::make_unique<TLcfgShip>(*this, kAirship);
  LcfgPlayer = std::make_unique<TLcfgPlayer>(*this);
  LcfgPartyInfo = std::make_unique<TLcfgPartyInfo>(*this);
  LcfgTeleport = std::make_unique<TLcfgTeleport>(*this);
  LcfgMap = std::make_unique<TLcfgMap>(*this);
  LcfgPanorama = std::make_unique<TLcfgPanorama>(*this);
  LcfgScripter = std::make_unique<TLcfgScripter>(*this);
  LcfgCommonEvent = std::make_unique<TLcfgCommonEvent>(*this);
  LcfgMonster = std::make_unique<TLcfgMonster>(*this);
  Hooks.Enemies = LcfgMonster.get();
  LcfgBattleScripter = std::make_unique<TLcfgBattleScripter>(*this);
}

TLcfgSaveData::~TLcfgSaveData() {
  // Reverse order of creation.
  LcfgBattleScripter.reset();
  if (Hooks.Enemies == LcfgMonster.get()) Hooks.Enemies = nullptr;
  LcfgMonster.reset();
  LcfgCommonEvent.reset();
  LcfgScripter.reset();
  LcfgPanorama.reset();
  LcfgMap.reset();
  LcfgTeleport.reset();
  LcfgPartyInfo.reset();
  LcfgPlayer.reset();
  LcfgAirship.reset();
  LcfgShip.reset();
  LcfgBoat.reset();
  LcfgParty.reset();
  LcfgPicture.reset();
  LcfgScreen.reset();
  LcfgSystem.reset();
}

void TLcfgSaveData::Reset() {
  LcfgSystem->Initialize();
  LcfgScreen->Initialize();
  LcfgPicture->Reset();
  LcfgParty->Initialize();
  LcfgBoat->Initialize();
  LcfgShip->Initialize();
  LcfgAirship->Initialize();
  LcfgPlayer->ResetHeroes();
  LcfgPartyInfo->Initialize();
  LcfgTeleport->Reset();
  LcfgMap->Initialize();
  LcfgPanorama->Initialize();
  LcfgScripter->Initialize();
  LcfgCommonEvent->Reset();
  LcfgMonster->Clear();
  LcfgBattleScripter->Initialize();
}

bool TLcfgSaveData::IsInterpreterRunning() const { return LcfgScripter && LcfgScripter->IsRunning(); }

void TLcfgSaveData::RefreshEventPages() {
  if (LcfgMap) LcfgMap->Events.RefreshPages();
}

void TLcfgSaveData::PartyChangedMap() {
  if (LcfgScripter) LcfgScripter->ForgetEventIds();
}

void TLcfgSaveData::SetupPanorama(const TPanoramaSetup& setup) {
  if (LcfgPanorama) LcfgPanorama->Setup(setup);
}

void TLcfgSaveData::LoadPanoramaPicture() {
  if (LcfgPanorama) LcfgPanorama->LoadPicture();
}

void TLcfgSaveData::FollowMapScroll(int32_t scrollX, int32_t scrollY) {
  if (!LcfgPanorama) return;
  LcfgPanorama->SetScrollX(scrollX);
  LcfgPanorama->SetScrollY(scrollY);
  LcfgPanorama->FollowMap();
}

void TLcfgSaveData::RefreshPartySprite() {
  if (LcfgParty) LcfgParty->RefreshSprite();
}

void TLcfgSaveData::ResetPartyCamera() {
  if (LcfgParty) LcfgParty->ResetCamera();
}

int32_t TLcfgSaveData::GetCameraOffsetX() const { return LcfgParty ? LcfgParty->CameraOffsetX : kCameraOffsetX; }

int32_t TLcfgSaveData::GetCameraOffsetY() const { return LcfgParty ? LcfgParty->CameraOffsetY : kCameraOffsetY; }

TLcfgCharacter* TLcfgSaveData::GetVehicle(int32_t kind) { return LcfgParty ? LcfgParty->Vehicle(kind) : nullptr; }

int32_t TLcfgSaveData::TeleportTargetCount() const { return LcfgTeleport ? LcfgTeleport->Count() : 1; }

int32_t TLcfgSaveData::EscapeMapId() const {
  const TLcfgTeleportItem* escape = LcfgTeleport ? LcfgTeleport->GetEscapePoint() : nullptr;
  return escape ? escape->TargetMapId : 0;
}

IPartyHero* TLcfgSaveData::FindHero(int32_t heroId) { return LcfgPlayer ? LcfgPlayer->Find(heroId) : nullptr; }

// ---- links answered by the screen effects, the pictures and the panorama

int32_t TLcfgSaveData::GetShakeX() const { return LcfgScreen ? LcfgScreen->ShakeX : 0; }

int32_t TLcfgSaveData::GetShakeY() const { return LcfgScreen ? LcfgScreen->ShakeY : 0; }

TScreenTone TLcfgSaveData::GetScreenTone() const { return LcfgScreen ? LcfgScreen->GetTone() : TScreenTone{}; }

void TLcfgSaveData::FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) {
  if (LcfgScreen) LcfgScreen->StartFlash(red, green, blue, strength, frames, 0);
}

void TLcfgSaveData::ShakeScreen(int32_t power, int32_t speed, int32_t frames) {
  if (LcfgScreen) LcfgScreen->StartShake(power, speed, frames, 0);
}

void TLcfgSaveData::ShiftWithMapScroll(TScrollDirection direction, int32_t d) {
  if (LcfgPanorama) LcfgPanorama->ScrollWithMap(direction, d);
  if (!LcfgScreen || !LcfgPicture) return;
  switch (direction) {
    case TScrollDirection::Right:
      LcfgPicture->ScrollRight(d);
      LcfgScreen->ScrollRight(d);
      break;
    case TScrollDirection::Left:
      LcfgPicture->ScrollLeft(d);
      LcfgScreen->ScrollLeft(d);
      break;
    case TScrollDirection::Down:
      LcfgPicture->ScrollDown(d);
      LcfgScreen->ScrollDown(d);
      break;
    case TScrollDirection::Up:
      LcfgPicture->ScrollUp(d);
      LcfgScreen->ScrollUp(d);
      break;
  }
}

}  // namespace kestrel

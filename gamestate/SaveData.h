#pragma once
// The owner of the live game objects: it builds them with the game's services in their order, keeps
// them for the life of the game, resets them for a new game and frees them in reverse order. It
// also answers the links between them: the screen effects and pictures answer theirs; until an
// object of the links exists, the answer is neutral.
#include <cstdint>
#include <memory>

#include "gamestate/GameLinks.h"
#include "gamestate/GameServices.h"
#include "gamestate/SceneHooks.h"

namespace kestrel {

class TLcfgSystem;
class TLcfgScreen;
class TLcfgPicture;
class TLcfgParty;
class TLcfgPlayer;
class TLcfgPartyInfo;
class TLcfgMap;
class TLcfgMonster;

class TLcfgSaveData : public IGameLinks {
public:
  // Creates the live objects in order: system, screen, pictures, party, heroes, party info, map,
  // troop. links (not owned) answers in place of the save data's own links, for tests; nullptr: the
  // save data answers.
  explicit TLcfgSaveData(TGameServices& services, IGameLinks* links = nullptr);
  ~TLcfgSaveData() override;
  TLcfgSaveData(const TLcfgSaveData&) = delete;
  TLcfgSaveData& operator=(const TLcfgSaveData&) = delete;

  // Every object reset, in order: system, screen, pictures (1..50 made anew), party, heroes (one per
  // database hero), party info, map, an empty troop.
  void Reset();

  // The links the live objects call.
  IGameLinks& Links() { return links_ ? *links_ : static_cast<IGameLinks&>(*this); }
  const IGameLinks& Links() const { return links_ ? *links_ : static_cast<const IGameLinks&>(*this); }

  // The links' answers while their objects do not exist.
  bool IsInterpreterRunning() const override { return false; }
  void RefreshEventPages() override {}
  int32_t GetShakeX() const override;
  int32_t GetShakeY() const override;
  TScreenTone GetScreenTone() const override;
  void FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) override;
  void ShakeScreen(int32_t power, int32_t speed, int32_t frames) override;
  void SetupPanorama(const TPanoramaSetup&) override {}
  void LoadPanoramaPicture() override {}
  void FollowMapScroll(int32_t, int32_t) override {}
  void ShiftWithMapScroll(TScrollDirection direction, int32_t d) override;
  void RefreshPartySprite() override {}
  void ResetPartyCamera() override {}
  int32_t GetCameraOffsetX() const override { return kCameraOffsetX; }
  int32_t GetCameraOffsetY() const override { return kCameraOffsetY; }
  TLcfgCharacter* GetVehicle(int32_t) override { return nullptr; }
  int32_t TeleportTargetCount() const override { return 1; }
  int32_t EscapeMapId() const override { return 0; }
  // The live hero.
  IPartyHero* FindHero(int32_t heroId) override;

  TGameServices& Services;
  // The battle scene and the enemy troop plug themselves in here.
  TSceneHooks Hooks;
  // In creation order; freed in reverse.
  std::unique_ptr<TLcfgSystem> LcfgSystem;
  std::unique_ptr<TLcfgScreen> LcfgScreen;
  std::unique_ptr<TLcfgPicture> LcfgPicture;
  std::unique_ptr<TLcfgParty> LcfgParty;
  std::unique_ptr<TLcfgPlayer> LcfgPlayer;
  std::unique_ptr<TLcfgPartyInfo> LcfgPartyInfo;
  std::unique_ptr<TLcfgMap> LcfgMap;
  // After the common events, before the battle interpreter; never saved.
  std::unique_ptr<TLcfgMonster> LcfgMonster;

private:
  IGameLinks* links_;
};

}  // namespace kestrel

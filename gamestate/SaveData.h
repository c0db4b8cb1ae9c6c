#pragma once
// The owner of the live game objects: it builds them with the game's services in their order, keeps
// them for the life of the game, resets them for a new game and frees them in reverse order. It
// also answers the links between them from the objects it owns; until an object of the links
// exists, the answer is neutral.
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
class TLcfgShip;
class TLcfgPlayer;
class TLcfgPartyInfo;
class TLcfgTeleport;
class TLcfgMap;
class TLcfgPanorama;
class TLcfgScripter;
class TLcfgCommonEvent;
class TLcfgMonster;
class TLcfgBattleScripter;

class TLcfgSaveData : public IGameLinks {
public:
  // Creates the live objects in order: system, screen, pictures, party, boat, ship, airship, heroes,
  // party info, teleport list, map, panorama, map interpreter, common events, troop, battle interpreter.
  // links (not owned) answers in place of the save data's own links, for tests; nullptr: the save
  // data answers.
  explicit TLcfgSaveData(TGameServices& services, IGameLinks* links = nullptr);
  ~TLcfgSaveData() override;
  TLcfgSaveData(const TLcfgSaveData&) = delete;
  TLcfgSaveData& operator=(const TLcfgSaveData&) = delete;

  // Every object reset, in the order of creation (pictures 1..50 made anew, one hero per database
  // hero, the teleport list to its escape point, one record per database common event, an empty troop).
  void Reset();

  // The links the live objects call.
  IGameLinks& Links() { return links_ ? *links_ : static_cast<IGameLinks&>(*this); }
  const IGameLinks& Links() const { return links_ ? *links_ : static_cast<const IGameLinks&>(*this); }

  // The links' answers: from the objects that exist, neutral for the others.
  bool IsInterpreterRunning() const override;
  void RefreshEventPages() override;
  void PartyChangedMap() override;
  int32_t GetShakeX() const override;
  int32_t GetShakeY() const override;
  TScreenTone GetScreenTone() const override;
  void FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) override;
  void ShakeScreen(int32_t power, int32_t speed, int32_t frames) override;
  void SetupPanorama(const TPanoramaSetup& setup) override;
  void LoadPanoramaPicture() override;
  void FollowMapScroll(int32_t scrollX, int32_t scrollY) override;
  void ShiftWithMapScroll(TScrollDirection direction, int32_t d) override;
  void RefreshPartySprite() override;
  void ResetPartyCamera() override;
  int32_t GetCameraOffsetX() const override;
  int32_t GetCameraOffsetY() const override;
  TLcfgCharacter* GetVehicle(int32_t kind) override;
  int32_t TeleportTargetCount() const override;
  int32_t EscapeMapId() const override;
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
  std::unique_ptr<TLcfgShip> LcfgBoat;
  std::unique_ptr<TLcfgShip> LcfgShip;
  std::unique_ptr<TLcfgShip> LcfgAirship;
  std::unique_ptr<TLcfgPlayer> LcfgPlayer;
  std::unique_ptr<TLcfgPartyInfo> LcfgPartyInfo;
  std::unique_ptr<TLcfgTeleport> LcfgTeleport;
  std::unique_ptr<TLcfgMap> LcfgMap;
  std::unique_ptr<TLcfgPanorama> LcfgPanorama;
  std::unique_ptr<TLcfgScripter> LcfgScripter;
  std::unique_ptr<TLcfgCommonEvent> LcfgCommonEvent;
  // Never saved.
  std::unique_ptr<TLcfgMonster> LcfgMonster;
  std::unique_ptr<TLcfgBattleScripter> LcfgBattleScripter;

private:
  IGameLinks* links_;
};

}  // namespace kestrel

#pragma once
// Links for tests of the live map and party objects: every call is recorded by name, every answer is
// what the test sets. A hero of settable values for the party's view of heroes.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/GameLinks.h"
#include "gamestate/PartyHero.h"

namespace kestrel::test {

class TRecordingGameLinks : public IGameLinks {
public:
  bool IsInterpreterRunning() const override { return InterpreterRunning; }
  void RefreshEventPages() override { Record("RefreshEventPages"); }
  int32_t GetShakeX() const override { return ShakeX; }
  int32_t GetShakeY() const override { return ShakeY; }
  TScreenTone GetScreenTone() const override { return Tone; }
  void FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) override;
  void ShakeScreen(int32_t power, int32_t speed, int32_t frames) override;
  void SetupPanorama(const TPanoramaSetup& setup) override;
  void LoadPanoramaPicture() override { Record("LoadPanoramaPicture"); }
  void FollowMapScroll(int32_t scrollX, int32_t scrollY) override;
  void ShiftWithMapScroll(TScrollDirection direction, int32_t d) override;
  void RefreshPartySprite() override { Record("RefreshPartySprite"); }
  void ResetPartyCamera() override { Record("ResetPartyCamera"); }
  int32_t GetCameraOffsetX() const override { return CameraOffsetX; }
  int32_t GetCameraOffsetY() const override { return CameraOffsetY; }
  TLcfgCharacter* GetVehicle(int32_t kind) override;
  int32_t TeleportTargetCount() const override { return TeleportTargets; }
  int32_t EscapeMapId() const override { return EscapeMap; }
  IPartyHero* FindHero(int32_t heroId) override;

  // How many recorded calls start with prefix.
  int32_t Count(std::string_view prefix) const;

  // Calls as "Name" or "Name arg arg ...", in order.
  std::vector<std::string> Calls;
  std::vector<TPanoramaSetup> Panoramas;
  bool InterpreterRunning = false;
  int32_t ShakeX = 0;
  int32_t ShakeY = 0;
  TScreenTone Tone;
  int32_t CameraOffsetX = kCameraOffsetX;
  int32_t CameraOffsetY = kCameraOffsetY;
  // By kind 1-3 (index 0 unused); not owned.
  std::array<TLcfgCharacter*, 4> Vehicles{};
  int32_t TeleportTargets = 1;
  int32_t EscapeMap = 0;
  // By database hero id; not owned.
  std::map<int32_t, IPartyHero*> Heroes;

private:
  void Record(std::string call) { Calls.push_back(std::move(call)); }
};

// A hero whose every answer is a field.
class TFakeHero : public IPartyHero {
public:
  explicit TFakeHero(int32_t heroId = 1) : HeroId(heroId) {}

  int32_t GetHeroId() const override { return HeroId; }
  std::string GetName() const override { return Name; }
  int32_t GetLevel() const override { return Level; }
  int32_t GetAgility() const override { return Agility; }
  int32_t GetHp() const override { return Hp; }
  int32_t GetSp() const override { return Sp; }
  int32_t GetMaxHp() const override { return MaxHp; }
  int32_t GetMaxSp() const override { return MaxSp; }
  std::string GetFaceName() const override { return FaceName; }
  int32_t GetFaceIndex() const override { return FaceIndex; }
  std::string GetCharSetName() const override { return CharSetName; }
  int32_t GetCharSetIndex() const override { return CharSetIndex; }
  int32_t GetCharSetTransparency() const override { return CharSetTransparency; }
  int32_t GetEquipment(int32_t slot) const override {
    return slot >= 0 && slot < kEquipmentSlots ? Equipment[static_cast<size_t>(slot)] : 0;
  }
  int32_t GetClassId() const override { return ClassId; }
  bool CanAct() const override { return Acts; }

  int32_t HeroId;
  std::string Name = "Hero";
  int32_t Level = 1;
  int32_t Agility = 10;
  int32_t Hp = 10;
  int32_t Sp = 0;
  int32_t MaxHp = 10;
  int32_t MaxSp = 0;
  std::string FaceName;
  int32_t FaceIndex = 0;
  std::string CharSetName;
  int32_t CharSetIndex = 0;
  int32_t CharSetTransparency = 0;
  std::array<int32_t, kEquipmentSlots> Equipment{};
  int32_t ClassId = 0;
  bool Acts = true;
};

}  // namespace kestrel::test

#pragma once
// The party as it walks on the map: the map character with ID 0. It reads the player's input each
// frame, starts touch and action events, boards and leaves the vehicles, pans the camera and keeps the
// view on itself while it steps, takes terrain damage and plays step sounds, counts steps and rolls
// random encounters. Arriving on another map it sets the map up and takes the map tree's music,
// permissions and battle background. Chunk 104 of a save file.
#include <cstdint>
#include <string>

#include "gamestate/LGD_Character.h"

namespace kestrel {

class TLcfgShip;

class TLcfgParty : public TLcfgCharacter {
public:
  // Camera pan units per frame by speed index 1-6.
  static constexpr int32_t kPanSpeeds[6] = {4, 8, 16, 32, 64, 128};

  explicit TLcfgParty(TLcfgSaveData& save);

  const TCatalogFields& Fields() const override;
  // The character's initial values, speed 4, on foot, the camera on the party.
  void Initialize() override;
  // The chunk list (brought into range), then the map entered; the saved camera survives the entry.
  void LoadFromStream(TStream& stream) override;
  // The save counts of the map file and of the database's system record, then the chunk list.
  void SaveToStream(TStream& stream) const override;

  // Never blocked by the airship.
  bool IsBlockedBy(const TLcfgCharacter& other, bool tileFlag) const override;
  // Boarded: as the vehicle passes.
  bool CanPass(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) override;
  // A step started on foot, in the boat or in the ship meets the terrain's damage and step sound.
  void Move(int32_t direction) override;
  // The view follows the step; at its end the touch events here start.
  void AdvanceStep(int32_t units) override;
  // The airship's rise and landing, the forced route, then the player's input.
  void UpdateSelfMovement() override;
  // Boarded: the vehicle's sprite.
  void SetSprite(const std::string& name, int32_t index) override;
  // Another map is entered and takes the map tree's settings; on the same map the view follows.
  void MoveTo(int32_t mapId, int32_t x, int32_t y) override;
  // The character's update, then boarding and leaving, the vehicle carried, the camera pan and the
  // menu key.
  void Update() override;
  // Neither boarded nor hidden.
  void Draw() override;

  // The standing frame (before battles, the inn and map changes).
  void ResetStepAnimation();
  // The first member's sprite; none without members.
  void RefreshSprite();
  // On foot at once, the vehicle left where it is, facing left; the music from before the vehicle.
  void LeaveVehicle();
  // Moves the camera's target by tiles in a direction 0-3 (up, right, down, left) at a speed index.
  void PanCamera(int32_t direction, int32_t tiles, int32_t speed);
  // The target back on the party.
  void ResetCameraPan(int32_t speed);
  // Frames the pan still needs.
  int32_t GetPanFramesLeft() const;
  // Offset and target at once.
  void SetCameraOffsetX(int32_t value);
  void SetCameraOffsetY(int32_t value);
  // Offsets and targets back on the party, as entering a map sets them.
  void ResetCamera();
  // Starts the events of a trigger on the party's square (below or above it) or on the square ahead
  // (on its level; past counters for the action trigger); answers whether any started.
  bool CheckEventsHere(int32_t trigger, bool byAction);
  bool CheckEventsAhead(int32_t trigger, bool byAction);
  // The decision key's turn with the vehicles: boards the one ahead (or underfoot), leaves the one
  // ridden, or lands the airship; answers whether it did.
  bool BoardOrLeave();
  // The vehicle of a kind 1-3, or nullptr.
  TLcfgShip* Vehicle(int32_t kind) const;
  // The vehicle ridden (or being boarded), or nullptr.
  TLcfgShip* CurrentVehicle() const { return Vehicle(VehicleKind); }
  // May the airship land on the party's square.
  bool AirshipMayLand() const;

  uint8_t BoardingPending = 0;             // 101: stepping onto the boat or ship
  uint8_t Boarded = 0;                     // 102
  int32_t VehicleKind = 0;                 // 103: 0 none, 1 boat, 2 ship, 3 airship
  uint8_t Disembarking = 0;                // 104: stepping off a vehicle
  int32_t WalkSpeed = 4;                   // 105: the speed on foot, kept while in a vehicle
  uint8_t MenuRequested = 0;               // 108
  uint8_t CameraFollows = 1;               // 111
  int32_t CameraOffsetX = 2304;            // 112: party x minus view x, 1/16 pixel
  int32_t CameraOffsetY = 1792;            // 113
  int32_t CameraTargetX = 2304;            // 114: the offset the pan moves toward
  int32_t CameraTargetY = 1792;            // 115
  int32_t CameraPanSpeed = 16;             // 121: pan units per frame
  int32_t EncounterTotal = 0;              // 124: encounter weight since the last battle
  uint8_t EncounterPending = 0;            // 125: the encounter starts next frame
  mutable int32_t MapSaveCount = 0;        // 131: the current map file's save count when saved
  mutable int32_t DataBaseSaveCount = 0;   // 132: the database system record's save count then

private:
  // Steps 2-11 of the self movement: the player's turn once the airship is still.
  void UpdateInput();
  // The airship's counters; true while it rises or lands.
  bool UpdateAirship();
  // The music that played before the vehicle, with no fade-in.
  void PlayStoredMusic();
  // The map tree's music, permissions and battle background of the map the party arrived on.
  void TakeMapSettings();
  // Terrain damage and step sound of the square stepped onto.
  void StepOntoTerrain();
  // The view follows a step of units.
  void FollowStep(int32_t units, bool jumped);
  // One axis of the camera pan.
  void PanAxis(int32_t& offset, int32_t target, bool horizontal);
  // After each step: the encounter roll.
  void CheckEncounter();
  // Fills the battle set-up from the encounters here and starts the battle.
  void StartEncounter();
  // Starts the events of trigger on (x, y) whose layer is (or is not) the party's.
  bool StartEventsAt(int32_t x, int32_t y, int32_t trigger, bool byAction, bool partyLevel);
  bool InAirship() const { return Boarded && VehicleKind == 3; }
};

}  // namespace kestrel

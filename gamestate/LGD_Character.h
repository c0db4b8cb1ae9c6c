#pragma once
// Everything that stands and walks on the current map: the party, the map events and the vehicles.
// A character has a square and a direction, takes steps of 256 units per tile and jumps, animates
// its walk, flashes, draws its sprite (or an upper tile), is blocked by the map and by the other
// characters, and runs a forced move route. Saved as a chunk list inside its owner's chunk.
#include <cstdint>
#include <limits>
#include <string>

#include "database/Catalog.h"
#include "database/LD_MoveRoute.h"

namespace kestrel {

class TLcfgSaveData;

// Directions of moves and turns; the facing uses the first four.
enum TLcfgDirection : uint8_t {
  drUp = 0,
  drRight = 1,
  drDown = 2,
  drLeft = 3,
  drUpRight = 4,
  drDownRight = 5,
  drDownLeft = 6,
  drUpLeft = 7,
};

// A side of a square as the tile set's passage flags number it (flag bit 1 << side); Any asks for
// any side.
enum class TPassageSide : int32_t { Down = 0, Left = 1, Right = 2, Up = 3, Any = 4 };

// Commands of move routes.
enum TLcfgMoveCommand : int32_t {
  mcMoveUp = 0,
  mcMoveRight = 1,
  mcMoveDown = 2,
  mcMoveLeft = 3,
  mcMoveUpRight = 4,
  mcMoveDownRight = 5,
  mcMoveDownLeft = 6,
  mcMoveUpLeft = 7,
  mcMoveRandom = 8,
  mcMoveTowardParty = 9,
  mcMoveAwayFromParty = 10,
  mcMoveForward = 11,
  mcFaceUp = 12,
  mcFaceRight = 13,
  mcFaceDown = 14,
  mcFaceLeft = 15,
  mcTurnRight = 16,
  mcTurnLeft = 17,
  mcTurnAround = 18,
  mcTurnRandom = 19,
  mcFaceRandom = 20,
  mcFaceParty = 21,
  mcFaceAwayFromParty = 22,
  mcWait = 23,
  mcBeginJump = 24,
  mcEndJump = 25,
  mcLockFacing = 26,
  mcUnlockFacing = 27,
  mcSpeedUp = 28,
  mcSpeedDown = 29,
  mcFrequencyUp = 30,
  mcFrequencyDown = 31,
  mcSwitchOn = 32,
  mcSwitchOff = 33,
  mcChangeSprite = 34,
  mcPlaySound = 35,
  mcThroughOn = 36,
  mcThroughOff = 37,
  mcStopAnimation = 38,
  mcResumeAnimation = 39,
  mcTransparencyUp = 40,
  mcTransparencyDown = 41,
};

// Units of a whole step (one tile).
inline constexpr int32_t kStepUnits = 256;
// CanPass's from-x when the character has no start square (a jump).
inline constexpr int32_t kNoStartSquare = std::numeric_limits<int32_t>::max();

// The column and the row a step in a direction 0-7 moves by (-1, 0 or 1; 0 for other directions).
int32_t DirectionDx(int32_t direction);
int32_t DirectionDy(int32_t direction);
// A 64-bit result held to 32 bits.
int32_t SaturatedInt32(int64_t value);

// Timing tables; speeds outside 1-6 and frequencies outside 1-8 read the nearest entry.
int32_t FrequencyWait(int32_t frequency);
int32_t MovingPatternFrames(int32_t speed);
int32_t StandingPatternFrames(int32_t speed);
int32_t QuarterTurnFrames(int32_t speed);
int32_t WalkUnitsPerFrame(int32_t speed);
int32_t JumpUnitsPerFrame(int32_t speed);

class TLcfgCharacter : public TCatalogItem {
public:
  // Builds the route and initialises; the character reaches the map, the party and the services
  // through the save data.
  TLcfgCharacter(TLcfgSaveData& save, int32_t id);
  ~TLcfgCharacter() override;

  const TCatalogFields& Fields() const override;
  // Every field to its initial value; SavedFrequency keeps its value.
  void Initialize() override;
  // The chunk list; then every field comes into its range and SavedFrequency := 2.
  void LoadFromStream(TStream& stream) override;

  // Screen x within -32..352 and screen y within -32..272.
  virtual bool IsOnScreen() const;
  virtual bool IsBlockedBy(const TLcfgCharacter& other, bool tileFlag) const;
  // May a step go from one square to the other (fromX kNoStartSquare: no start square).
  virtual bool CanPass(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
  // Starts a step in a direction 0-7 when the way is free; any other direction only starts a step
  // in place. Nothing while a step is under way.
  virtual void Move(int32_t direction);
  virtual void AdvanceStep(int32_t units);
  virtual void UpdateAnimation();
  // The owner's own movement, each frame the character is not stepping.
  virtual void UpdateSelfMovement() = 0;
  virtual void UpdateFacing();
  // The sheet is loaded into the map's sprite cache first (an empty name loads nothing).
  virtual void SetSprite(const std::string& name, int32_t index);
  virtual void MoveTo(int32_t mapId, int32_t x, int32_t y);
  // Once a frame (Updated guards it).
  virtual void Update();
  // Onto the screen board, with the screen's shake and tone.
  virtual void Draw();

  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  // Changes the square without a step.
  void SetPosition(int32_t x, int32_t y);

  void SetHidden(bool hidden);
  void SetFlash(int32_t red, int32_t green, int32_t blue, double strength, int32_t frames);

  // Pixels on the screen of the sprite's bottom centre.
  int32_t GetScreenX() const;
  int32_t GetScreenY() const;
  int32_t GetJumpHeight() const;
  // Terrain of the lower tile below, and the bush depth drawn over the sprite (0-3).
  int32_t GetTerrain() const;
  int32_t GetBushDepth() const;
  bool IsSameSquare(const TLcfgCharacter& other) const;
  // The side of the passage flags a step from one square to the other crosses.
  TPassageSide DirectionBetween(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const;
  bool IsStepping() const { return StepRemaining > 0; }
  // The upper tile a character without sprite is drawn as (10000 + SpriteIndex, held to 32 bits).
  int32_t UpperTileId() const;

  // Turns: they change Direction only.
  void TurnLeft();
  void TurnRight();
  void TurnAround();
  void TurnRandom();
  void FaceRandom();
  void FaceToward(int32_t x, int32_t y);
  void FaceParty();
  void FaceAwayFromParty();

  // A jump to the square; answers whether it started.
  bool Jump(int32_t x, int32_t y);
  // Runs route (stored form) as the forced route. A route that cannot be read has no commands.
  void SetForcedRoute(const uint8_t* data, size_t length, int32_t frequency, bool repeat, bool skip);
  void EndForcedRoute();
  // Executes route commands for this frame from counter on (the forced route: MoveRoute and
  // RoutePosition with forced true).
  void RunMoveRoute(const TLcfMoveRoute& route, int32_t& counter, bool forced);

  uint8_t Active = 1;              // 1
  int32_t MapId = 0;               // 11
  uint8_t Direction = drDown;      // 21
  uint8_t Facing = drDown;         // 22
  int32_t Pattern = 1;             // 23: 1 is the standing frame
  int32_t Transparency = 0;        // 24: 0-7
  int32_t StepRemaining = 0;       // 31
  int32_t Frequency = 2;           // 32: 1-8
  int32_t SavedFrequency = 2;      // the frequency before the forced route; not saved
  uint8_t Layer = 1;               // 33: 0 below, 1 same level as the party, 2 above
  uint8_t OverlapForbidden = 0;    // 34
  uint8_t AnimationType = 0;       // 35: 0-5
  uint8_t FacingLocked = 0;        // 36
  int32_t Speed = 3;               // 37: 1-6
  TLcfMoveRoute MoveRoute;         // 41: the forced route
  uint8_t ForcedRouteActive = 0;   // 42
  int32_t RoutePosition = 0;       // 43
  uint8_t RouteFinished = 0;       // 44
  uint8_t Hidden = 0;              // 46
  uint8_t Through = 0;             // 47
  uint8_t AnimationStopped = 0;    // 48
  uint8_t EffectiveThrough = 0;    // 51
  int32_t IdleFrames = 0;          // 52
  int32_t AnimationCounter = 0;    // 53
  int32_t WaitFrames = 0;          // 54
  uint8_t Jumping = 0;             // 61
  int32_t JumpStartX = 0;          // 62
  int32_t JumpStartY = 0;          // 63
  uint8_t Started = 0;             // 71
  uint8_t Flying = 0;              // 72
  std::string SpriteName;          // 73: folder "CharSet"; empty: drawn as upper tile SpriteIndex
  int32_t SpriteIndex = 0;         // 74
  uint8_t Updated = 0;             // 75
  int32_t FlashRed = 100;          // 81
  int32_t FlashGreen = 100;        // 82
  int32_t FlashBlue = 100;         // 83
  double FlashStrength = 0;        // 84
  int32_t FlashFrames = 0;         // 85

protected:
  // A character standing on the square (updated first, once a frame) blocks this one.
  bool IsBlockedAt(int32_t x, int32_t y, bool tileFlag);
  // Where the sprite's bottom centre is drawn: the screen position with the screen's shake, raised by
  // the jump, held far off the board when it lies there.
  void DrawPosition(int32_t& x, int32_t& y) const;
  // The sprite onto the screen board at (x, y), with the flash and the screen's tone.
  void DrawSprite(int32_t x, int32_t y);
  // The forced route, as owners without a movement of their own run it.
  void RunForcedRoute() { RunMoveRoute(MoveRoute, RoutePosition, true); }
  // The screen position before the looping map's correction, in 64 bits.
  int64_t RawScreenX() const;
  int64_t RawScreenY() const;

  TLcfgSaveData& save_;

private:
  friend class TLcfgMap;

  // Runs one route command; answers false when the run stops at once.
  bool RunMoveCommand(const TLcfMoveRoute& route, const TLcfMoveRouteItem& command, int32_t& counter, bool forced);
  // Codes 0-10 once the direction is set: the step, or the kept direction and facing back.
  void MoveStep(const TLcfMoveRoute& route, int32_t& counter, uint8_t keepDirection, uint8_t keepFacing);
  // The jump command at counter; answers false when the run stops.
  bool JumpCommand(const TLcfMoveRoute& route, int32_t& counter, uint8_t keepDirection, uint8_t keepFacing);
  // Applies a turn command's change of Direction.
  void ApplyTurn(int32_t code);
  void PositionChanged(int32_t oldX, int32_t oldY);

  int32_t x_ = 0;  // 12
  int32_t y_ = 0;  // 13
  // The slot of this character in the map's index of squares (map events only), or -1.
  int32_t squareSlot_ = -1;
};

}  // namespace kestrel

#pragma once
// What the live objects of the map and the party ask of live objects that sit beside them in the save
// data but are built on top of them: the map interpreter, the map events' pages, the screen effects,
// the panorama, the pictures and weather, the party walker's sprite and camera, the vehicles, the
// teleport list and the heroes. The save data answers; until an object exists its answer is neutral.
#include <cstdint>
#include <string>

namespace kestrel {

class TLcfgCharacter;
class IPartyHero;

// The screen's colour tone in percent (100 neutral; Gray is the saturation).
struct TScreenTone {
  int32_t Red = 100;
  int32_t Green = 100;
  int32_t Blue = 100;
  int32_t Gray = 100;

  friend bool operator==(const TScreenTone&, const TScreenTone&) = default;
};

// The values a panorama is set up with, in the order the panorama takes them.
struct TPanoramaSetup {
  std::string Name;
  bool Shown = false;
  bool LoopX = false;
  bool LoopY = false;
  bool AutoScrollX = false;
  bool AutoScrollY = false;
  bool MapLoopsHorizontally = false;
  bool MapLoopsVertically = false;
  bool Transparent = false;
  bool Follows = true;
  int32_t SpeedX = 0;
  int32_t SpeedY = 0;
  int32_t MapWidth = 0;
  int32_t MapHeight = 0;

  friend bool operator==(const TPanoramaSetup&, const TPanoramaSetup&) = default;
};

// The sense in which the map view moved.
enum class TScrollDirection : uint8_t { Right, Left, Down, Up };

// Vehicle kinds, as the map lists its characters and the vehicles number themselves.
inline constexpr int32_t kBoat = 1;
inline constexpr int32_t kShip = 2;
inline constexpr int32_t kAirship = 3;

// The party walker's camera offset while none is kept: the party 9 tiles from the left and 7 from
// the top of the view, in 1/16 pixel.
inline constexpr int32_t kCameraOffsetX = 2304;
inline constexpr int32_t kCameraOffsetY = 1792;

class IGameLinks {
public:
  virtual ~IGameLinks() = default;

  // The map's foreground interpreter is running a script.
  virtual bool IsInterpreterRunning() const = 0;
  // Every map event chooses its active page again.
  virtual void RefreshEventPages() = 0;
  // The party went to another map: the map interpreter's frames no longer belong to its events.
  virtual void PartyChangedMap() {}

  // Screen effects: the shake offset in pixels and the tone, added to every map drawing; a flash of
  // the whole screen (colour 0-31 per channel, strength 0-31), fired once.
  virtual int32_t GetShakeX() const = 0;
  virtual int32_t GetShakeY() const = 0;
  virtual TScreenTone GetScreenTone() const = 0;
  virtual void FlashScreen(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames) = 0;
  // A timed shake of the whole screen.
  virtual void ShakeScreen(int32_t power, int32_t speed, int32_t frames) = 0;

  // The panorama: set up from the map's effective settings, its picture loaded again, its scroll
  // taken from the map's (1/16 pixel) and made to follow the map.
  virtual void SetupPanorama(const TPanoramaSetup& setup) = 0;
  virtual void LoadPanoramaPicture() = 0;
  virtual void FollowMapScroll(int32_t scrollX, int32_t scrollY) = 0;
  // The map view moved by d (1/16 pixel): the panorama, the pictures and the weather go along.
  virtual void ShiftWithMapScroll(TScrollDirection direction, int32_t d) = 0;

  // The party walker: its sprite from the first party member, its camera offset and target back to
  // kCameraOffsetX and kCameraOffsetY, and the offset in force.
  virtual void RefreshPartySprite() = 0;
  virtual void ResetPartyCamera() = 0;
  virtual int32_t GetCameraOffsetX() const = 0;
  virtual int32_t GetCameraOffsetY() const = 0;

  // The vehicle of a kind (kBoat, kShip, kAirship), or nullptr.
  virtual TLcfgCharacter* GetVehicle(int32_t kind) = 0;

  // The teleport list: its entries (the escape point included) and the escape point's map.
  virtual int32_t TeleportTargetCount() const = 0;
  virtual int32_t EscapeMapId() const = 0;

  // The live hero of a database hero id, or nullptr.
  virtual IPartyHero* FindHero(int32_t heroId) = 0;
};

}  // namespace kestrel

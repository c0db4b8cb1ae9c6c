#pragma once
// The screen-wide effects that event commands start and every map drawing reads: the colour tone,
// the flash, the horizontal shake, the weather, and a battle animation played on a map character or
// over the whole view. Chunk 102 of a save file.
#include <array>
#include <cstdint>

#include "database/Catalog.h"
#include "gamestate/GameLinks.h"
#include "graphics/GR_Animation.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

class TLcfgSaveData;
class TLcfgCharacter;

// One particle of rain, snow or the blowing weather.
struct TWeatherParticle {
  int32_t Life = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Alpha = 0;
  double VelocityX = 0;
  double VelocityY = 0;
  double AccelX = 0;
  double AccelY = 0;
};

// Weather kinds.
inline constexpr int32_t kWeatherNone = 0;
inline constexpr int32_t kWeatherRain = 1;
inline constexpr int32_t kWeatherSnow = 2;
inline constexpr int32_t kWeatherLayers = 3;
inline constexpr int32_t kWeatherBlowing = 4;

// Character reference codes of the party and the vehicles; other codes name a map event.
inline constexpr int32_t kPartyReference = 10001;
inline constexpr int32_t kBoatReference = 10002;
inline constexpr int32_t kAirshipReference = 10004;

class TLcfgScreen : public TCatalogBaseItem {
public:
  static constexpr int32_t kParticleCount = 255;
  // The weather's scroll wraps at 320 and 160 pixels (1/16 pixel units).
  static constexpr int32_t kScrollPeriodX = 5120;
  static constexpr int32_t kScrollPeriodY = 2560;
  // Shake frames of an endless shake's refill.
  static constexpr int32_t kEndlessShakeFrames = 65535;

  // The streak and layer sheets (the layer's noise from the random generator), then Initialize.
  explicit TLcfgScreen(TLcfgSaveData& save);

  const TCatalogFields& Fields() const override;
  // Neutral tone, no flash, shake, weather or animation, particles at random.
  void Initialize() override;
  // The chunk list, brought into range (reals that are not finite take their initial values, the
  // weather strength 0-2, the scroll within its period), then the weather's palette and layers.
  // The animation is bound again by RestoreAnimation once the whole save has loaded.
  void LoadFromStream(TStream& stream) override;

  // The current values rounded.
  int32_t GetToneRed() const;
  int32_t GetToneGreen() const;
  int32_t GetToneBlue() const;
  int32_t GetToneGray() const;
  int32_t GetFlashStrength() const;
  TScreenTone GetTone() const;
  // The control := the screen's tone and flash (colours 0-31, level 0-32).
  void ApplyColors(TLumenColorControl& control, bool update) const;

  // Frames 0: the tone is set at once.
  void StartTone(int32_t red, int32_t green, int32_t blue, int32_t gray, int32_t frames);
  // mode 0 once, 1 repeating, 2 stopped.
  void StartFlash(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames, int32_t mode);
  void StopFlash();
  // mode 0 timed, 1 continuous, 2 endless.
  void StartShake(int32_t power, int32_t speed, int32_t frames, int32_t mode);
  // Ends any shake, the endless one too.
  void StopShake();
  // Strength held to 0-2; kinds 3 and 4 colour the layer tile and set the layers' opacities.
  void SetWeather(int32_t kind, int32_t strength);

  // Plays the database's battle animation (a missing one raises the lookup's message) on the
  // character of the reference code, or over the whole view.
  void ShowAnimation(int32_t animationId, bool mirror, bool wholeView, int32_t target);
  // After a load: a playing animation is loaded again; one whose animation, picture or target is
  // missing ends.
  void RestoreAnimation();
  void EndAnimation() { AnimationPlaying = 0; }
  // The character of the animation's reference code, or nullptr when it is not on the map.
  TLcfgCharacter* AnimationTarget() const;

  // The map view moved (d in 1/16 pixel): the weather keeps its place on the map. Each answers the
  // whole periods crossed.
  int32_t ScrollUp(int32_t d);
  int32_t ScrollRight(int32_t d);
  int32_t ScrollLeft(int32_t d);
  int32_t ScrollDown(int32_t d);

  // Once a frame: tone, flash, shake, animation and weather particles.
  void Update();
  // Onto the screen board; the layers' counters advance with each drawn frame.
  void DrawWeather();
  void DrawAnimation();

  int32_t TargetRed = 100;        // 1
  int32_t TargetGreen = 100;      // 2
  int32_t TargetBlue = 100;       // 3
  int32_t TargetGray = 100;       // 4
  double Red = 100;               // 11
  double Green = 100;             // 12
  double Blue = 100;              // 13
  double Gray = 100;              // 14
  int32_t ToneFrames = 0;         // 15
  int32_t FlashMode = 0;          // 20
  int32_t FlashRed = 0;           // 21
  int32_t FlashGreen = 0;         // 22
  int32_t FlashBlue = 0;          // 23
  double FlashStrength = 0;       // 24
  int32_t FlashFrames = 0;        // 25
  int32_t ShakeMode = 0;          // 30
  int32_t ShakePower = 0;         // 31
  int32_t ShakeSpeed = 0;         // 32
  int32_t ShakeX = 0;             // 33
  int32_t ShakeY = 0;             // 34
  int32_t ShakeFrames = 0;        // 35
  int32_t ScrollX = 0;            // 41: 1/16 pixel, 0..5119
  int32_t ScrollY = 0;            // 42: 0..2559
  int32_t AnimationId = 0;        // 43
  int32_t AnimationTargetId = 0;  // 44: reference code, resolved when used
  int32_t AnimationCount = 0;     // 45
  uint8_t AnimationPlaying = 0;   // 46
  uint8_t AnimationWholeView = 0; // 47
  int32_t WeatherKind = 0;        // 48
  int32_t WeatherStrength = 0;    // 49: 0-2

  // Not saved.
  TLcfAnimationGraphic AnimationGraphic;
  TLumenSheet StreakSheet;
  TLumenSheet LayerSheet;
  // Particles 1..255 at 0..254; kinds 3 and 4 keep their layers' frame counters in the X of 1 and 2.
  std::array<TWeatherParticle, kParticleCount> Particles{};
  int32_t LayerOpacity1 = 0;
  int32_t LayerOpacity2 = 0;
  double FlashStartStrength = 0;
  int32_t FlashTotalFrames = 0;

private:
  int32_t RandInt(int32_t range);
  void UpdateShake();
  void UpdateAnimation();
  void UpdateParticles();
  void DrawLayers(TLumenBoard& board);
  // The weather's scroll moved by delta within period; answers the periods crossed.
  static int32_t Wrap(int32_t& scroll, int64_t delta, int32_t period);

  TLcfgSaveData& save_;
};

}  // namespace kestrel

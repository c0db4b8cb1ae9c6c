/*
 * Runs the effects laid over the map view: colour tone, flash, shake, weather, the view's scroll
 * and one battle animation. Commands store goals and frame counts, Update advances them once a
 * frame, and the drawing methods put the result on the board, though the drifting weather layers
 * advance as they are drawn. ShakeX and ShakeY are added to weather and animation alike, so both
 * move together. The saved fields hold no pictures or particles: LoadFromStream rebuilds the
 * weather's look, while RestoreAnimation has to be called separately to give a playing animation
 * its graphic back.
 */
#include "gamestate/LGD_Screen.h"

#include <algorithm>
#include <exception>

#include "database/DataBaseObj.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenAngle.h"

namespace kestrel {

namespace {

// Particles that rain and snow use, and the first of the blowing weather's.
constexpr int32_t kFallingParticles = 100;
// Counted from 1, so this is Particles[2]; the two before it lend their X to DrawLayers as drift
// counters.
constexpr int32_t kFirstBlowingParticle = 3;

constexpr int32_t kStreakWidth = 6;
constexpr int32_t kStreakHeight = 24;
constexpr int32_t kFlakeSize = 2;
constexpr int32_t kTile = 16;
// The weather's pattern repeats every 320 x 160 pixels.
constexpr int32_t kPatternWidth = 320;
constexpr int32_t kPatternHeight = 160;

// Positions are summed in 64 bits and pass through here, so extreme scroll or shake values stop at
// the int32 limits instead of overflowing.
int32_t At(int64_t value) { return SaturatedInt32(value); }

}  // namespace

TLcfgScreen::TLcfgScreen(TLcfgSaveData& save) : save_(save) {
  // A slanted streak 6 x 24 and a 2 x 2 flake below it.
  StreakSheet.SetSize(kStreakWidth, kStreakHeight + kFlakeSize);
  StreakSheet.Transparent = true;
  StreakSheet.SetPaletteEntry(1, 255, 255, 255);
  // Moves one column left every 4 rows: rows 0-3 use column 5 and rows 20-23 column 0. That is the
  // slope rain falls along in UpdateParticles, 1 left and 4 down a frame.
  for (int32_t row = 0; row < kStreakHeight; ++row) StreakSheet.GetScanLine(row)[5 - row / 4] = 1;
  for (int32_t row = kStreakHeight; row < kStreakHeight + kFlakeSize; ++row) {
    StreakSheet.GetScanLine(row)[0] = 1;
    StreakSheet.GetScanLine(row)[1] = 1;
  }
  StreakSheet.UpdatePalette();

  // A 16 x 16 noise tile of indexes 1-3, and the four dot colours 4-7 below it.
  LayerSheet.SetSize(kTile, kTile + 2);
  for (int32_t row = 0; row < kTile; ++row) {
    for (int32_t column = 0; column < kTile; ++column) {
      // Index 0 is not used in the tile. The colours of 1-3 depend on the weather and are filled
      // in by SetWeather.
      LayerSheet.GetScanLine(row)[column] = static_cast<uint8_t>(RandInt(3) + 1);
    }
  }
  for (int32_t row = kTile; row < kTile + 2; ++row) {
    for (int32_t column = 0; column < 4; ++column) {
      // Both rows hold the same indexes, so a 1 x 2 piece cut from column 0-3 is a dot of one
      // colour.
      LayerSheet.GetScanLine(row)[column] = static_cast<uint8_t>(4 + column);
    }
  }
  LayerSheet.UpdatePalette();
  // Has to come after save_ is set, because it draws random numbers through it.
  TLcfgScreen::Initialize();
}

// The table is built on the first call and shared by all screens. Particles, layer opacities and
// the flash's starting values are not in it, so whatever depends on them must be reset or derived
// again after a load.
const TCatalogFields& TLcfgScreen::Fields() const {
  using S = TLcfgScreen;
  static const TCatalogFields fields{
      field::Int<&S::TargetRed>(1, 100),
      field::Int<&S::TargetGreen>(2, 100),
      field::Int<&S::TargetBlue>(3, 100),
      field::Int<&S::TargetGray>(4, 100),
      field::Double<&S::Red>(11, 100, 100),
      field::Double<&S::Green>(12, 100, 100),
      field::Double<&S::Blue>(13, 100, 100),
      field::Double<&S::Gray>(14, 100, 100),
      field::Int<&S::ToneFrames>(15),
      field::Int<&S::FlashMode>(20),
      field::Int<&S::FlashRed>(21),
      field::Int<&S::FlashGreen>(22),
      field::Int<&S::FlashBlue>(23),
      field::Double<&S::FlashStrength>(24),
      field::Int<&S::FlashFrames>(25),
      field::Int<&S::ShakeMode>(30),
      field::Int<&S::ShakePower>(31),
      field::Int<&S::ShakeSpeed>(32),
      field::Int<&S::ShakeX>(33),
      field::Int<&S::ShakeY>(34),
      field::Int<&S::ShakeFrames>(35),
      field::Int<&S::ScrollX>(41),
      field::Int<&S::ScrollY>(42),
      field::Int<&S::AnimationId>(43),
      field::Int<&S::AnimationTargetId>(44),
      field::Int<&S::AnimationCount>(45),
      field::Byte<&S::AnimationPlaying>(46),
      field::Byte<&S::AnimationWholeView>(47),
      field::Int<&S::WeatherKind>(48),
      field::Int<&S::WeatherStrength>(49),
  };
  return fields;
}

void TLcfgScreen::Initialize() {
  TCatalogBaseItem::Initialize();
  AnimationGraphic.Clear();
  AnimationGraphic.Animation = nullptr;
  for (TWeatherParticle& particle : Particles) {
    particle = TWeatherParticle{};
    // Lives of 0-39 keep the particles from all ending on the same frame when weather first
    // starts.
    particle.Life = RandInt(40);
    particle.X = RandInt(kPatternWidth);
    particle.Y = RandInt(kPatternHeight);
  }
  LayerOpacity1 = 0;
  LayerOpacity2 = 0;
  FlashStartStrength = 0;
  FlashTotalFrames = 0;
}

void TLcfgScreen::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  MakeFinite(Red, 100);
  MakeFinite(Green, 100);
  MakeFinite(Blue, 100);
  MakeFinite(Gray, 100);
  MakeFinite(FlashStrength, 0);
  // A delta of 0 leaves a valid scroll as it is and folds any other saved value into one period.
  Wrap(ScrollX, 0, kScrollPeriodX);
  Wrap(ScrollY, 0, kScrollPeriodY);
  AnimationCount = std::max(AnimationCount, 0);
  // The start of a repeating flash is not saved: it does not fire again.
  FlashStartStrength = 0;
  FlashTotalFrames = 0;
  // Palette and layer opacities are not saved, so they are derived again here; the call also
  // clamps a saved strength to 0-2.
  SetWeather(WeatherKind, WeatherStrength);
}

int32_t TLcfgScreen::RandInt(int32_t range) { return save_.Services.Random.Random(range); }

// ---- tone and flash

int32_t TLcfgScreen::GetToneRed() const { return RoundToInt32(Red); }
int32_t TLcfgScreen::GetToneGreen() const { return RoundToInt32(Green); }
int32_t TLcfgScreen::GetToneBlue() const { return RoundToInt32(Blue); }
int32_t TLcfgScreen::GetToneGray() const { return RoundToInt32(Gray); }
int32_t TLcfgScreen::GetFlashStrength() const { return RoundToInt32(FlashStrength); }

TScreenTone TLcfgScreen::GetTone() const { return {GetToneRed(), GetToneGreen(), GetToneBlue(), GetToneGray()}; }

void TLcfgScreen::ApplyColors(TLumenColorControl& control, bool update) const {
  // The flash fields can come straight from a save or a command, so colours are held to 0-31 and
  // strength to 0-32 here, where they are used, while the fields keep their values.
  control.SetColors(GetToneRed(), GetToneGreen(), GetToneBlue(), GetToneGray(), std::clamp(FlashRed, 0, 31),
                    std::clamp(FlashGreen, 0, 31), std::clamp(FlashBlue, 0, 31),
                    std::clamp(GetFlashStrength(), 0, 32), update);
}

void TLcfgScreen::StartTone(int32_t red, int32_t green, int32_t blue, int32_t gray, int32_t frames) {
  TargetRed = red;
  TargetGreen = green;
  TargetBlue = blue;
  TargetGray = gray;
  ToneFrames = frames;
  // With no frames to glide over, the current tone jumps to the target now and does not wait for
  // the next Update.
  if (frames == 0) {
    Red = red;
    Green = green;
    Blue = blue;
    Gray = gray;
  }
}

void TLcfgScreen::StartFlash(int32_t red, int32_t green, int32_t blue, int32_t strength, int32_t frames,
                             int32_t mode) {
  FlashRed = red;
  FlashGreen = green;
  FlashBlue = blue;
  FlashStrength = strength;
  FlashFrames = frames;
  // Update counts down FlashStrength and FlashFrames, so a repeating flash needs these untouched
  // copies to start over.
  FlashStartStrength = strength;
  FlashTotalFrames = frames;
  FlashMode = mode;
}

void TLcfgScreen::StopFlash() {
  // Any mode but 1 keeps Update from refilling the flash; FlashStrength itself is left to the next
  // Update's glide.
  FlashMode = 2;
  FlashFrames = 0;
}

// ---- shake

void TLcfgScreen::StartShake(int32_t power, int32_t speed, int32_t frames, int32_t mode) {
  ShakePower = power;
  ShakeSpeed = speed;
  ShakeFrames = frames;
  ShakeMode = mode;
}

void TLcfgScreen::StopShake() {
  ShakeFrames = 0;
  // An endless shake would refill at once.
  ShakeMode = 0;
}

void TLcfgScreen::UpdateShake() {
  if (ShakeFrames <= 0) {
    if (ShakeMode == 2) {
      // Mode 2 refills the counter whenever it runs out, so the shake goes on until StopShake or a
      // new StartShake changes the mode.
      ShakeFrames = kEndlessShakeFrames;
    } else {
      ShakeX = 0;
      ShakeY = 0;
    }
  }
  if (ShakeFrames <= 0) return;
  // Only the low byte of the product is the angle; unsigned 64-bit arithmetic keeps it exact.
  const uint64_t product = static_cast<uint64_t>(int64_t{ShakeFrames}) *
                           static_cast<uint64_t>(int64_t{ShakeSpeed} + 2) * 4u;
  // The wave swings up to power * 2 + 1 pixels either way. With 10 frames left, speed 4 and power
  // 3, the angle is 10 * 6 * 4 = 240 and the reach 7 pixels.
  const double wave = LumenSin(static_cast<uint8_t>(product)) * (static_cast<double>(ShakePower) * 2 + 1);
  const int64_t goal = RoundToInt32(wave);
  // Limits how far the view may jump in one frame: power 3 and speed 4 give 3 * 4 / 4 = 3, plus 1,
  // so at most 4 pixels from the last ShakeX.
  const int64_t step = int64_t{ShakePower} * ShakeSpeed / 4;
  int64_t x = goal;
  if (x < int64_t{ShakeX} - step - 1) x = int64_t{ShakeX} - step - 1;
  if (x > int64_t{ShakeX} + step + 1) x = int64_t{ShakeX} + step + 1;
  ShakeX = At(x);
  ShakeY = 0;
}

// ---- weather

void TLcfgScreen::SetWeather(int32_t kind, int32_t strength) {
  WeatherKind = kind;
  WeatherStrength = std::clamp(strength, 0, 2);
  static constexpr uint8_t kLayersColors[3][3] = {{255, 255, 255}, {240, 240, 240}, {230, 230, 230}};
  static constexpr uint8_t kBlowingColors[7][3] = {{240, 180, 240}, {230, 170, 230}, {220, 160, 220}, {255, 240, 255},
                                                   {255, 32, 255},  {255, 32, 180},  {255, 32, 32}};
  // Both kinds share LayerSheet, so its colours must be rewritten at each switch. The layers use
  // only entries 1-3; blowing weather also needs 4-7 for its dots.
  if (kind == kWeatherLayers) {
    for (int32_t i = 0; i < 3; ++i) {
      LayerSheet.SetPaletteEntry(i + 1, kLayersColors[i][0], kLayersColors[i][1], kLayersColors[i][2]);
    }
  } else if (kind == kWeatherBlowing) {
    for (int32_t i = 0; i < 7; ++i) {
      LayerSheet.SetPaletteEntry(i + 1, kBlowingColors[i][0], kBlowingColors[i][1], kBlowingColors[i][2]);
    }
  } else {
    // Other kinds do not draw from LayerSheet, so its palette and the opacities can keep their old
    // values.
    return;
  }
  LayerSheet.UpdatePalette();
  static constexpr int32_t kOpacity1[3] = {32, 64, 96};
  static constexpr int32_t kOpacity2[3] = {64, 80, 160};
  LayerOpacity1 = kOpacity1[WeatherStrength];
  LayerOpacity2 = kOpacity2[WeatherStrength];
}

void TLcfgScreen::UpdateParticles() {
  if (WeatherKind == kWeatherRain || WeatherKind == kWeatherSnow) {
    const bool rain = WeatherKind == kWeatherRain;
    for (int32_t i = 0; i < kFallingParticles; ++i) {
      TWeatherParticle& p = Particles[static_cast<size_t>(i)];
      if (p.Life > 0) {
        --p.Life;
        p.X = At(int64_t{p.X} - (rain ? 1 : RandInt(2)));
        p.Y = At(int64_t{p.Y} + (rain ? 4 : RandInt(2) + 2));
      } else if (RandInt(rain ? 10 : 20) == 0) {
        p.Life = rain ? 12 : 30;
        p.X = RandInt(kPatternWidth);
        p.Y = RandInt(kPatternHeight);
      }
    }
  } else if (WeatherKind == kWeatherBlowing) {
    // Starts past the two counters; moving those as particles would make the layers jump.
    for (int32_t i = kFirstBlowingParticle - 1; i < kParticleCount; ++i) {
      TWeatherParticle& p = Particles[static_cast<size_t>(i)];
      if (p.Life > 0) {
        --p.Life;
        // Speed builds up from zero: ten frames after its start a dot moves 20 * c pixels a frame
        // across and 20 * s down.
        p.VelocityX += p.AccelX;
        p.VelocityY += p.AccelY;
        p.X = At(int64_t{p.X} + RoundToInt32(p.VelocityX));
        p.Y = At(int64_t{p.Y} + RoundToInt32(p.VelocityY));
        p.Alpha = At(int64_t{p.Alpha} + 2);
      } else if (RandInt(10) == 0) {
        const auto angle = static_cast<uint8_t>(RandInt(127) + 1);
        const int32_t distance = RandInt(80) + 16;
        const double c = LumenCos(angle);
        const double s = LumenSin(angle);
        p = TWeatherParticle{};
        p.Life = 80;
        // Dots start on an ellipse around (160, 0), twice as wide as high, with a distance of
        // 16-95, and fly outward because the acceleration uses the same angle.
        p.X = 160 + RoundToInt32(distance * c * 2);
        p.Y = RoundToInt32(distance * s);
        p.Alpha = 180;
        p.AccelX = 2 * c;
        p.AccelY = 2 * s;
      }
    }
  }
}

void TLcfgScreen::DrawWeather() {
  if (WeatherKind < kWeatherRain || WeatherKind > kWeatherBlowing) return;
  TLumenBoard& board = save_.Services.GameDraw.Board;
  const int32_t strength = std::clamp(WeatherStrength, 0, 2);
  if (WeatherKind == kWeatherRain || WeatherKind == kWeatherSnow) {
    const bool rain = WeatherKind == kWeatherRain;
    const int32_t longest = rain ? 12 : 30;
    const TRect piece =
        rain ? Bounds(0, 0, kStreakWidth, kStreakHeight) : Bounds(0, kStreakHeight, kFlakeSize, kFlakeSize);
    ApplyColors(StreakSheet.ColorControl2, true);
    const int64_t baseX = int64_t{ScrollX} / 16 + ShakeX;
    const int64_t baseY = int64_t{ScrollY} / 16 + ShakeY;
    // Gives 20, 60 or 100 drops for strength 0, 1 or 2. The largest equals kFallingParticles, so
    // each drawn particle is also one that UpdateParticles moves.
    const int32_t count = strength * 40 + 20;
    for (int32_t i = 0; i < count; ++i) {
      const TWeatherParticle& p = Particles[static_cast<size_t>(i)];
      // The random start or another weather can leave a Life above this kind's longest; such a
      // particle stays hidden until it has counted down.
      if (p.Life < 1 || p.Life > longest) continue;
      // The drop fades as its Life runs out: rain at strength 2 goes from 12 * 7 = 84 down to 7.
      StreakSheet.Opacity = p.Life * (strength + (rain ? 5 : 7));
      for (int32_t k = -1; k <= 1; ++k) {
        for (int32_t j = -1; j <= 2; ++j) {
          // Each particle is drawn in up to 12 copies, one pattern apart, so the weather fills the
          // view at any scroll; copies wholly off the board are skipped.
          const int64_t x = p.X + baseX + int64_t{k} * kPatternWidth;
          const int64_t y = p.Y + baseY + int64_t{j} * kPatternHeight;
          if (x >= board.Width() || y >= board.Height() || x + piece.Width() <= 0 || y + piece.Height() <= 0) {
            continue;
          }
          board.Draw(At(x), At(y), StreakSheet, piece);
        }
      }
    }
    return;
  }
  ApplyColors(LayerSheet.ColorControl2, true);
  DrawLayers(board);
  if (WeatherKind != kWeatherBlowing) return;
  // Ends at particle 127, 191 or 255 by strength, so Particles must hold at least 255 entries.
  const int32_t last = kFirstBlowingParticle + strength * 64 + 124;
  for (int32_t n = kFirstBlowingParticle; n <= last; ++n) {
    const TWeatherParticle& p = Particles[static_cast<size_t>(n - 1)];
    // Alpha starts at 180 and grows by 2 a frame, passing 255 after 38 frames, hence the cap.
    LayerSheet.Opacity = std::min(255, p.Alpha);
    // The colour comes from the particle's number, so a dot keeps it for its whole flight.
    board.Draw(At(int64_t{p.X} + ShakeX), At(int64_t{p.Y} + ShakeY), LayerSheet, Bounds(n % 4, kTile, 1, 2));
  }
}

void TLcfgScreen::DrawLayers(TLumenBoard& board) {
  // The counters share the X of particles 1 and 2; they wrap as unsigned numbers.
  int32_t& counter1 = Particles[0].X;
  int32_t& counter2 = Particles[1].X;
  const auto c1 = static_cast<uint32_t>(counter1);
  const auto c2 = static_cast<uint32_t>(counter2);
  const TRect tile = Bounds(0, 0, kTile, kTile);

  // Layer 1: 15 rows by 36 columns from x -256, drifting right one pixel every 4 frames.
  LayerSheet.Opacity = LayerOpacity1;
  // The drift repeats after 16 pixels, exactly one tile, so the jump back from 15 to 0 does not
  // show.
  const int64_t drift1 = (c1 / 4) % kTile;
  for (int32_t row = 0; row < 15; ++row) {
    for (int32_t column = 0; column < 36; ++column) {
      board.Draw(At(-256 + column * kTile + drift1 + ShakeX), At(int64_t{row} * kTile + ShakeY), LayerSheet, tile);
    }
  }
  // Layer 2: 32 rows from y -256 by 21 columns, drifting left one pixel every 8 frames and bobbing.
  LayerSheet.Opacity = LayerOpacity2;
  const int64_t drift2 = (c2 / 8) % kTile;
  // Uses the first layer's counter; the angle moves one step every 32 draws, and the offset stays
  // between -12 and 4. Starting at y -256, the 32 rows still reach y 244 at the lowest offset.
  const int64_t bob = RoundToInt32(LumenSin(static_cast<uint8_t>(c1 / 32)) * 8) - 4;
  for (int32_t row = 0; row < 32; ++row) {
    for (int32_t column = 0; column < 21; ++column) {
      board.Draw(At(int64_t{column} * kTile - drift2 + ShakeX), At(-256 + int64_t{row} * kTile + bob + ShakeY),
                 LayerSheet, tile);
    }
  }
  // Stepped once per draw and not in Update, so drawing twice in a frame would double the drift.
  counter1 = static_cast<int32_t>(c1 + 1u);
  counter2 = static_cast<int32_t>(c2 + 1u);
}

// ---- the view's scroll

int32_t TLcfgScreen::Wrap(int32_t& scroll, int64_t delta, int32_t period) {
  const int64_t moved = int64_t{scroll} + delta;
  scroll = static_cast<int32_t>(FloorMod(moved, period));
  const int64_t periods = (moved - scroll) / period;
  return static_cast<int32_t>(periods < 0 ? -periods : periods);
}

int32_t TLcfgScreen::ScrollUp(int32_t d) { return Wrap(ScrollY, d, kScrollPeriodY); }
// Negated in 64 bits, since the lowest int32 has no positive counterpart.
int32_t TLcfgScreen::ScrollRight(int32_t d) { return Wrap(ScrollX, -int64_t{d}, kScrollPeriodX); }
int32_t TLcfgScreen::ScrollLeft(int32_t d) { return Wrap(ScrollX, d, kScrollPeriodX); }
int32_t TLcfgScreen::ScrollDown(int32_t d) { return Wrap(ScrollY, -int64_t{d}, kScrollPeriodY); }

// ---- the map's battle animation

TLcfgCharacter* TLcfgScreen::AnimationTarget() const {
  TLcfgParty& party = *save_.LcfgParty;
  if (AnimationTargetId == kPartyReference) return &party;
  if (AnimationTargetId >= kBoatReference && AnimationTargetId <= kAirshipReference) {
    TLcfgCharacter* vehicle = save_.Links().GetVehicle(AnimationTargetId - kPartyReference);
    return vehicle && vehicle->MapId == party.MapId ? vehicle : nullptr;
  }
  return save_.LcfgMap->Events.Find(AnimationTargetId);
}

void TLcfgScreen::ShowAnimation(int32_t animationId, bool mirror, bool wholeView, int32_t target) {
  const TLcfAnimationItem* item = save_.Services.DataBase.LcfAnimation.GetByID(animationId);
  AnimationId = animationId;
  AnimationTargetId = target;
  AnimationCount = 0;
  // Cleared until the graphic is set: if SetAnimation throws, no half-prepared animation is left
  // playing.
  AnimationPlaying = 0;
  AnimationGraphic.SetAnimation(item, mirror, false);
  AnimationPlaying = 1;
  AnimationWholeView = wholeView ? 1 : 0;
}

// Call this once the map, party and vehicles are loaded, because the target is looked up among
// them. AnimationCount is kept, so play resumes at the saved frame.
void TLcfgScreen::RestoreAnimation() {
  if (!AnimationPlaying) return;
  const TLcfAnimationItem* item = AnimationId > 0 ? save_.Services.DataBase.LcfAnimation.Find(AnimationId) : nullptr;
  if (!item || !AnimationTarget()) {
    EndAnimation();
    return;
  }
  try {
    AnimationGraphic.SetAnimation(item, false, false);
  } catch (const std::exception&) {
    // A picture that cannot be had ends the animation rather than the load.
    EndAnimation();
  }
}

void TLcfgScreen::UpdateAnimation() {
  if (!AnimationPlaying) return;
  const TLcfAnimationItem* item = AnimationGraphic.Animation;
  TLcfgCharacter* target = AnimationTarget();
  if (!item || !target) {
    EndAnimation();
    return;
  }
  if (AnimationCount < INT32_MAX) ++AnimationCount;
  // Each animation frame lasts two updates: with 10 frames, counts 18 and 19 show frame 9 and
  // count 20 ends it. The 64-bit product cannot overflow.
  if (AnimationCount >= int64_t{2} * item->FrameCount()) {
    EndAnimation();
    return;
  }
  const int32_t frame = AnimationCount / 2;
  // Frames without a flash leave the screen's and the target's own flashes alone.
  const TAnimationFlash screen = AnimationGraphic.GetScreenFlash(frame);
  if (screen.Level > 0) StartFlash(screen.Red, screen.Green, screen.Blue, screen.Level, 0, 0);
  const TAnimationFlash own = AnimationGraphic.GetTargetFlash(frame);
  if (own.Level > 0) target->SetFlash(own.Red, own.Green, own.Blue, own.Level, 0);
  // Both counts of a frame pass here, so only the odd one plays the sounds; count 1 plays those of
  // frame 0.
  if (AnimationCount % 2 == 1) AnimationGraphic.PlayTimingSounds(frame);
}

void TLcfgScreen::DrawAnimation() {
  if (!AnimationPlaying || !AnimationGraphic.Animation) return;
  TLumenBoard& board = save_.Services.GameDraw.Board;
  const int32_t frame = AnimationCount / 2;
  if (AnimationWholeView) {
    // Repeats the cells at the weather's 320 x 160 spacing and moves them with the scroll, so no
    // single target's position is used.
    for (int32_t k = -1; k <= 1; ++k) {
      for (int32_t j = -1; j <= 2; ++j) {
        AnimationGraphic.DrawCells(board, At(ScrollX / 16 + int64_t{k} * kPatternWidth + ShakeX),
                                   At(ScrollY / 16 + int64_t{j} * kPatternHeight + ShakeY), frame);
      }
    }
    return;
  }
  // Scope 1 plays over the whole screen; the position 0 top, 1 middle, 2 bottom of the target.
  const TLcfAnimationItem& item = *AnimationGraphic.Animation;
  if (item.Field9 != 0) {
    AnimationGraphic.DrawCells(board, At(160 + int64_t{ShakeX}), At(120 + int64_t{ShakeY}), frame);
    return;
  }
  const TLcfgCharacter* target = AnimationTarget();
  if (!target) {
    EndAnimation();
    return;
  }
  const int32_t dy = item.Field10 == 0 ? 24 : item.Field10 == 1 ? 12 : 0;
  AnimationGraphic.DrawCells(board, At(int64_t{target->GetScreenX()} + ShakeX),
                             At(int64_t{target->GetScreenY()} + ShakeY - dy), frame);
}

// ---- once a frame

void TLcfgScreen::Update() {
  // The counters drop before the glides, which therefore see the frames left after this one and
  // get 0 on the last.
  if (ToneFrames > 0) --ToneFrames;
  if (FlashFrames > 0) --FlashFrames;
  if (ShakeFrames > 0) --ShakeFrames;

  GlideToward(Red, TargetRed, ToneFrames);
  GlideToward(Green, TargetGreen, ToneFrames);
  GlideToward(Blue, TargetBlue, ToneFrames);
  GlideToward(Gray, TargetGray, ToneFrames);

  GlideToward(FlashStrength, 0, FlashFrames);
  // Refilled after the glide, so a repeating flash is back at full strength in the same update its
  // count ends: 8 frames make it fire every 8 updates.
  if (FlashFrames <= 0 && FlashMode == 1) {
    FlashStrength = FlashStartStrength;
    FlashFrames = FlashTotalFrames;
  }

  UpdateShake();
  // Runs after the flash's glide, so a flash the animation starts is drawn at its full level
  // before the next Update touches it.
  UpdateAnimation();
  UpdateParticles();
}

}  // namespace kestrel

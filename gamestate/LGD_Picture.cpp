/*
 * Keeps a saved game's on-screen pictures, animates them frame by frame and draws them. Show sets
 * current and target values alike, while Move sets new targets and a frame count. Update brings
 * the current values closer to the targets and advances the rotation or ripple; Draw reads the
 * result with the screen's shake and colours. A picture's two sheets are derived from FileName and
 * SplitHalves, so both must be set before LoadImage runs. The container owns the items, passes the
 * frame calls on and shifts map-bound pictures when the view scrolls.
 */
#include "gamestate/LGD_Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "database/StreamUtils.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/SaveData.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

// Rows a ripple's wave takes.
constexpr int32_t kRipplePeriod = 32;

// Transparency is a percentage, opacity a byte: 0 gives 255, 20 gives 255 - 51 = 204, 100 gives 0.
// Values past either end are clamped, so 120 gives 0 and not a negative opacity.
int32_t OpacityOf(double transparency) {
  return std::clamp(RoundToInt32(255 - transparency * 255 / 100), 0, 255);
}

}  // namespace

TLcfgPictureItem::TLcfgPictureItem(TLcfgSaveData& save, int32_t id) : TCatalogItem(id), save_(save) {
  UpperSheet.AutoSize = true;
  LowerSheet.AutoSize = true;
  TLcfgPictureItem::Initialize();
}

const TCatalogFields& TLcfgPictureItem::Fields() const {
  using P = TLcfgPictureItem;
  // The numbers are the chunk IDs in the save and must stay as they are for existing saves to
  // load. The sheets are absent, so a load has to build them again from FileName.
  static const TCatalogFields fields{
      field::String<&P::FileName>(1),
      field::Double<&P::StartX>(2),
      field::Double<&P::StartY>(3),
      field::Double<&P::X>(4),
      field::Double<&P::Y>(5),
      field::Byte<&P::ScrollsWithMap>(6),
      field::Double<&P::Magnification>(7, 100, 100),
      field::Double<&P::UpperTransparency>(8),
      field::Byte<&P::SplitHalves>(9),
      field::Double<&P::Red>(11, 100, 100),
      field::Double<&P::Green>(12, 100, 100),
      field::Double<&P::Blue>(13, 100, 100),
      field::Double<&P::Saturation>(14, 100, 100),
      field::Int<&P::Effect>(15),
      field::Double<&P::EffectStrength>(16),
      field::Double<&P::LowerTransparency>(18),
      field::Double<&P::TargetX>(31),
      field::Double<&P::TargetY>(32),
      field::Int<&P::TargetMagnification>(33, 100),
      field::Int<&P::TargetUpperTransparency>(34),
      field::Int<&P::TargetLowerTransparency>(35),
      field::Int<&P::TargetRed>(41, 100),
      field::Int<&P::TargetGreen>(42, 100),
      field::Int<&P::TargetBlue>(43, 100),
      field::Int<&P::TargetSaturation>(44, 100),
      field::Int<&P::TargetEffectStrength>(46),
      field::Int<&P::MoveFrames>(51),
      field::Double<&P::EffectAngle>(52),
      field::Int<&P::RipplePhase>(53),
  };
  return fields;
}

void TLcfgPictureItem::Initialize() {
  TCatalogBaseItem::Initialize();
  UpperSheet.FreeImage();
  LowerSheet.FreeImage();
}

void TLcfgPictureItem::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  // Repaired before anything uses them, because a value that is not a number would pass from X or
  // TargetX into the later glides.
  for (double* value : {&StartX, &StartY, &X, &Y, &UpperTransparency, &LowerTransparency, &EffectStrength,
                        &TargetX, &TargetY, &EffectAngle}) {
    MakeFinite(*value, 0);
  }
  for (double* value : {&Magnification, &Red, &Green, &Blue, &Saturation}) MakeFinite(*value, 100);
  LoadImage();
}

void TLcfgPictureItem::LoadImage() {
  UpperSheet.FreeImage();
  LowerSheet.FreeImage();
  if (FileName.empty()) return;
  try {
    LoadMaterialSheet(UpperSheet, "Picture", FileName);
  } catch (...) {
    // Erase also clears FileName, so the picture does not go on naming an image it could not load.
    Erase();
    throw;
  }
  const int32_t width = UpperSheet.Width();
  const int32_t height = UpperSheet.Height();
  LowerSheet.SetSize(width, height);
  if (width > 0 && height > 0) {
    std::memcpy(LowerSheet.Pixels(), UpperSheet.Pixels(), static_cast<size_t>(width) * static_cast<size_t>(height));
  }
  LowerSheet.Palette = UpperSheet.Palette;
  LowerSheet.UpdatePalette();
  // The rows blanked below are filled with index 0 and have to be see-through, or each sheet would
  // cover the other's half.
  UpperSheet.Transparent = SplitHalves != 0;
  LowerSheet.Transparent = SplitHalves != 0;
  if (!SplitHalves) return;
  // An odd height gives the extra row to the lower half: with 5 rows, half is 2, the upper sheet
  // keeps rows 0 and 1 and the lower one rows 2 to 4.
  const int32_t half = height / 2;
  for (int32_t row = 0; row < half; ++row) std::memset(LowerSheet.GetScanLine(row), 0, static_cast<size_t>(width));
  for (int32_t row = half; row < height; ++row) std::memset(UpperSheet.GetScanLine(row), 0, static_cast<size_t>(width));
}

// MoveFrames is 0 and the targets equal the current values, so the picture stands still until Move
// is called. If the image fails to load, the picture ends up erased and the error goes on to the
// caller.
void TLcfgPictureItem::Show(const std::string& file, int32_t x, int32_t y, bool scrollsWithMap, int32_t magnification,
                            int32_t upperTransparency, int32_t lowerTransparency, bool splitHalves, int32_t red,
                            int32_t green, int32_t blue, int32_t saturation, int32_t effect, int32_t strength) {
  FileName = file;
  StartX = X = TargetX = x;
  StartY = Y = TargetY = y;
  ScrollsWithMap = scrollsWithMap ? 1 : 0;
  Magnification = TargetMagnification = magnification;
  UpperTransparency = TargetUpperTransparency = upperTransparency;
  LowerTransparency = TargetLowerTransparency = lowerTransparency;
  SplitHalves = splitHalves ? 1 : 0;
  Red = TargetRed = red;
  Green = TargetGreen = green;
  Blue = TargetBlue = blue;
  Saturation = TargetSaturation = saturation;
  Effect = effect;
  // Update takes a strength left over without an effect as a rotation still finishing its turn, so
  // a picture shown without an effect must start at 0.
  EffectStrength = TargetEffectStrength = effect == kPictureNoEffect ? 0 : strength;
  MoveFrames = 0;
  EffectAngle = 0;
  RipplePhase = 0;
  LoadImage();
}

void TLcfgPictureItem::Move(int32_t x, int32_t y, int32_t frames, int32_t magnification, int32_t upperTransparency,
                            int32_t lowerTransparency, int32_t red, int32_t green, int32_t blue, int32_t saturation,
                            int32_t effect, int32_t strength) {
  if (ScrollsWithMap) {
    // The target keeps the offset the map's scroll gave it.
    StartX = X;
    StartY = Y;
    TargetX = x + (TargetX - X);
    TargetY = y + (TargetY - Y);
  } else {
    TargetX = x;
    TargetY = y;
  }
  TargetMagnification = magnification;
  TargetUpperTransparency = upperTransparency;
  TargetLowerTransparency = lowerTransparency;
  TargetRed = red;
  TargetGreen = green;
  TargetBlue = blue;
  TargetSaturation = saturation;
  // The same effect again changes just the target, and Update glides the strength there. A
  // different effect takes over at once with its full strength.
  if (effect == Effect && effect != kPictureNoEffect) {
    TargetEffectStrength = strength;
  } else if (Effect == kPictureRipple && effect == kPictureNoEffect) {
    TargetEffectStrength = 0;  // the ripple fades out over the move
  } else if (Effect == kPictureRotation && effect == kPictureNoEffect) {
    Effect = kPictureNoEffect;  // the rotation finishes its turn
  } else if (effect != kPictureNoEffect) {
    Effect = effect;
    EffectStrength = strength;
    TargetEffectStrength = strength;
  }
  MoveFrames = frames;
}

// Position, tone and targets stay, and Update keeps running on them, but with empty sheets IsShown
// is false and Draw does nothing.
void TLcfgPictureItem::Erase() {
  FileName.clear();
  UpperSheet.FreeImage();
  LowerSheet.FreeImage();
}

void TLcfgPictureItem::Update() {
  // Counting down first makes a move of 3 frames pass 2, 1 and 0 to the glides, so the last frame
  // is told that none remain.
  if (MoveFrames > 0) --MoveFrames;
  GlideToward(X, TargetX, MoveFrames);
  GlideToward(Y, TargetY, MoveFrames);
  GlideToward(Magnification, TargetMagnification, MoveFrames);
  GlideToward(UpperTransparency, TargetUpperTransparency, MoveFrames);
  GlideToward(LowerTransparency, TargetLowerTransparency, MoveFrames);
  GlideToward(Red, TargetRed, MoveFrames);
  GlideToward(Green, TargetGreen, MoveFrames);
  GlideToward(Blue, TargetBlue, MoveFrames);
  GlideToward(Saturation, TargetSaturation, MoveFrames);
  switch (Effect) {
    case kPictureNoEffect: {
      // A rotation switched off turns on until it stands upright, once the move leaves time for it.
      const int32_t speed = RoundToInt32(EffectStrength);
      if (speed == 0) break;
      // Frames for a full turn of 256 steps: speed 8 needs 32. While more than 32 move frames
      // remain the picture keeps turning; after that it goes on until the angle reaches 256, for
      // example 250 + 8 = 258, and is set to 0.
      const int32_t turnFrames = 256 / speed;
      if (turnFrames < MoveFrames || EffectAngle > 0) {
        EffectAngle = std::fmod(EffectAngle, 256.0) + EffectStrength;
        if (turnFrames >= MoveFrames && EffectAngle >= 256) EffectAngle = 0;
      }
      break;
    }
    case kPictureRotation:
      GlideToward(EffectStrength, TargetEffectStrength, MoveFrames);
      EffectAngle += EffectStrength;
      break;
    case kPictureRipple:
      GlideToward(EffectStrength, TargetEffectStrength, MoveFrames);
      // Steps of 8 modulo 256 repeat after 32 updates: 248 + 8 wraps to 0.
      RipplePhase = (RipplePhase + 8) & 255;
      break;
    default:
      break;
  }
}

void TLcfgPictureItem::Draw() {
  // A magnification at or below 0 (or not a number) shows nothing.
  if (!IsShown() || !(Magnification > 0)) return;
  const TLcfgScreen& screen = *save_.LcfgScreen;
  for (TLumenSheet* sheet : {&UpperSheet, &LowerSheet}) {
    // The picture's own tone in the first control, the screen's tone and flash in the second.
    sheet->ColorControl1.SetColors(RoundToInt32(Red), RoundToInt32(Green), RoundToInt32(Blue),
                                   RoundToInt32(Saturation), 0, 0, 0, 0, true);
    screen.ApplyColors(sheet->ColorControl2, true);
  }
  UpperSheet.Opacity = OpacityOf(UpperTransparency);
  LowerSheet.Opacity = OpacityOf(LowerTransparency);
  const int32_t x = SaturatedInt32(int64_t{RoundToInt32(X)} + screen.ShakeX);
  const int32_t y = SaturatedInt32(int64_t{RoundToInt32(Y)} + screen.ShakeY);
  const double zoom = Magnification / 100;
  DrawSheet(UpperSheet, x, y, zoom);
  // Both sheets have the full size and share one centre, so the halves meet without an offset.
  // Unsplit, the lower sheet is a full copy and drawing it would show the image twice.
  if (SplitHalves) DrawSheet(LowerSheet, x, y, zoom);
}

void TLcfgPictureItem::DrawSheet(TLumenSheet& sheet, int32_t x, int32_t y, double zoom) {
  TLumenBoard& board = save_.Services.GameDraw.Board;
  const int32_t width = sheet.Width();
  const int32_t height = sheet.Height();
  const TRect whole = Bounds(0, 0, width, height);
  // The angle modulo a turn; reduced first, so that a long rotation never saturates.
  const auto angle = static_cast<uint8_t>(RoundToInt32(std::fmod(EffectAngle, 256.0)));
  switch (Effect) {
    case kPictureNoEffect:
      if (angle == 0) {
        board.ZoomDraw(x, y, sheet, whole, width / 2, height / 2, zoom);
      } else {
        board.RotateDraw(x, y, sheet, whole, width / 2, height / 2, angle, zoom);
      }
      break;
    case kPictureRotation:
      board.RotateDraw(x, y, sheet, whole, width / 2, height / 2, angle, zoom);
      break;
    case kPictureRipple:
      board.WaverDraw(x, y, sheet, whole, width / 2, height / 2, RoundToInt32(EffectStrength * 4), kRipplePeriod,
                      static_cast<uint8_t>(RipplePhase), zoom);
      break;
    default:
      break;
  }
}

// ---- the 50 pictures

TLcfgPicture::TLcfgPicture(TLcfgSaveData& save)
    : TCatalogOf<TLcfgPictureItem>([&save](int32_t id) { return std::make_unique<TLcfgPictureItem>(save, id); }),
      save_(save) {
  Reset();
}

TLcfgPictureItem* TLcfgPicture::GetPicture(int32_t n) const {
  return n >= 1 && n <= kPictureCount ? Find(n) : nullptr;
}

void TLcfgPicture::Reset() { TCatalog::Reset(kPictureCount); }

void TLcfgPicture::Update() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->Update();
}

void TLcfgPicture::Draw() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->Draw();
}

void TLcfgPicture::EraseAll() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->Erase();
}

// Start, current and target move by the same amount, so a glide in progress keeps its remaining
// distance and travels with the map.
void TLcfgPicture::Shift(double dx, double dy) {
  for (int32_t i = 0; i < Count(); ++i) {
    TLcfgPictureItem& picture = *Items(i);
    if (!picture.ScrollsWithMap) continue;
    picture.X += dx;
    picture.TargetX += dx;
    picture.StartX += dx;
    picture.Y += dy;
    picture.TargetY += dy;
    picture.StartY += dy;
  }
}

// The picture moves against the view: looking further up pushes it down. Dividing by 16.0 keeps
// fractions, so d = 8 shifts it by half a pixel.
void TLcfgPicture::ScrollUp(int32_t d) { Shift(0, d / 16.0); }
void TLcfgPicture::ScrollRight(int32_t d) { Shift(-(d / 16.0), 0); }
void TLcfgPicture::ScrollLeft(int32_t d) { Shift(d / 16.0, 0); }
void TLcfgPicture::ScrollDown(int32_t d) { Shift(0, -(d / 16.0)); }

void TLcfgPicture::LoadFromStream(TStream& stream) {
  Reset();
  try {
    const int32_t count = ReadVarInt(stream);
    // Every picture takes at least two bytes (its ID and the end of its chunk list).
    if (count < 0 || count > stream.Remaining() / 2) throw EReadError();
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = ReadVarInt(stream);
      if (TLcfgPictureItem* picture = GetPicture(id)) {
        picture->LoadFromStream(stream);
      } else {
        // The base version reads the chunks without LoadImage, so no image is loaded for an entry
        // that is thrown away.
        TLcfgPictureItem skipped(save_, id);
        skipped.TCatalogBaseItem::LoadFromStream(stream);
      }
    }
  } catch (...) {
    Reset();
    throw;
  }
}

}  // namespace kestrel

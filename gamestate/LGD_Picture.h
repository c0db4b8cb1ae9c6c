#pragma once
// The 50 pictures that event scripts show over the map or the battle: an image of the "Picture"
// folder drawn centred on a position with magnification, transparency (its upper and lower half
// apart), tone and a rotation or ripple, each gliding to a target over a number of frames.
// Chunk 103 of a save file.
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

class TLcfgSaveData;

// Picture effects.
inline constexpr int32_t kPictureNoEffect = 0;
inline constexpr int32_t kPictureRotation = 1;
inline constexpr int32_t kPictureRipple = 2;

class TLcfgPictureItem : public TCatalogItem {
public:
  TLcfgPictureItem(TLcfgSaveData& save, int32_t id);

  const TCatalogFields& Fields() const override;
  // No picture; both sheets empty.
  void Initialize() override;
  // The chunk list (reals that are not finite take their initial values), then the image.
  void LoadFromStream(TStream& stream) override;

  void Show(const std::string& file, int32_t x, int32_t y, bool scrollsWithMap, int32_t magnification,
            int32_t upperTransparency, int32_t lowerTransparency, bool splitHalves, int32_t red, int32_t green,
            int32_t blue, int32_t saturation, int32_t effect, int32_t strength);
  void Move(int32_t x, int32_t y, int32_t frames, int32_t magnification, int32_t upperTransparency,
            int32_t lowerTransparency, int32_t red, int32_t green, int32_t blue, int32_t saturation, int32_t effect,
            int32_t strength);
  void Erase();
  // Once a frame: the glide and the effect.
  void Update();
  // Onto the screen board, centred on its position with the screen's shake, tone and flash.
  void Draw();
  // FileName's picture into both sheets (with split halves each keeps one half); none without a
  // name. A picture that cannot be had erases this one and raises.
  void LoadImage();
  bool IsShown() const { return UpperSheet.Width() > 0 && UpperSheet.Height() > 0; }

  std::string FileName;                 // 1
  double StartX = 0;                    // 2
  double StartY = 0;                    // 3
  double X = 0;                         // 4: centre, screen pixels
  double Y = 0;                         // 5
  uint8_t ScrollsWithMap = 0;           // 6
  double Magnification = 100;           // 7: percent
  double UpperTransparency = 0;         // 8: percent
  uint8_t SplitHalves = 0;              // 9
  double Red = 100;                     // 11
  double Green = 100;                   // 12
  double Blue = 100;                    // 13
  double Saturation = 100;              // 14
  int32_t Effect = 0;                   // 15
  double EffectStrength = 0;            // 16
  double LowerTransparency = 0;         // 18
  double TargetX = 0;                   // 31
  double TargetY = 0;                   // 32
  int32_t TargetMagnification = 100;    // 33
  int32_t TargetUpperTransparency = 0;  // 34
  int32_t TargetLowerTransparency = 0;  // 35
  int32_t TargetRed = 100;              // 41
  int32_t TargetGreen = 100;            // 42
  int32_t TargetBlue = 100;             // 43
  int32_t TargetSaturation = 100;       // 44
  int32_t TargetEffectStrength = 0;     // 46
  int32_t MoveFrames = 0;               // 51
  double EffectAngle = 0;               // 52: 1/256 turn
  int32_t RipplePhase = 0;              // 53: its low byte is the phase

  // Not saved: the image, whole or (with split halves) its upper, respectively lower, half.
  TLumenSheet UpperSheet;
  TLumenSheet LowerSheet;

private:
  void DrawSheet(TLumenSheet& sheet, int32_t x, int32_t y, double zoom);

  TLcfgSaveData& save_;
};

class TLcfgPicture : public TCatalogOf<TLcfgPictureItem> {
public:
  static constexpr int32_t kPictureCount = 50;

  // Pictures 1..50, erased.
  explicit TLcfgPicture(TLcfgSaveData& save);

  // Picture n, or nullptr outside 1..50.
  TLcfgPictureItem* GetPicture(int32_t n) const;
  // Pictures 1..50 made anew.
  void Reset();
  // Pictures 1..50 in order: higher numbers are drawn over lower ones.
  void Update();
  void Draw();
  void EraseAll();

  // The map view moved (d in 1/16 pixel): pictures that scroll with the map keep their place on it.
  void ScrollUp(int32_t d);
  void ScrollRight(int32_t d);
  void ScrollLeft(int32_t d);
  void ScrollDown(int32_t d);

  // Pictures 1..50 erased, then a count and that many (ID, chunk list) pairs; IDs outside 1..50 are
  // read and skipped. On any failure the pictures are 1..50 erased again and the error passes on.
  void LoadFromStream(TStream& stream) override;

private:
  void Shift(double dx, double dy);

  TLcfgSaveData& save_;
};

}  // namespace kestrel

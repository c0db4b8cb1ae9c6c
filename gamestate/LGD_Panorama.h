#pragma once
// The picture behind the map (and, in further instances, behind the battle): scrolled with the map at
// half its speed or by itself when it loops, panned across the map's width when it does not, and drawn
// cell by cell. The picture is kept with a 16-pixel wrap margin so every 16 x 16 cell reads whole. It
// saves no chunks (chunk 112 is an empty list): the map state sets it up again on loading.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/Catalog.h"
#include "gamestate/GameLinks.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

class TLcfgSaveData;

class TLcfgPanorama : public TCatalogBaseItem {
public:
  // Offsets count 1/32 pixel; the wrap margin is one cell.
  static constexpr int32_t kCell = 16;

  explicit TLcfgPanorama(TLcfgSaveData& save);

  // Offsets and picture size 0.
  void Initialize() override;
  // The empty chunk list, then the picture.
  void LoadFromStream(TStream& stream) override;

  // Stores the settings (the transparent flag on the sheet).
  void Setup(const TPanoramaSetup& setup);
  // The offset within the picture's width (height) of 1/32 pixels, floor modulo; 0 without picture.
  void SetScrollX(int64_t value);
  void SetScrollY(int64_t value);
  // The map's view moved by d (1/16 pixel): a looping axis moves its offset by d, another follows
  // the map.
  void ScrollWithMap(TScrollDirection direction, int32_t d);
  // Once a frame: a looping, auto-scrolling axis moves by its speed squared.
  void UpdateAutoScroll();
  // A non-looping axis of a non-looping map pans across the part of the picture wider than the
  // screen as the map scrolls from one side to the other.
  void FollowMap();
  // The picture of PictureName (folder "Panorama"), a blank 16 x 16 one without a name, none when not
  // shown; then FollowMap. A picture found nowhere raises.
  void LoadPicture();
  // The same from folder "Frame" whatever Shown says (the battle's frames).
  void LoadFramePicture(const std::string& name);
  // The 16 x 16 cell under screen position (x, y), shifted, onto the screen board.
  void DrawCell(int32_t x, int32_t y, int32_t shiftX, int32_t shiftY);

  int32_t OffsetX = 0;  // 1/32 pixel
  int32_t OffsetY = 0;
  TLumenSheet Sheet;    // the picture with its wrap margin
  int32_t PictureWidth = 0;
  int32_t PictureHeight = 0;
  std::string PictureName;
  uint8_t Shown = 0;
  uint8_t LoopX = 0;
  uint8_t LoopY = 0;
  uint8_t AutoScrollX = 0;
  uint8_t AutoScrollY = 0;
  uint8_t MapLoopsVertically = 0;
  uint8_t MapLoopsHorizontally = 0;
  uint8_t Follows = 0;
  int32_t SpeedX = 0;
  int32_t SpeedY = 0;
  int32_t MapWidth = 0;   // tiles
  int32_t MapHeight = 0;

private:
  // The picture of name in folder, with its margin.
  void LoadSheet(std::string_view folder, const std::string& name);
  // A blank 16 x 16 picture.
  void BlankPicture();

  TLcfgSaveData& save_;
};

}  // namespace kestrel

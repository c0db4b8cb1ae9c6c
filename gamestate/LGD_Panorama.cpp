/*
 * Keeps the background picture's offsets and draws it in cells. Setup stores the settings, and
 * LoadPicture or LoadFramePicture then fills the sheet and lines the offsets up with the map.
 * After that ScrollWithMap, UpdateAutoScroll and FollowMap move the offsets, and all of them go
 * through SetScrollX and SetScrollY, which wrap them into the picture. DrawCell turns the offsets
 * into a source square. A picture size of 0 means there is no picture: the offsets are then set to
 * 0 and nothing is drawn.
 */
#include "gamestate/LGD_Panorama.h"

#include <algorithm>

#include "gamestate/LGD_Map.h"
#include "gamestate/SaveData.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

int64_t FloorMod(int64_t value, int64_t size) {
  // The % operator keeps the sign of value, so -5 % 320 is -5 and becomes 315 here. The size must
  // be above 0.
  const int64_t r = value % size;
  return r < 0 ? r + size : r;
}

// The offset on an axis that follows the map: the picture's part beyond the screen (screen pixels)
// spread over the map's scroll range (map tiles beyond the screen's), in 1/32 pixel; 0 when the map
// is no larger than the screen.
int64_t FollowOffset(int32_t mapTiles, int32_t screenTiles, int32_t picture, int32_t screen, int32_t scroll) {
  const int64_t a = (int64_t{mapTiles} - screenTiles) * TLcfgPanorama::kCell;
  if (a <= 0) return 0;
  // Capping at the map's own range keeps the picture from panning faster than the map. A 40-tile
  // map on a 20-tile screen gives a = 320; a 480-pixel picture gives c = 160. At the far scroll of
  // 5120 the result is 160 * 5120 * 2 / 320 = 5120, which is 160 pixels.
  const int64_t c = std::min<int64_t>(a, std::max<int64_t>(0, int64_t{picture} - screen));
  return c * scroll * 2 / a;
}

}  // namespace

TLcfgPanorama::TLcfgPanorama(TLcfgSaveData& save) : save_(save) { TLcfgPanorama::Initialize(); }

void TLcfgPanorama::Initialize() {
  OffsetX = 0;
  OffsetY = 0;
  PictureWidth = 0;
  PictureHeight = 0;
  Sheet.FreeImage();
}

void TLcfgPanorama::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);
  LoadPicture();
}

// Only stores: the sheet's picture and the offsets stay as they are until LoadPicture runs.
void TLcfgPanorama::Setup(const TPanoramaSetup& setup) {
  PictureName = setup.Name;
  Shown = setup.Shown;
  LoopX = setup.LoopX;
  LoopY = setup.LoopY;
  AutoScrollX = setup.AutoScrollX;
  AutoScrollY = setup.AutoScrollY;
  MapLoopsHorizontally = setup.MapLoopsHorizontally;
  MapLoopsVertically = setup.MapLoopsVertically;
  Sheet.Transparent = setup.Transparent;
  Follows = setup.Follows;
  SpeedX = setup.SpeedX;
  SpeedY = setup.SpeedY;
  MapWidth = setup.MapWidth;
  MapHeight = setup.MapHeight;
}

void TLcfgPanorama::SetScrollX(int64_t value) {
  OffsetX = PictureWidth > 0 ? static_cast<int32_t>(FloorMod(value, int64_t{PictureWidth} * 32)) : 0;
}

void TLcfgPanorama::SetScrollY(int64_t value) {
  OffsetY = PictureHeight > 0 ? static_cast<int32_t>(FloorMod(value, int64_t{PictureHeight} * 32)) : 0;
}

void TLcfgPanorama::ScrollWithMap(TScrollDirection direction, int32_t d) {
  switch (direction) {
    case TScrollDirection::Right:
      // Map steps count 1/16 pixel and offsets 1/32, so adding d unchanged gives half speed: 16
      // moves the map one pixel and the picture half a pixel.
      LoopX ? SetScrollX(int64_t{OffsetX} + d) : FollowMap();
      break;
    case TScrollDirection::Left:
      LoopX ? SetScrollX(int64_t{OffsetX} - d) : FollowMap();
      break;
    case TScrollDirection::Down:
      LoopY ? SetScrollY(int64_t{OffsetY} + d) : FollowMap();
      break;
    case TScrollDirection::Up:
      LoopY ? SetScrollY(int64_t{OffsetY} - d) : FollowMap();
      break;
  }
}

void TLcfgPanorama::UpdateAutoScroll() {
  // A negative speed moves the offset up, a positive one down.
  if (LoopX && AutoScrollX) {
    // Squaring loses the sign, so the direction is read from SpeedX itself. Speeds 4 and -4 both
    // move 16 units, half a pixel, in opposite ways.
    const int64_t step = int64_t{SpeedX} * SpeedX;
    SetScrollX(SpeedX < 0 ? OffsetX + step : OffsetX - step);
  }
  if (LoopY && AutoScrollY) {
    const int64_t step = int64_t{SpeedY} * SpeedY;
    SetScrollY(SpeedY < 0 ? OffsetY + step : OffsetY - step);
  }
}

void TLcfgPanorama::FollowMap() {
  const TLcfgMap& map = *save_.LcfgMap;
  // Through SetScrollX as well: a scroll beyond the map (a damaged save) still lands in the picture.
  if (!LoopX && !MapLoopsHorizontally) {
    SetScrollX(Follows ? FollowOffset(MapWidth, 20, PictureWidth, 320, map.ScrollX) : 0);
  }
  if (!LoopY && !MapLoopsVertically) {
    SetScrollY(Follows ? FollowOffset(MapHeight, 15, PictureHeight, 240, map.ScrollY) : 0);
  }
}

void TLcfgPanorama::BlankPicture() {
  PictureWidth = kCell;
  PictureHeight = kCell;
  // One cell of picture plus one of margin: DrawCell starts at 15 at most and so reads up to pixel
  // 30.
  Sheet.SetSize(2 * kCell, 2 * kCell);
  Sheet.Clear();
}

void TLcfgPanorama::LoadSheet(std::string_view folder, const std::string& name) {
  TLumenSheet picture;
  picture.AutoSize = true;
  // The size is 0 until the copy is complete, so an early return or a failed load leaves no
  // picture for DrawCell.
  PictureWidth = 0;
  PictureHeight = 0;
  Sheet.FreeImage();
  LoadMaterialSheet(picture, folder, name);
  const int32_t w = picture.Width();
  const int32_t h = picture.Height();
  if (w <= 0 || h <= 0) return;
  Sheet.SetSize(w + kCell, h + kCell);
  Sheet.Clear();
  Sheet.Palette = picture.Palette;
  Sheet.UpdatePalette();
  for (int32_t y = 0; y < h + kCell; ++y) {
    // The margin repeats the picture, also one narrower or lower than a cell.
    const uint8_t* from = picture.GetScanLine(y % h);
    uint8_t* to = Sheet.GetScanLine(y);
    for (int32_t x = 0; x < w + kCell; ++x) to[x] = from[x % w];
  }
  PictureWidth = w;
  PictureHeight = h;
}

void TLcfgPanorama::LoadPicture() {
  if (!Shown) {
    PictureWidth = 0;
    PictureHeight = 0;
    Sheet.FreeImage();
  } else if (!PictureName.empty()) {
    LoadSheet("Panorama", PictureName);
  } else {
    BlankPicture();
  }
  // The pan depends on the picture's size, so it is worked out again after each load.
  FollowMap();
}

// Shown is not read here, but DrawCell still draws nothing while it is 0.
void TLcfgPanorama::LoadFramePicture(const std::string& name) {
  if (!name.empty()) {
    LoadSheet("Frame", name);
  } else {
    BlankPicture();
  }
  FollowMap();
}

void TLcfgPanorama::DrawCell(int32_t x, int32_t y, int32_t shiftX, int32_t shiftY) {
  if (!Shown || PictureWidth <= 0 || PictureHeight <= 0) return;
  const int64_t w = PictureWidth;
  const int64_t h = PictureHeight;
  // Wrapped again because a looping offset may stem from a wider picture. With w = 320, an offset
  // of 310 pixels and x = 0, the cell covers 310 to 325, the last six columns from the margin.
  const int64_t sx = FloorMod(OffsetX / 32 + w + x - shiftX, w);
  const int64_t sy = FloorMod(OffsetY / 32 + h + y - shiftY, h);
  const int32_t left = static_cast<int32_t>(sx);
  const int32_t top = static_cast<int32_t>(sy);
  save_.Services.GameDraw.Board.Draw(x, y, Sheet, Rect(left, top, left + kCell, top + kCell));
}

}  // namespace kestrel

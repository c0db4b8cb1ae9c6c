/*
 * Loads, saves and resets a map, and keeps its two tile layers in step with its stored size and
 * scroll type. The field table cannot reach the layers directly, so tiles pass through two byte
 * buffers that are filled just before saving and unpacked just after loading. Loading from a file
 * resets the map, checks the header, reads the fields, and then brings wrapping, tile set, graphic
 * and sprites up to date. Loading from a stream alone stops after the tiles, so wrapping and
 * graphics stay as they were.
 */
#include "database/LD_Map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "database/DataFileHeader.h"
#include "database/Folders.h"
#include "database/StreamUtils.h"
#include "platform/Files.h"

namespace kestrel {

namespace {

// Used by the field table and by TLcfMapLayer::Clear, so a fresh map and its layers have the same
// size.
constexpr int32_t kDefaultWidth = 20;
constexpr int32_t kDefaultHeight = 15;

// Fills a layer from its stored chunk when the chunk holds exactly one word per cell.
void TakeTiles(TLcfMapLayer& layer, const std::vector<uint8_t>& bytes) {
  // A 20 x 15 layer needs 600 bytes. With any other length the layer keeps its present tiles,
  // which are DefaultTile after a load from a file.
  if (bytes.size() != layer.Tiles.size() * sizeof(uint16_t)) return;
  std::memcpy(layer.Tiles.data(), bytes.data(), bytes.size());
}

void StoreTiles(const TLcfMapLayer& layer, std::vector<uint8_t>& bytes) {
  bytes.resize(layer.Tiles.size() * sizeof(uint16_t));
  std::memcpy(bytes.data(), layer.Tiles.data(), bytes.size());
}

// Adds or subtracts size once when the axis wraps; answers whether the coordinate is then inside.
bool WrapOnce(int32_t& coordinate, int32_t size, bool wraps) {
  // With size 20, -1 becomes 19 and 20 becomes 0, but -21 becomes -1 and stays outside.
  if (wraps && size > 0) {
    if (coordinate < 0) {
      coordinate += size;
    } else if (coordinate >= size) {
      coordinate -= size;
    }
  }
  return coordinate >= 0 && coordinate < size;
}

}  // namespace

// ---- TLcfMapLayer

void TLcfMapLayer::Clear() {
  Tiles.clear();
  // The old size must be zero before Resize, which would otherwise carry over tiles from the
  // overlapping area.
  Width = 0;
  Height = 0;
  Resize(kDefaultWidth, kDefaultHeight);
}

void TLcfMapLayer::Resize(int32_t w, int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  std::vector<uint16_t> tiles(static_cast<size_t>(w) * static_cast<size_t>(h), static_cast<uint16_t>(DefaultTile));
  const int32_t keepWidth = std::min(w, Width);
  const int32_t keepHeight = std::min(h, Height);
  // Rows are copied one by one because a cell's index depends on the width: cell (1, 2) moves from
  // 41 to 61 when the width grows from 20 to 30. Width and Height must keep their old values until
  // this is done.
  for (int32_t y = 0; y < keepHeight; ++y) {
    const auto from = Tiles.begin() + static_cast<ptrdiff_t>(y) * Width;
    std::copy(from, from + keepWidth, tiles.begin() + static_cast<ptrdiff_t>(y) * w);
  }
  Tiles = std::move(tiles);
  Width = w;
  Height = h;
}

void TLcfMapLayer::Fill() { std::fill(Tiles.begin(), Tiles.end(), static_cast<uint16_t>(DefaultTile)); }

int32_t TLcfMapLayer::GetTile(int32_t x, int32_t y) const {
  // WrapOnce changes the local x and y, so the index below uses the wrapped cell. Stored tiles are
  // unsigned, so -1 cannot be mistaken for one.
  if (!WrapOnce(x, Width, HorizontalWrap) || !WrapOnce(y, Height, VerticalWrap)) return -1;
  return Tiles[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
}

void TLcfMapLayer::SetTile(int32_t x, int32_t y, int32_t tile) {
  // Unlike GetTile, this does not wrap. The tile is cut to its low 16 bits.
  if (x < 0 || x >= Width || y < 0 || y >= Height) return;
  Tiles[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)] = static_cast<uint16_t>(tile);
}

// ---- TLcfBaseMapUnit

std::string MapFileName(int32_t id) {
  char name[32];
  // Map 7 gives "Map0007.Imu"; an ID above 9999 simply takes more digits.
  std::snprintf(name, sizeof name, "Map%.4d.Imu", id);
  return name;
}

void TLcfBaseMapUnit::LoadFromFile(const std::string& name) {
  // Runs before the file is opened, so a missing file or wrong header still leaves the map reset
  // and its old content gone.
  Initialize();
  TMemoryStream stream;
  stream.LoadFromFile(TFolderUnit::GetFiles().Resolve(name));
  ReadDataFileHeader(stream, kMapUnitHeader);
  LoadFromStream(stream);
}

void TLcfBaseMapUnit::SaveToFile(const std::string& name) {
  ReplaceFile(TFolderUnit::GetFiles().Resolve(name), [this](TStream& stream) {
    WriteLenString(stream, std::string(kMapUnitHeader));
    SaveToStream(stream);
  });
  // Reached only when the replacement succeeded; if it throws, the map still counts as modified.
  Modified = 0;
}

void TLcfBaseMapUnit::LoadMap(int32_t id) {
  LoadFromFile(GameFolder + MapFileName(id));
  // Set after the load, so a failed load does not give the map the new ID.
  ID = id;
}

void TLcfBaseMapUnit::DeleteTempCopy(int32_t id) {
  ID = id;
  std::string folder;
  try {
    folder = GetTempFolder();
  } catch (const Exception&) {
    return;  // no usable temporary folder, so no copy of ours in it
  }
  std::error_code ignored;
  // The error code form does not throw when the file is missing or cannot be deleted.
  std::filesystem::remove(folder + "KESTREL_TEMP/" + MapFileName(id), ignored);
}

// ---- TLcfMap

TLcfMap::TLcfMap(int32_t id, const TLcfChipSet* chipSets)
    : TLcfBaseMapUnit(id), LowerLayer(this, 0), UpperLayer(this, kFirstUpperTile), chipSets_(chipSets) {
  Initialize();
}

const TCatalogFields& TLcfMap::Fields() const {
  // Chunks 71 and 72 name the byte buffers, not the layers, so they hold tiles only while
  // LoadFromStream or SaveToStream is at work. Field 50 has a third argument because its initial
  // value, 2, differs from the value left out on saving, 1.
  static const TCatalogFields fields{
      field::Int<&TLcfMap::ChipSetId>(1, 1),
      field::Int<&TLcfMap::Width>(2, kDefaultWidth),
      field::Int<&TLcfMap::Height>(3, kDefaultHeight),
      field::Fixed<&TLcfMap::ScrollType>(11),
      field::Byte<&TLcfMap::UsesPanorama>(31),
      field::String<&TLcfMap::PanoramaName>(32),
      field::Byte<&TLcfMap::PanoramaLoopX>(33),
      field::Byte<&TLcfMap::PanoramaLoopY>(34),
      field::Byte<&TLcfMap::PanoramaAutoScrollX>(35),
      field::Int<&TLcfMap::PanoramaSpeedX>(36),
      field::Byte<&TLcfMap::PanoramaAutoScrollY>(37),
      field::Int<&TLcfMap::PanoramaSpeedY>(38),
      field::Byte<&TLcfMap::GeneratorEnabled>(40),
      field::Int<&TLcfMap::GeneratorMode>(41),
      field::Byte<&TLcfMap::GeneratorFlag>(42),
      field::Int<&TLcfMap::Generator43>(43),
      field::Int<&TLcfMap::Generator44>(44),
      field::Int<&TLcfMap::Generator45>(45),
      field::Int<&TLcfMap::Generator46>(46),
      field::Int<&TLcfMap::Generator47>(47),
      field::Int<&TLcfMap::GeneratorPassage>(48),
      field::Int<&TLcfMap::GeneratorRoomWidth>(49, 4),
      field::Int<&TLcfMap::GeneratorRoomHeight>(50, 2, 1),
      field::Byte<&TLcfMap::GeneratorClearBorder>(51, 1),
      field::Byte<&TLcfMap::GeneratorTwoRowWalls>(52, 1),
      field::Byte<&TLcfMap::GeneratorDecorationA>(53, 1),
      field::Byte<&TLcfMap::GeneratorDecorationB>(54, 1),
      field::Byte<&TLcfMap::GeneratorSecondBlock>(55, 1),
      field::Byte<&TLcfMap::GeneratorThirdBlock>(56, 1),
      field::Fixed<&TLcfMap::GeneratorTable60>(60),
      field::Fixed<&TLcfMap::GeneratorTable61>(61),
      field::Fixed<&TLcfMap::GeneratorTiles>(62),
      field::Block<&TLcfMap::lowerTileBytes_>(71),
      field::Block<&TLcfMap::upperTileBytes_>(72),
      field::Catalog<&TLcfMap::Events>(81),
      field::Int<&TLcfMap::SaveCount>(91),
  };
  return fields;
}

void TLcfMap::Initialize() {
  TLcfBaseMapUnit::Initialize();
  // The base call resets the fields; the layers are not in the table and need their own reset.
  LowerLayer.Clear();
  UpperLayer.Clear();
  Modified = 0;
}

void TLcfMap::LoadFromStream(TStream& stream) {
  try {
    TLcfBaseMapUnit::LoadFromStream(stream);
    // Checked before the layers are resized, which caps each at 500 x 500, or 250000 cells.
    if (Width < 1 || Height < 1 || Width > kMaxMapSize || Height > kMaxMapSize) {
      throw EReadError("The map's size " + std::to_string(Width) + " x " + std::to_string(Height) +
                       " is out of range.");
    }
  } catch (...) {
    // Left as a fresh map, so that no size and layer disagree.
    Initialize();
    lowerTileBytes_ = {};
    upperTileBytes_ = {};
    throw;
  }
  // The layers must have their final size first, since TakeTiles compares the chunk's length with
  // it.
  LowerLayer.Resize(Width, Height);
  UpperLayer.Resize(Width, Height);
  TakeTiles(LowerLayer, lowerTileBytes_);
  TakeTiles(UpperLayer, upperTileBytes_);
  lowerTileBytes_ = {};
  upperTileBytes_ = {};
}

void TLcfMap::SaveToStream(TStream& stream) const {
  // A layer whose cell count differs from Width x Height is still written, but the next load will
  // not take its tiles.
  StoreTiles(LowerLayer, lowerTileBytes_);
  StoreTiles(UpperLayer, upperTileBytes_);
  TLcfBaseMapUnit::SaveToStream(stream);
  lowerTileBytes_ = {};
  upperTileBytes_ = {};
}

void TLcfMap::LoadFromFile(const std::string& name) {
  TLcfBaseMapUnit::LoadFromFile(name);
  // Reading the fields sets ScrollType alone; this passes it on to the layers' wrap flags.
  SetScrollType(ScrollType);
  // Must come before the graphic is told, so that it receives the replacement tile set.
  if (chipSets_ && !chipSets_->Find(ChipSetId)) ChipSetId = 1;
  if (chipSetGraphic_) chipSetGraphic_->SetChipSet(chipSets_ ? chipSets_->Find(ChipSetId) : nullptr);
  PreloadSprites();
}

void TLcfMap::SaveToFile(const std::string& name) {
  // Raised before writing so that the stored number includes this save.
  ++SaveCount;
  TLcfBaseMapUnit::SaveToFile(name);
}

void TLcfMap::AttachGraphics(TLcfMapTileGraphic* tileGraphic, TLcfMapSpriteCache* spriteCache) {
  // Only keeps the pointers, so both objects must outlive their use here. The tile set reaches the
  // graphic at the next LoadFromFile.
  chipSetGraphic_ = tileGraphic;
  charSetGraphic_ = spriteCache;
}

void TLcfMap::PreloadSprites() {
  if (!charSetGraphic_) return;
  // Unmark, mark, then free: sheets that stay in use are not dropped and loaded again, and a sheet
  // shared by several pages is merely marked again.
  charSetGraphic_->UnmarkAll();
  for (int32_t e = 0; e < Events.Count(); ++e) {
    const TLcfEventPage& pages = Events.Items(e)->Pages;
    for (int32_t p = 0; p < pages.Count(); ++p) {
      const std::string& sprite = pages.Items(p)->SpriteName;
      if (!sprite.empty()) charSetGraphic_->Use(sprite);
    }
  }
  charSetGraphic_->FreeUnused();
}

void TLcfMap::SetScrollType(uint8_t type) {
  // Set first, because the two Loops methods read it. Type 3 wraps both axes, and 0 or anything
  // above 3 wraps neither.
  ScrollType = type;
  LowerLayer.HorizontalWrap = UpperLayer.HorizontalWrap = LoopsHorizontally();
  LowerLayer.VerticalWrap = UpperLayer.VerticalWrap = LoopsVertically();
}

int32_t TLcfMap::GetGeneratorTile(int32_t i) const {
  if (i < 0 || i >= static_cast<int32_t>(GeneratorTiles.size())) return 0;
  return GeneratorTiles[static_cast<size_t>(i)];
}

}  // namespace kestrel

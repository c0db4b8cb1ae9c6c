#pragma once
// The cache of character sprite sheets of the current map, and the drawing of one 24 x 32 walking
// frame with the bush effect (the lower part of the sprite half transparent).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/LD_Map.h"
#include "graphics/LumenBoard.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

inline constexpr int32_t kCharSetSheetWidth = 288;
inline constexpr int32_t kCharSetSheetHeight = 256;
// Entries stay cached, marked or not, while fewer names are cached.
inline constexpr int32_t kCharSetKeep = 20;

class TLcfCharSetGraphic final : public TLcfMapSpriteCache {
 public:
  TLcfCharSetGraphic() = default;
  TLcfCharSetGraphic(const TLcfCharSetGraphic&) = delete;
  TLcfCharSetGraphic& operator=(const TLcfCharSetGraphic&) = delete;

  // The index of the sheet, marked in use; an absent one is loaded from folder "CharSet" first and
  // added only when it loaded (a failed load raises and leaves the cache as it was).
  int32_t Use(const std::string& name) override;
  // The index of the name (matched exactly), or -1.
  int32_t IndexOf(const std::string& name) const;
  // nullptr outside the cache.
  TLumenSheet* GetSheet(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(Names.size()); }

  void UnmarkAll() override;
  // Removes unmarked entries from the front while 20 or more names are cached; stops at the first
  // unmarked entry met with fewer; never looks at the last entry.
  void FreeUnused() override;
  // Empties the cache; Transparent, TransparencyLevel and Gray back to off.
  void Clear();

  // Walking frame (0-3, 3 showing column 1) of character (0-7) facing direction (0-3) of the sheet
  // at index, centred on x with its bottom at y. Mode 0 whole, 1 the bottom 11 rows at half opacity,
  // 2 the bottom 16 rows, 3 all at half opacity; other modes and indexes outside the cache draw
  // nothing.
  void DrawCharacter(TLumenBoard& board, int32_t x, int32_t y, int32_t mode, int32_t frame, int32_t direction,
                     int32_t character, int32_t index);

  std::vector<std::string> Names;
  std::vector<std::unique_ptr<TLumenSheet>> Sheets;
  std::vector<uint8_t> Marks;
  bool Transparent = false;
  // 0-8: opacity 255 - 30 x level.
  int32_t TransparencyLevel = 0;
  // Drawn without colour.
  bool Gray = false;
};

}  // namespace kestrel

#pragma once
// The installer's skin (resource 104): a zip of exactly 38 bitmaps, each placed by its member name.
// Whole pages are bitmaps; buttons and links are highlight bitmaps shown over the page.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Rect.h"
#include "platform/SkinImage.h"

namespace kestrel {

enum WizardItemId : uint16_t {
  ItemBar0 = 0,  // "barre-pourcentage<5 x id>.bmp", ids 0 to 20
  ItemBar100 = 20,
  ItemMakersLink = 21,
  ItemGameLink = 22,
  ItemForumLink = 23,
  ItemPage1 = 24,  // welcome
  ItemPage2 = 25,  // information
  ItemPage3 = 26,  // install folder
  ItemPage41 = 27,  // installing, "page4.1.bmp" to "page4.4.bmp": 27 to 30
  ItemPage5 = 31,   // final
  ItemBrowse = 32,
  ItemBack = 33,
  ItemClose = 34,
  ItemNext = 35,
  ItemFinish = 36,
  ItemQuit = 37,
};

constexpr uint16_t kNoWizardItem = 0xFFFF;
constexpr int kSkinMemberCount = 38;
// Where the progress bar images are painted.
constexpr TPoint kProgressBarAt{11, 298};

// A skin member's picture: the working copy that is painted and drawn on, and an untouched copy
// that restores it. Colours are given as the platform's 0xBBGGRR values.
class SkinBitmap {
public:
  SkinBitmap() = default;
  explicit SkinBitmap(SkinImage picture) : working_(picture), untouched_(std::move(picture)) {}

  int Width() const { return working_.Width; }
  int Height() const { return working_.Height; }
  const SkinImage& Picture() const { return working_; }
  const TextStyle& Font() const { return font_; }

  // Weight 400.
  void SetFont(std::string face, int height);
  void SetTextBackground(uint32_t bgr);
  void SetTextColour(uint32_t bgr);
  // Left-aligned in the rectangle, over the text background.
  void DrawText(TextRenderer& renderer, const TRect& rect, std::string_view text);
  // The working copy becomes the untouched one again.
  void Restore() { working_ = untouched_; }

private:
  SkinImage working_;
  SkinImage untouched_;
  TextStyle font_;
};

struct WizardItem {
  uint16_t id = 0;
  bool visible = false;
  bool active = false;
  int32_t x = 0;
  int32_t y = 0;
  SkinBitmap bitmap;

  // Edges included.
  bool Contains(TPoint point) const {
    return point.X >= x && point.X <= x + bitmap.Width() && point.Y >= y && point.Y <= y + bitmap.Height();
  }
};

struct InstallerSkin {
  std::vector<WizardItem> items;  // in archive order
  size_t currentPage = 0;         // index of the page shown

  WizardItem* Find(uint16_t id);
  const WizardItem* Find(uint16_t id) const;
};

// The id and position of a member name of the table (compared exactly); nothing for another name.
struct SkinPlace {
  uint16_t id;
  int32_t x;
  int32_t y;
};
std::optional<SkinPlace> FindSkinPlace(std::string_view name);

// The skin of a zip archive held in memory: exactly 38 items, each a bitmap named from the table,
// no name twice. The close, next and quit buttons are active; nothing is visible; "page1.bmp" is the
// current page, "page3.bmp" has its font and colours. Nothing when the archive does not match.
std::optional<InstallerSkin> LoadInstallerSkin(std::span<const uint8_t> archive);

}  // namespace kestrel

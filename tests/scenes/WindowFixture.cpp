/*
 * Serves window tests with a picture whose pixels tell where they came from. The constructor
 * writes it into the game folder and starts logging sound calls; a test then calls Begin, sets
 * keys, runs a window and checks pixels or TakeSounds. System() and Services() point at nothing
 * until Begin has run. IndexColor and Blend give the screen colours to expect, and ShowsText finds
 * drawn text by drawing it a second time.
 */
#include "tests/scenes/WindowFixture.h"

#include <algorithm>

#include "graphics/LumenPng.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "sound/Cantor.h"
#include "tests/support/RecordingGameWindow.h"

namespace kestrel::test {

// Each branch relies on the ones before it having taken the smaller x. Pixel (72, 9) falls to the
// cursor branch: frame 0, column 8 / 8 = 1, row 1, so index 30 + 4 + 1 = 35. A pixel that no
// branch claims is 0.
uint8_t WindowSystemIndex(int32_t x, int32_t y) {
  if (x < 32 && y < 32) return BackgroundIndex(x, y);
  if (y < 32 && x < 64) return FramePieceIndex((x - 32) / 8, y / 8);
  if (y < 32 && x < 128) return CursorPieceIndex((x - 64) / 32, (x % 32) / 8, y / 8);
  if (x == 0 && y == 32) return kSceneColorIndex;
  if (x == 16 && y == 32) return kShadowIndex;
  // Ten 16 x 16 cells a row: (40, 70) is colour 2 + 10 * 1 = 12.
  if (y >= 48) return TextColorIndex((x / 16) + 10 * ((y - 48) / 16));
  return 0;
}

// Red keeps the low five bits of the index and green's low three bits the high three, so no two
// indexes share a colour. Index 37 gives red 5, green 1 + 8 = 9, blue 262 % 32 = 6.
uint16_t IndexColor(uint8_t index) {
  const uint16_t red = index % 32, green = index / 32 + 8 * (index % 4), blue = (index * 7 + 3) % 32;
  return static_cast<uint16_t>((red << 11) | (green << 5) | blue);
}

// The weights add up to 257, so opacity 255 gives exactly the source and 0 exactly the
// destination. Red 31 over 0 at opacity 127 gives 31 * 128 >> 8 = 15.
uint16_t Blend(uint16_t source, uint16_t dest, int32_t opacity) {
  auto channel = [&](int shift, int bits) {
    const int mask = (1 << bits) - 1;
    const int s = (source >> shift) & mask, d = (dest >> shift) & mask;
    return ((s * (opacity + 1) + d * (256 - opacity)) >> 8) << shift;
  };
  return static_cast<uint16_t>(channel(11, 5) | channel(5, 6) | channel(0, 5));
}

namespace {

std::vector<uint8_t> SystemPicture() {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, 160, 80);
  for (int i = 0; i < 256; ++i) {
    const uint16_t c = IndexColor(static_cast<uint8_t>(i));
    // The shifts leave the low bits zero, so cutting an entry back to 5/6/5 bits loses nothing.
    bitmap.Palette[static_cast<size_t>(i)] =
        TPaletteEntry{static_cast<uint8_t>((c >> 11) << 3), static_cast<uint8_t>(((c >> 5) & 63) << 2),
                      static_cast<uint8_t>((c & 31) << 3), 0};
  }
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 160; ++x) bitmap.ScanLine(y)[x] = WindowSystemIndex(x, y);
  }
  TMemoryStream stream;
  WritePngImage(bitmap, stream);
  return stream.Bytes();
}

}  // namespace

WindowTest::WindowTest() {
  game_.WriteFile("System/Panes.png", SystemPicture());
  TLcfSystem& db = fake_.DataBase.LcfSystem;
  db.SystemGraphic = "Panes";
  db.CursorSound.Name = "Cursor";
  db.DecisionSound.Name = "Decision";
  db.CancelSound.Name = "Cancel";
  db.BuzzerSound.Name = "Buzzer";
  CantorSetCallLog([this](const std::string& call) {
    if (call.starts_with("CantorPlaySoundEx")) calls_.push_back(call);
  });
}

// The scene services were built from the system state, so they go first. The log callback captures
// this and must be gone before calls_ is.
WindowTest::~WindowTest() {
  services_.reset();
  system_.reset();
  CantorSetCallLog(nullptr);
  CantorRelease();
}

void WindowTest::Begin(int codePage) {
  fake_.GameCodePage = CodePage(codePage);
  system_ = std::make_unique<TLcfgSystem>(fake_.Services);
  services_ = std::make_unique<TSceneServices>(TSceneServices{fake_.Services, *system_, nullptr});
  calls_.clear();
}

void WindowTest::Keys(uint32_t pressed, uint32_t held) {
  TMultiInput& input = fake_.Input;
  input.Trigger = pressed;
  input.Held = pressed | held;
  input.Repeat = pressed;
}

std::vector<std::string> WindowTest::TakeSounds() {
  std::vector<std::string> names;
  for (const std::string& call : calls_) {
    for (const char* name : {"Cursor", "Decision", "Cancel", "Buzzer"}) {
      if (call.find(name) != std::string::npos) names.emplace_back(name);
    }
  }
  calls_.clear();
  return names;
}

TMessageLinks WindowTest::Links() {
  TMessageLinks links;
  links.Gold = [this] { return gold_; };
  links.PartyScreenY = [this] { return partyY_; };
  links.FirstMemberId = [this] { return party_.empty() ? 0 : party_.front(); };
  links.HeroName = [this](int32_t id) -> std::string {
    const auto it = heroes_.find(id);
    if (it == heroes_.end()) throw Exception("Event script referenced a hero that does not exist.");
    return it->second;
  };
  // Taken now, while the functions above read their fields when called: set testPlay_ before
  // Links().
  links.TestPlay = testPlay_;
  return links;
}

std::vector<uint8_t> SheetPixels(const TLumenSheet& sheet) {
  if (sheet.Pixels() == nullptr) return {};
  return {sheet.Pixels(), sheet.Pixels() + static_cast<size_t>(sheet.Width()) * static_cast<size_t>(sheet.Height())};
}

// Every ink pixel the text would draw at (x, y) in that colour is there in the sheet.
::testing::AssertionResult ShowsText(TLcfSystemGraphic& graphic, const TLumenSheet& sheet, int32_t x, int32_t y,
                                     int32_t color, std::string_view text) {
  TLumenSheet reference;
  reference.SetSize(sheet.Width(), sheet.Height());
  graphic.DrawText(reference, x, y, color, text);
  // Without this count a text that draws nothing would match any sheet.
  int ink = 0;
  for (int32_t j = 0; j < sheet.Height(); ++j) {
    for (int32_t i = 0; i < sheet.Width(); ++i) {
      const uint8_t want = reference.GetScanLine(j)[i];
      // The shadow may lie under the next text.
      if (want == 0 || want == kShadowIndex) continue;
      ++ink;
      if (sheet.GetScanLine(j)[i] != want) return ::testing::AssertionFailure() << "at (" << i << ", " << j << ")";
    }
  }
  if (ink == 0) return ::testing::AssertionFailure() << "the text has no ink";
  return ::testing::AssertionSuccess();
}

void WindowTest::DumpScreen(const std::string& name) {
  const auto path = std::filesystem::path(testing::TempDir()) / (name + ".png");
  const TLumenBoard& board = fake_.Draw.Board;
  WriteRgb565Png(path, board.GetBits(), board.Width(), board.Height(), board.Pitch());
  // Marks the test as failed but lets it run on.
  ADD_FAILURE() << "screen written to " << path;
}

}  // namespace kestrel::test

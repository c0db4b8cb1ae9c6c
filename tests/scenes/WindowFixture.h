#pragma once
// Windows over fake services and a game folder holding our own "System" picture, whose parts are
// easy to tell apart: each 8 x 8 frame and cursor piece one solid index, a background whose index
// follows its source pixel, 20 solid colour cells and a shadow index.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_System.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/LS_Base.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFolderFixture.h"

namespace kestrel::test {

// The test picture, by source pixel.
uint8_t WindowSystemIndex(int32_t x, int32_t y);
// Indexes of its parts.
inline constexpr uint8_t kShadowIndex = 7;
inline constexpr uint8_t kSceneColorIndex = 5;
// Frame piece (column, row) of the 4 x 4 pieces at (32, 0).
inline uint8_t FramePieceIndex(int32_t column, int32_t row) { return static_cast<uint8_t>(10 + row * 4 + column); }
// Cursor frame f's piece (column, row).
inline uint8_t CursorPieceIndex(int32_t frame, int32_t column, int32_t row) {
  return static_cast<uint8_t>(30 + frame * 16 + row * 4 + column);
}
inline uint8_t TextColorIndex(int32_t color) { return static_cast<uint8_t>(62 + color); }
inline uint8_t BackgroundIndex(int32_t x, int32_t y) { return static_cast<uint8_t>(140 + (x + 5 * y) % 84); }

// The sheet's pixels, row by row.
std::vector<uint8_t> SheetPixels(const TLumenSheet& sheet);

// Every ink pixel that the text would draw at (x, y) in that colour is there in the sheet.
::testing::AssertionResult ShowsText(TLcfSystemGraphic& graphic, const TLumenSheet& sheet, int32_t x, int32_t y,
                                     int32_t color, std::string_view text);

// Palette entry i: distinct RGB565 colours that convert exactly.
uint16_t IndexColor(uint8_t index);
// channel = (S x (o + 1) + D x (256 - o)) shr 8, each 5/6/5 channel.
uint16_t Blend(uint16_t source, uint16_t dest, int32_t opacity);

class WindowTest : public GameFolderTest {
protected:
  WindowTest();
  ~WindowTest() override;

  // Makes the system state (and so the system graphic) in that code page.
  void Begin(int codePage = 1252);
  TLcfgSystem& System() { return *system_; }
  TSceneServices& Services() { return *services_; }
  TLumenBoard& Screen() { return fake_.Draw.Board; }
  TMultiInput& Input() { return fake_.Input; }
  TLcfDataBase& DataBase() { return fake_.DataBase; }

  // The latched keys of the next frame: trigger and repeat from pressed, held = pressed | held.
  void Keys(uint32_t pressed, uint32_t held = 0);
  // The sounds played since the last look, by name ("Cursor", "Decision", "Cancel", "Buzzer").
  std::vector<std::string> TakeSounds();
  // Links of a message window answered by the fields below.
  TMessageLinks Links();

  // Writes the screen as PNG beside the test's name (for people, on a failure).
  void DumpScreen(const std::string& name);

  TFakeGameServices fake_;
  std::unique_ptr<TLcfgSystem> system_;
  std::unique_ptr<TSceneServices> services_;
  int32_t gold_ = 0;
  int32_t partyY_ = 0;
  std::vector<int32_t> party_;
  std::map<int32_t, std::string> heroes_;
  bool testPlay_ = false;
  std::vector<std::string> calls_;
};

// Presses for Keys().
inline constexpr uint32_t kDown = 1u << ibDown;
inline constexpr uint32_t kLeft = 1u << ibLeft;
inline constexpr uint32_t kRight = 1u << ibRight;
inline constexpr uint32_t kUp = 1u << ibUp;
inline constexpr uint32_t kDecision = 1u << ibDecision;
inline constexpr uint32_t kCancel = 1u << ibCancel;
inline constexpr uint32_t kShift = 1u << ibShift;

}  // namespace kestrel::test

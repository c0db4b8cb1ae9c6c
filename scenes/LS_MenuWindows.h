#pragma once
// The windows of the main menu: the two party lists, the teleport destinations, the party order
// screen and the quit question. The equipment and status screens are in LS_MenuScreens.h.
#include <array>
#include <cstdint>
#include <string>

#include "scenes/GameWindows.h"

namespace kestrel {

class TLcfgSaveData;
class TLcfgPlayerItem;

// printf of one number into a short text.
std::string MenuNumber(const char* format, int64_t value);
// Width of a box holding texts of that many bytes: 6 px a byte and 16 of frame, at most the screen.
int32_t MenuTextBoxWidth(size_t bytes);

// The party with faces, levels, conditions, experience, HP and SP; chooses the hero of a command.
class TLcfMenuStatusWindow1 : public TLcfWindow {
public:
  static constexpr int32_t kRowHeight = 58;

  TLcfMenuStatusWindow1(TSceneServices& services, TLcfgSaveData& save);

  using TLcfWindow::Setup;
  void Setup();
  TRect GetCursorRect(int32_t index) const override;
  TRect GetItemRect(int32_t index) const override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Draw() override;

  // The hero of a row; nullptr past the party.
  TLcfgPlayerItem* HeroAt(int32_t row) const;

protected:
  // Bounds and rows; Refresh draws them.
  void Place(int32_t x, int32_t y, int32_t width, int32_t height);
  // Face x within the window: front-row members stand further left.
  virtual int32_t FaceLeft(int32_t row) const;

  TLcfgSaveData& save_;
  int32_t cursorLeft_ = 64;
  int32_t cursorWidth_ = 160;
};

// The party as the target of an item or a skill, with two header windows; the cursor may cover
// the whole list or stay on one row.
class TLcfMenuStatusWindow2 : public TLcfMenuStatusWindow1 {
public:
  TLcfMenuStatusWindow2(TSceneServices& services, TLcfgSaveData& save);

  using TLcfWindow::Setup;
  // Cursor free on the rows.
  void Setup();
  // The cursor over every row, or fixed on one (the decision still answers Index).
  void CoverAll();
  void FixOn(int32_t row);

  TRect GetCursorRect(int32_t index) const override;
  TRect GetItemRect(int32_t index) const override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void MoveCursor() override;
  void Update() override;
  void Draw() override;
  void Hide() override;

  TLcfWindow NameHeader;
  TLcfWindow CountHeader;
  bool WholeList = false;
  int32_t FixedRow = -1;

protected:
  int32_t FaceLeft(int32_t row) const override;
};

// The teleport destinations beyond the escape point, two to a row.
class TLcfTeleportWindow : public TLcfWindow {
public:
  TLcfTeleportWindow(TSceneServices& services, TLcfgSaveData& save);

  using TLcfWindow::Setup;
  void Setup();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;

private:
  TLcfgSaveData& save_;
};

// The quit question and its yes/no choice (this window), both centred.
class TLcfEndWindow : public TLcfWindow {
public:
  explicit TLcfEndWindow(TSceneServices& services);

  using TLcfWindow::Setup;
  void Setup();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;
  void Draw() override;
  void Hide() override;

  TLcfWindow Question;
};

// The party order: members are picked one by one into the chosen list, then confirmed.
class TLcfSortWindow : public TLcfWindow {
public:
  static constexpr int32_t kSlots = 4;

  TLcfSortWindow(TSceneServices& services, TLcfgSaveData& save);

  void Start();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;
  void Draw() override;
  void Hide() override;

  std::array<int32_t, kSlots> Remaining{};
  std::array<int32_t, kSlots> Chosen{};
  std::array<int32_t, kSlots> ChosenRows{};
  int32_t ChosenCount = 0;
  bool Done = false;
  TLcfWindow ChosenWindow;
  TLcfWindow ConfirmWindow;

private:
  bool Pressed(TInputButton button) const;
  void DrawChosen();
  void OpenConfirm();
  void StartOver();
  void Commit();

  TLcfgSaveData& save_;
};

}  // namespace kestrel

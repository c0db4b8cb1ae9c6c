#pragma once
// Scene 8, the test-play tool: the switches and variables in pages of 100, in blocks of 10; a switch
// toggles on decision, a variable is typed digit by digit.
#include <cstdint>
#include <string>

#include "scenes/GameWindows.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfDebugScene;

// Ten rows drawn from what the scene shows.
class TLcfDebugRowsWindow : public TLcfWindow {
public:
  TLcfDebugRowsWindow(TSceneServices& services, const TLcfDebugScene& scene) : TLcfWindow(services), scene_(scene) {}

protected:
  const TLcfDebugScene& scene_;
};

// The ten blocks of the current page.
class TLcfDebugLeftWindow : public TLcfDebugRowsWindow {
public:
  using TLcfDebugRowsWindow::TLcfDebugRowsWindow;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
};

// The ten switches or variables of the current block; rows past the catalog stay blank.
class TLcfDebugRightWindow : public TLcfDebugRowsWindow {
public:
  using TLcfDebugRowsWindow::TLcfDebugRowsWindow;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
};

// A sign and seven digits; up and down change the sign or the digit under the cursor.
class TLcfDebugValueWindow : public TLcfWindow {
public:
  static constexpr int32_t kLimit = 9999999;

  using TLcfWindow::TLcfWindow;

  // Set up on the value, held to -kLimit..kLimit.
  void SetupValue(int32_t value);
  // "+" or "-", then the seven digits of the absolute value.
  std::string Text() const;
  void Refresh() override;
  void Update() override;
  void Draw() override;

  int32_t Value = 0;
};

class TLcfDebugScene : public TLcfScene {
public:
  explicit TLcfDebugScene(TSceneServices& services);

  void Reset() override;
  void Update() override;
  void Draw() override;

  // The kind shown and the catalog's count of it.
  bool ShowsSwitches() const { return DebugPage == 0; }
  int32_t KindCount() const;
  // Page x 10 + left row of the kind shown.
  int32_t KindCursor() const { return ShowsSwitches() ? DebugSwitchCursor : DebugVariableCursor; }
  // The id of a row of the right window.
  int32_t RightId(int32_t row) const { return KindCursor() * 10 + row + 1; }

  bool Started = false;
  TLcfDebugLeftWindow LeftWindow;
  TLcfDebugRightWindow RightWindow;
  TLcfDebugValueWindow ValueWindow;
  // What the tester was looking at; kept for the whole run, the game's reset included.
  int32_t DebugPage = 0;
  int32_t DebugSwitchCursor = 0;
  int32_t DebugVariableCursor = 0;
  int32_t DebugRightIndex = 0;

private:
  void Start();
  void Finish();
  void UpdateLeft();
  void UpdateRight();
  void UpdateValue();
  int32_t& Cursor() { return ShowsSwitches() ? DebugSwitchCursor : DebugVariableCursor; }
  // Left and right page turns, switching the kind past either end.
  void NextPage();
  void PreviousPage();
  void RefreshBoth();
  void Sound(const TLcfSound& sound) { services_.System.PlaySound(sound); }
};

}  // namespace kestrel

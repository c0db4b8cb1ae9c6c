/*
 * Lets the player browse and change the game's switches and variables while it runs. The left list
 * picks a block of ten ids, the right list one entry in it, and a small number editor opens for
 * variables. Update refreshes the windows and then hands input to the active one, editor first, so
 * control moves inwards on Decision and back on Cancel. A cursor for the shown kind holds page
 * times ten plus row, and both lists are drawn from it. Start must lay out the windows before Draw
 * shows them; Finish remembers the right row, resets the scene and returns to the battle or the
 * field.
 */
#include "scenes/LS_Debug.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr int32_t kRows = 10;
// One sign and seven digits, each in its own column of the editor.
constexpr int32_t kDigits = 8;

// The last page of a catalog of count entries.
int32_t LastPage(int32_t count) { return std::max(0, (count - 1) / 100); }

bool Pressed(uint32_t keys, TInputButton button) { return (keys & ButtonBit(button)) != 0; }

}  // namespace

// ---- windows

void TLcfDebugLeftWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  // The cursor's tens are the page of 100 ids and its units the row. At cursor 23 the page starts
  // after id 200, so row 3 is labelled 0231-0240.
  const int32_t first = 100 * (scene_.KindCursor() / 10) + 10 * index;
  char text[48];
  std::snprintf(text, sizeof text, "%c\001[\001%.4d-%.4d\001]", scene_.ShowsSwitches() ? 'S' : 'V', first + 1,
                first + 10);
  DrawText(x, y, false, kNormalColor, text);
}

void TLcfDebugRightWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const int32_t id = scene_.RightId(index);
  // Rows past the end of the catalog stay blank; UpdateRight refuses them with the same
  // comparison.
  if (id > scene_.KindCount()) return;
  const TLcfDataBase& db = DataBase();
  const TCatalogItem* entry = scene_.ShowsSwitches() ? static_cast<const TCatalogItem*>(db.LcfSwitch.Find(id))
                                                     : static_cast<const TCatalogItem*>(db.LcfVariable.Find(id));
  char number[16];
  std::snprintf(number, sizeof number, "%.4d:", id);
  DrawText(x, y, false, kNormalColor, std::string(number) + (entry ? entry->Name : std::string()));
  if (scene_.ShowsSwitches()) {
    DrawText(x + 172, y, false, kNormalColor, System().GetSwitch(id) != 0 ? "[ ON ]" : "[\001OFF\001]");
  } else {
    std::snprintf(number, sizeof number, "%8d", System().GetVariable(id));
    DrawText(x + 160, y, false, kNormalColor, number);
  }
}

void TLcfDebugValueWindow::SetupValue(int32_t value) {
  // The limit is applied before the text is made. Editing begins on the last digit, the units.
  Value = std::clamp(value, -kLimit, kLimit);
  Columns = kDigits;
  Setup(120, 104, 110, 32, false);
  ItemCount = kDigits;
  CellWidth = 6;
  ColumnWidth = 12;
  Index = kDigits - 1;
  SetActive(true);
  Refresh();
}

std::string TLcfDebugValueWindow::Text() const {
  char text[16];
  // Zero-padded so that a column always means the same decimal place: -42 becomes "-0000042".
  std::snprintf(text, sizeof text, "%c%.7d", Value < 0 ? '-' : '+', std::abs(Value));
  return text;
}

void TLcfDebugValueWindow::Refresh() {
  TLcfWindow::Refresh();
  const std::string text = Text();
  for (int32_t i = 0; i < kDigits; ++i) {
    DrawText(12 * i + MarginLeft, 8, true, kNormalColor, std::string_view(text).substr(static_cast<size_t>(i), 1));
  }
  DrawCell(Index, true);
}

void TLcfDebugValueWindow::Update() {
  TLcfWindow::Update();
  if (!Active) return;
  const uint32_t keys = Input().Repeat;
  const bool down = Pressed(keys, ibDown);
  const bool up = Pressed(keys, ibUp);
  if (!down && !up) return;
  // Column 0 is the sign. Zero has none to keep, so it remains "+0000000".
  if (Index == 0) {
    System().PlaySound(System().GetCursorSound());
    Value = -Value;
  } else {
    std::string text = Text();
    char& digit = text[static_cast<size_t>(Index)];
    if (down) {
      System().PlaySound(System().GetCursorSound());
      // Adding 9 modulo 10 steps down by one without going negative. Digits wrap without a carry:
      // Up on the units of +0000099 gives +0000090.
      digit = static_cast<char>('0' + (digit - '0' + 9) % 10);
    }
    if (up) {
      System().PlaySound(System().GetCursorSound());
      digit = static_cast<char>('0' + (digit - '0' + 1) % 10);
    }
    // The explicit base 10 stops the leading zeros from being read as octal; strtol accepts the
    // sign in front.
    Value = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  }
  Refresh();
}

void TLcfDebugValueWindow::Draw() {
  if (IsVisible()) DrawCell(Index, true);
  TLcfWindow::Draw();
}

// ---- the scene

TLcfDebugScene::TLcfDebugScene(TSceneServices& services)
    : TLcfScene(services), LeftWindow(services, *this), RightWindow(services, *this), ValueWindow(services) {}

// Clearing Started makes the next Update run Start again. The list cursors and the shown kind are
// not touched, so reopening returns to the same place.
void TLcfDebugScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  LeftWindow.Hide();
  RightWindow.Hide();
  ValueWindow.Hide();
}

int32_t TLcfDebugScene::KindCount() const {
  const TLcfDataBase& db = services_.Game.DataBase;
  return ShowsSwitches() ? db.LcfSwitch.Count() : db.LcfVariable.Count();
}

void TLcfDebugScene::Start() {
  Started = true;
  LeftWindow.Setup(0, 32, 96, 176, false);
  LeftWindow.ItemCount = kRows;
  LeftWindow.Index = KindCursor() % kRows;
  LeftWindow.SetActive(true);
  LeftWindow.Refresh();
  RightWindow.Setup(96, 32, 224, 176, false);
  RightWindow.ItemCount = kRows;
  RightWindow.Index = std::clamp(DebugRightIndex, 0, kRows - 1);
  RightWindow.Refresh();
}

void TLcfDebugScene::RefreshBoth() {
  LeftWindow.Refresh();
  RightWindow.Refresh();
}

// Keeps the row while turning pages. Past the last page it switches between switches and variables
// and starts at page 0.
void TLcfDebugScene::NextPage() {
  int32_t& cursor = Cursor();
  const int32_t row = cursor % kRows;
  if (cursor / kRows < LastPage(KindCount())) {
    cursor += kRows;
  } else {
    DebugPage = 1 - DebugPage;
    // Cursor() is called afresh because the reference above was taken before DebugPage changed.
    Cursor() = row;
  }
}

void TLcfDebugScene::PreviousPage() {
  int32_t& cursor = Cursor();
  const int32_t row = cursor % kRows;
  if (cursor / kRows > 0) {
    cursor -= kRows;
  } else {
    DebugPage = 1 - DebugPage;
    // Counts the kind just switched to. With 250 entries and row 3 the last page is 2, so the
    // cursor becomes 23.
    Cursor() = LastPage(KindCount()) * kRows + row;
  }
}

void TLcfDebugScene::Update() {
  if (!Started) Start();
  LeftWindow.Update();
  RightWindow.Update();
  ValueWindow.Update();
  // One handler runs per frame, so the key press that opens the next window is not handled there
  // as well.
  if (ValueWindow.Active) {
    UpdateValue();
  } else if (RightWindow.Active) {
    UpdateRight();
  } else if (LeftWindow.Active) {
    UpdateLeft();
  }
}

void TLcfDebugScene::UpdateLeft() {
  TLcfgSystem& system = services_.System;
  if (LeftWindow.Index != KindCursor() % kRows) {
    int32_t& cursor = Cursor();
    // The left window moves its own Index; the row is copied into the cursor with the page kept.
    // Cursor 23 and Index 4 give 24, and the right list must follow.
    cursor = (cursor / kRows) * kRows + LeftWindow.Index;
    RightWindow.Refresh();
  }
  const TMultiInput& input = services_.Game.GameInput;
  if (Pressed(input.Repeat, ibRight)) {
    Sound(system.GetCursorSound());
    NextPage();
    RefreshBoth();
    LeftWindow.SetActive(true);
  } else if (Pressed(input.Repeat, ibLeft)) {
    Sound(system.GetCursorSound());
    PreviousPage();
    RefreshBoth();
    LeftWindow.SetActive(true);
  }
  if (Pressed(input.Trigger, ibDecision)) {
    Sound(system.GetDecisionSound());
    LeftWindow.SetActive(false);
    RightWindow.SetActive(true);
  } else if (Pressed(input.Trigger, ibCancel)) {
    Sound(system.GetCancelSound());
    Finish();
  }
}

void TLcfDebugScene::UpdateRight() {
  TLcfgSystem& system = services_.System;
  const TMultiInput& input = services_.Game.GameInput;
  if (Pressed(input.Trigger, ibDecision)) {
    const int32_t id = RightId(RightWindow.Index);
    if (id > KindCount()) return;
    Sound(system.GetDecisionSound());
    if (ShowsSwitches()) {
      // Any nonzero switch value counts as on and is turned to 0.
      system.SetSwitch(id, system.GetSwitch(id) != 0 ? 0 : 1);
      RightWindow.Refresh();
    } else {
      RightWindow.SetActive(false);
      // The editor works on a copy. The variable changes only when UpdateValue sees Decision.
      ValueWindow.SetupValue(system.GetVariable(id));
    }
  } else if (Pressed(input.Trigger, ibCancel)) {
    Sound(system.GetCancelSound());
    LeftWindow.SetActive(true);
    RightWindow.SetCursorVisible(false);
  }
}

void TLcfDebugScene::UpdateValue() {
  TLcfgSystem& system = services_.System;
  const TMultiInput& input = services_.Game.GameInput;
  if (Pressed(input.Trigger, ibDecision)) {
    Sound(system.GetDecisionSound());
    ValueWindow.Hide();
    system.SetVariable(RightId(RightWindow.Index), ValueWindow.Value);
    RightWindow.Refresh();
    RightWindow.SetActive(true);
  } else if (Pressed(input.Trigger, ibCancel)) {
    // Cancel drops the edited copy and leaves the variable as it was.
    Sound(system.GetCancelSound());
    ValueWindow.Hide();
    RightWindow.SetActive(true);
  }
}

void TLcfDebugScene::Finish() {
  // Saved ahead of Reset so that Start can put the right cursor back.
  DebugRightIndex = RightWindow.Index;
  Reset();
  TLcfgSaveData* save = services_.SaveData;
  // Enemies in the current save data mean that a battle is under way; without save data the field
  // is chosen.
  const bool inBattle = save && save->Hooks.EnemyCount() > 0;
  services_.System.SceneState = inBattle ? ssBattle : ssField;
  // Event pages are brought up to date last, after switches and variables may have changed.
  if (save) save->RefreshEventPages();
}

void TLcfDebugScene::Draw() {
  if (!Started) return;
  Screen().FillRect(Rect(0, 0, kWidth, kHeight), services_.System.SystemGraphic->GetBackgroundColor());
  LeftWindow.Draw();
  RightWindow.Draw();
  ValueWindow.Draw();
}

}  // namespace kestrel

/*
 * Runs the name entry screen, with a hero's face, the name typed so far and a table of characters.
 * SetupName stores the request, and the first Update after it loads the face, opens the windows
 * and fades in. From then on the table moves its own cursor, and the scene turns decision and
 * cancel into changes of the name view's text. Choosing the done label writes the name to the
 * hero, fades out, resets the scene and returns to the field. Lengths are counted in bytes, and
 * some entries take two.
 */
#include "scenes/LS_Name.h"

#include <algorithm>
#include <array>
#include <limits>

#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

constexpr int32_t kFaceSize = 48;
// A name longer than this takes no more characters; reaching the full length jumps to "<Done>".
constexpr size_t kRefusedAbove = 10;
// A two-byte entry added to a name of 10 bytes lands exactly here. A name of 11 bytes takes
// nothing more, so it never gets here and the cursor does not jump.
constexpr size_t kFullName = 12;
constexpr double kFadeStep = 20;

// Entry (page, row, column) at 90 page + 10 row + column.
constexpr std::array<const char*, kNamePages * kNameRows * kNameColumns> kTable = {
    // page 0
    "A", "B", "C", "D", "E", "a", "b", "c", "d", "e",  //
    "F", "G", "H", "I", "J", "f", "g", "h", "i", "j",  //
    "K", "L", "M", "N", "O", "k", "l", "m", "n", "o",  //
    "P", "Q", "R", "S", "T", "p", "q", "r", "s", "t",  //
    "U", "V", "W", "X", "Y", "u", "v", "w", "x", "y",  //
    "Z", " ", " ", " ", " ", "z", " ", " ", " ", " ",  //
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",  //
    " ", " ", " ", " ", " ", " ", " ", " ", " ", " ",  //
    " ", " ", " ", " ", " ", " ", "<Symbol>", "", "<Done>", "",
    // page 1
    "!", "?", ",", ".", "/", "$F", "$G", "$H", "$I", "$J",   //
    ":", ";", "(", ")", "@", "$K", "$L", "$M", "$N", " ",    //
    "[", "]", "{", "}", "*", "$O", "$P", "$Q", "$R", "$S",   //
    "+", "-", "^", "%", "#", "$T", "$U", "$V", "$W", "$X",   //
    "`", "~", "\"", "'", "=", "$Y", "$Z", " ", " ", " ",     //
    "&", "|", "_", "\\", " ", "$C", "$o", "$a", "$b", "$c",  //
    "$s", "$t", "$u", "$v", " ", "$D", "$E", "$p", "$q", "$r",
    "$w", "$x", "$y", "$z", " ", " ", " ", " ", " ", " ",  //
    " ", " ", " ", " ", " ", " ", "<Letter>", "", "<Done>", "",
};

// No single character in the table is '<', so the first byte is enough to tell a label.
bool IsLabel(std::string_view entry) { return !entry.empty() && entry.front() == '<'; }

// Where the entry of a column is drawn in the input window.
int32_t CellX(int32_t column) { return 24 * column + (column < 5 ? 8 : 14); }
int32_t CellY(int32_t row) { return 16 * row + 8; }

}  // namespace

// Outside the table the result is an empty view, the same as for the gap after a label. Page 1,
// row 8, column 8 is entry 90 + 80 + 8 = 178, its "<Done>".
std::string_view NameTableEntry(int32_t page, int32_t row, int32_t column) {
  if (page < 0 || page >= kNamePages || row < 0 || row >= kNameRows || column < 0 || column >= kNameColumns) return {};
  return kTable[static_cast<size_t>(90 * page + 10 * row + column)];
}

// Returns the byte offset at which each piece starts. '$' or a lead byte takes the next byte with
// it, so "A$Bc" gives 0, 1, 3. When such a byte comes last it stands alone, which keeps the pieces
// inside the name.
std::vector<size_t> NamePieces(std::string_view name, const CodePage& codePage) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < name.size();) {
    starts.push_back(i);
    const auto byte = static_cast<uint8_t>(name[i]);
    const bool pair = byte == '$' || codePage.IsLeadByte(byte);
    i += pair && i + 1 < name.size() ? 2 : 1;
  }
  return starts;
}

// ---- the name view

void TLcfNameViewWindow::SetupView() {
  Setup(96, 40, 192, 32, false);
  // The window's single cell serves as the insertion mark; SetName shifts this margin as the name
  // changes.
  MarginLeft = 48;
  MarginTop = 8;
  CellWidth = 12;
  CursorHeight = 16;
  ItemCount = 1;
  Name.clear();
  SetCursorVisible(true);
}

void TLcfNameViewWindow::Refresh() {
  TLcfWindow::Refresh();
  const std::vector<size_t> starts = NamePieces(Name, services_.Game.GameCodePage);
  for (size_t p = 0; p < starts.size(); ++p) {
    // The byte offset sets x: 16 pixels for every two bytes and 6 for an odd one, so offset 3
    // lands at 48 + 16 + 6 = 70.
    const size_t k = starts[p];
    const size_t end = p + 1 < starts.size() ? starts[p + 1] : Name.size();
    // Names come from saves too: pieces past the window are clipped, never wrapped.
    const auto x = static_cast<int32_t>(std::min<size_t>(48 + 16 * (k / 2) + 6 * (k % 2), 1u << 20));
    DrawText(x, 8, true, kNormalColor, std::string_view(Name).substr(k, end - k));
  }
  DrawCell(Index, true);
}

// The mark is taken off while MarginLeft still points at its old place; after the margin moves,
// the old cell could no longer be found. Each full pair of bytes shifts the mark by 16, so a
// 4-byte name puts it at 80.
void TLcfNameViewWindow::SetName(std::string_view name) {
  Name = name;
  DrawCell(Index, false);
  MarginLeft = static_cast<int32_t>(std::min<size_t>(16 * (Name.size() / 2) + 48, 1u << 20));
  Refresh();
}

// ---- the input table

void TLcfNameInputWindow::SetupInput() {
  Setup(32, 72, 256, 160, false);
  // There is only one cell as far as the base window knows. The table cursor is that cell, moved
  // by MoveTo through the margins.
  ItemCount = 1;
  Page = 0;
  MoveTo(0, 0);
  SetActive(true);
  Refresh();
}

void TLcfNameInputWindow::Refresh() {
  TLcfWindow::Refresh();
  for (int32_t row = 0; row < kNameRows; ++row) {
    for (int32_t column = 0; column < kNameColumns; ++column) {
      const std::string_view entry = NameTableEntry(Page, row, column);
      if (!entry.empty()) DrawText(CellX(column), CellY(row), true, kNormalColor, entry);
    }
  }
  DrawCell(Index, true);
}

// Any value but 1 means page 0. The cursor need not move, because labels and gaps are at the same
// cells on both pages.
void TLcfNameInputWindow::SetPage(int32_t page) {
  Page = page == 1 ? 1 : 0;
  Refresh();
}

// The first DrawCell needs the old margins and the second the new ones, so the fields change
// between them. Labels get a wider cursor, and the blink restarts so that the cursor shows at once
// after a move.
void TLcfNameInputWindow::MoveTo(int32_t column, int32_t row) {
  DrawCell(Index, false);
  Column = column;
  Row = row;
  MarginLeft = CellX(column);
  MarginTop = CellY(row);
  CellWidth = IsLabel(Current()) ? 36 : 12;
  BlinkCounter = 0;
  DrawCell(Index, true);
}

void TLcfNameInputWindow::Update() {
  TLcfWindow::Update();
  const uint32_t keys = Input().Repeat;
  auto pressed = [keys](TInputButton button) { return (keys & ButtonBit(button)) != 0; };
  int32_t row = Row;
  int32_t column = Column;
  if (pressed(ibDown)) row = (row + 1) % kNameRows;
  if (pressed(ibUp)) row = (row + kNameRows - 1) % kNameRows;
  if (pressed(ibRight)) column = (column + 1) % kNameColumns;
  if (pressed(ibLeft)) column = (column + kNameColumns - 1) % kNameColumns;
  auto empty = [&] { return NameTableEntry(Page, row, column).empty(); };
  // Only the cells right of the labels are empty. Moving right from column 6 meets 7 and goes on
  // to 8; moving left from 0 meets 9 and goes on to 8. Coming up or down into column 7 falls back
  // to the label at 6.
  if (empty()) {
    if (pressed(ibRight)) column = (column + 1) % kNameColumns;
    if (pressed(ibLeft)) column = (column + kNameColumns - 1) % kNameColumns;
    if (empty()) column = (column + kNameColumns - 1) % kNameColumns;
  }
  // No sound and no redraw when nothing moved, for instance when opposite keys cancel out.
  if (row == Row && column == Column) return;
  System().PlaySound(System().GetCursorSound());
  MoveTo(column, row);
}

// ---- the scene

TLcfNameScene::TLcfNameScene(TSceneServices& services)
    : TLcfScene(services), FaceWindow(services), NameView(services), NameInput(services) {
  FaceSheet.Transparent = true;
  if (services_.SaveData) Save().Hooks.NameScene = this;
}

// The hook is cleared only if it still points here, so a scene that registered later keeps its
// own.
TLcfNameScene::~TLcfNameScene() {
  if (services_.SaveData && Save().Hooks.NameScene == this) Save().Hooks.NameScene = nullptr;
}

// Only stores the request; a scene already started does not pick it up.
void TLcfNameScene::SetupName(const TNameSetup& setup) {
  HeroId = setup.HeroId;
  Page = setup.Page == 1 ? 1 : 0;
  ShowCurrentName = setup.ShowCurrentName;
}

// Clearing Started makes the next Update run Start again. The hero id is cleared as well, so
// SetupName must come before that Update.
void TLcfNameScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  FaceWindow.Hide();
  NameView.Hide();
  NameInput.Hide();
  FaceSheet.FreeImage();
  HeroId = 0;
  Page = 0;
  ShowCurrentName = false;
}

void TLcfNameScene::Start() {
  const TLcfgPlayerItem& hero = *Save().LcfgPlayer->GetHero(HeroId);
  FaceSheet.SetSize(kFaceSize, kFaceSize);
  FaceSheet.Clear();
  const std::string face = hero.GetFaceName();
  if (!face.empty()) {
    // A cell past the picture leaves the face empty.
    auto offset = [](int64_t cell) {
      return static_cast<int32_t>(std::clamp<int64_t>(cell * kFaceSize, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    };
    // Faces lie four to a row: index 6 is column 2, row 1, so its picture starts at 96, 48.
    const int32_t index = hero.GetFaceIndex();
    LoadMaterialSheet(FaceSheet, "FaceSet", face, {offset(index % 4), offset(index / 4)});
  }
  Screen().Clear();
  Display().Present();
  Started = true;
  FaceWindow.Setup(32, 8, 64, 64, false);
  NameView.SetupView();
  NameInput.SetupInput();
  // Must follow SetupInput, which goes back to page 0, just as SetName must follow SetupView,
  // which clears the name.
  NameInput.SetPage(Page);
  NameView.SetName(ShowCurrentName ? hero.GetName() : std::string());
  FadeIn(kFadeStep);
}

void TLcfNameScene::Update() {
  if (!Started) Start();
  FaceWindow.Update();
  NameView.Update();
  NameInput.Update();
  const uint32_t pressed = services_.Game.GameInput.Trigger;
  if ((pressed & ButtonBit(ibDecision)) != 0) Decide();
  // Started is tested again because Decide may just have finished and reset the scene; a cancel in
  // the same frame must then do nothing.
  if (Started && (pressed & ButtonBit(ibCancel)) != 0) Erase();
}

void TLcfNameScene::Decide() {
  TLcfgSystem& system = services_.System;
  const int32_t column = NameInput.Column;
  const int32_t row = NameInput.Row;
  if (row == kNameLabelRow && column == kNameDoneColumn) {
    system.PlaySound(system.GetDecisionSound());
    TLcfgPlayerItem& hero = *Save().LcfgPlayer->GetHero(HeroId);
    // Done on an empty name brings back the hero's present name and stays on the screen, so an
    // empty name is never stored from here.
    if (NameView.Name.empty()) {
      NameView.SetName(hero.GetName());
      return;
    }
    hero.SetName(NameView.Name);
    Finish();
  } else if (row == kNameLabelRow && column == kNamePageColumn) {
    system.PlaySound(system.GetDecisionSound());
    Page = 1 - Page;
    NameInput.SetPage(Page);
  } else if (NameView.Name.size() > kRefusedAbove) {
    system.PlaySound(system.GetBuzzerSound());
  } else {
    system.PlaySound(system.GetDecisionSound());
    NameView.SetName(NameView.Name + std::string(NameInput.Current()));
    if (NameView.Name.size() == kFullName) NameInput.MoveTo(kNameDoneColumn, kNameLabelRow);
  }
}

// Removes the last piece whole, so "A$B" becomes "A" and no half of a two-byte entry is left. On
// an empty name only the sound plays.
void TLcfNameScene::Erase() {
  TLcfgSystem& system = services_.System;
  system.PlaySound(system.GetCancelSound());
  const std::vector<size_t> starts = NamePieces(NameView.Name, services_.Game.GameCodePage);
  if (!starts.empty()) NameView.SetName(std::string_view(NameView.Name).substr(0, starts.back()));
}

// The fade comes first, while there is still a picture to fade. Reset forgets the hero, so the
// name has to be stored before this is called.
void TLcfNameScene::Finish() {
  FadeOut(kFadeStep);
  Screen().Clear();
  Display().Present();
  Reset();
  services_.System.SceneState = ssField;
}

// The face goes on last, over its window: that window starts at 32, 8 and is 64 wide, so a border
// of 8 puts the 48-pixel face at 40, 16.
void TLcfNameScene::Draw() {
  if (!Started) return;
  Screen().FillRect(Rect(0, 0, kWidth, kHeight), services_.System.SystemGraphic->GetBackgroundColor());
  FaceWindow.Draw();
  NameView.Draw();
  NameInput.Draw();
  Screen().Draw(40, 16, FaceSheet, FaceSheet.GetBounds());
}

}  // namespace kestrel

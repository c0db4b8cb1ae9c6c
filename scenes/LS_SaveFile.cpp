/*
 * Runs a scrolling list of save slots that either writes the running game to the chosen slot or
 * replaces it with the one stored there. SetupSave picks the mode after a Reset; the first Update
 * then calls Start, which reads the slot headers, places the cursor and fades in. Later updates
 * move Cursor and TopSlot, while ScrollOffset makes the drawn rows glide after them. Leaving goes
 * through Finish, which clears Started, and SceneState then names the next scene.
 */
#include "scenes/LS_SaveFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr double kFadeStep = 20;
constexpr int32_t kScrollStep = 8;
// Half a period of the arrows' blink.
constexpr int32_t kArrowFrames = 20;

std::string Formatted(const char* format, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// ---- a slot

TLcfSaveFileWindow::TLcfSaveFileWindow(TSceneServices& services) : TLcfWindow(services) {
  for (TLumenSheet& face : Faces) {
    face.Transparent = true;
    face.SetSize(kFaceSize, kFaceSize);
  }
}

void TLcfSaveFileWindow::SetupSlot(int32_t slot, bool saveMode) {
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  Setup(0, 0, 320, 64, false);
  ItemCount = 1;
  // Six pixels per byte of the term plus 15, so a 4-byte term gives 39. The cap of 1000 bytes
  // keeps the cast in range.
  CellWidth = static_cast<int32_t>(6 * std::min<size_t>(terms.Term148.size(), 1000) + 15);
  Slot = slot;

  TLcfgSaveData& save = *services_.SaveData;
  save.LoadSlotHeader(slot);
  const TLcfgSaveHeader& header = *save.LcfgSaveHeader;
  SaveTime = header.SaveTime;
  const bool filled = SaveTime > 0;
  // An empty slot is dimmed for loading but not for saving, which may fill it.
  DrawText(8, 8, true, filled || saveMode ? kNormalColor : kDisabledColor,
           terms.Term148 + HalfSpace + Formatted("%2d", slot));

  // Has to come before the early return, or a slot that is now empty would keep the faces of an
  // earlier setup.
  for (TLumenSheet& face : Faces) face.Clear();
  if (!filled) return;
  DrawText(8, 24, true, kNormalColor, header.LeaderName);
  DrawText(8, 40, true, kSystemColor, terms.Term128);
  DrawText(20, 40, true, kNormalColor, Formatted("%2d", header.LeaderLevel));
  DrawText(50, 40, true, kSystemColor, terms.Term129);
  DrawText(62, 40, true, kNormalColor, Formatted("%3d", header.LeaderHp));

  // A face that cannot be had, or whose cell lies outside its picture, stays empty.
  for (size_t i = 0; i < Faces.size(); ++i) header.LoadFace(static_cast<int32_t>(i), Faces[i]);
}

void TLcfSaveFileWindow::Draw() {
  TLcfWindow::Draw();
  if (!IsVisible()) return;
  for (size_t i = 0; i < Faces.size(); ++i) {
    const auto x = static_cast<int32_t>(X + 96 + 56 * static_cast<int32_t>(i));
    Screen().Draw(x, Y + 8, Faces[i], Faces[i].GetBounds());
  }
}

// ---- the scene

TLcfSaveFileScene::TLcfSaveFileScene(TSceneServices& services)
    : TLcfScene(services), help_(std::make_unique<TLcfHelpWindow>(services)) {
  Windows[0] = help_.get();
  for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
    slots_[static_cast<size_t>(slot - 1)] = std::make_unique<TLcfSaveFileWindow>(services);
    Windows[static_cast<size_t>(slot)] = slots_[static_cast<size_t>(slot - 1)].get();
  }
  if (services_.SaveData) Save().Hooks.SaveScene = this;
  TLcfSaveFileScene::Reset();
}

TLcfSaveFileScene::~TLcfSaveFileScene() {
  // Another scene may have taken the hook since, and its pointer must survive.
  if (services_.SaveData && Save().Hooks.SaveScene == this) Save().Hooks.SaveScene = nullptr;
}

// Call this after Reset, which clears both flags, and before the first Update, where Start reads
// SaveMode for the help text and the cursor.
void TLcfSaveFileScene::SetupSave(const TSaveSetup& setup) {
  SaveMode = setup.SaveMode;
  FromMenu = setup.FromMenu;
}

void TLcfSaveFileScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  help_->Hide();
  SaveMode = false;
  FromMenu = false;
  TopSlot = 1;
  Cursor = 1;
  FrameCounter = 0;
  ScrollOffset = 0;
}

void TLcfSaveFileScene::Start() {
  Screen().Clear();
  Display().Present();
  Started = true;
  const TLcfVocabulary& terms = services_.Game.DataBase.LcfVocabulary;
  help_->Setup(0, 0, 320, 32, false);
  help_->Text.clear();
  help_->SetText(SaveMode ? terms.Term146 : terms.Term147);
  for (int32_t slot = 1; slot <= kSlotCount; ++slot) SlotWindow(slot).SetupSlot(slot, SaveMode);

  if (SaveMode) {
    // The slot comes from a save: one outside the list is slot 1.
    const int32_t last = services_.System.LastSaveSlot;
    Cursor = last >= 1 && last <= kSlotCount ? last : 1;
  } else {
    Cursor = 1;
    // Starting from 0 passes over empty slots, and the strict comparison gives equal times to the
    // lower slot. With nothing saved the cursor stays on 1.
    double newest = 0;
    for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
      if (SlotWindow(slot).SaveTime > newest) {
        newest = SlotWindow(slot).SaveTime;
        Cursor = slot;
      }
    }
  }
  // Puts the cursor on the lowest of the three visible rows where it can: slot 7 shows 5 to 7,
  // slot 2 shows 1 to 3.
  TopSlot = std::max(1, Cursor - 2);
  SlotWindow(Cursor).SetActive(true);
  FrameCounter = 0;
  FadeIn(kFadeStep);
}

void TLcfSaveFileScene::Update() {
  if (!Started) Start();
  for (TLcfWindow* window : Windows) window->Update();
  ++FrameCounter;
  // Moves toward 0 by 8 a frame from either side without overshooting, so a 64-pixel scroll takes
  // 8 frames. Cursor keys wait until it is over.
  ScrollOffset = ScrollOffset > 0 ? std::max(0, ScrollOffset - kScrollStep) : std::min(0, ScrollOffset + kScrollStep);

  const TMultiInput& input = services_.Game.GameInput;
  if (ScrollOffset == 0) {
    if ((input.Repeat & ButtonBit(ibDown)) != 0 && Cursor < kSlotCount) MoveDown();
    if ((input.Repeat & ButtonBit(ibUp)) != 0 && Cursor > 1) MoveUp();
  }
  if ((input.Trigger & ButtonBit(ibDecision)) != 0) {
    Decide();
    // A completed save or a load attempt has already left the scene; going on would let a cancel
    // in the same frame run Finish again and overwrite SceneState.
    if (!Started) return;
  }
  if ((input.Trigger & ButtonBit(ibCancel)) != 0) {
    TLcfgSystem& system = services_.System;
    system.PlaySound(system.GetCancelSound());
    Finish();
    system.SceneState = !SaveMode ? ssTitle : FromMenu ? ssMenu : ssField;
  }
}

void TLcfSaveFileScene::MoveDown() {
  services_.System.PlaySound(services_.System.GetCursorSound());
  SlotWindow(Cursor).SetCursorVisible(false);
  ++Cursor;
  SlotWindow(Cursor).SetActive(true);
  // With TopSlot 1, slot 4 is the first below the view: 4 - 3 = 1, so TopSlot becomes 2. The
  // offset of -64 adds 64 to each row's Y, which keeps the rows where they were until Update
  // glides them up.
  if (Cursor - 3 >= TopSlot) {
    ++TopSlot;
    ScrollOffset = -kSlotHeight;
  }
}

void TLcfSaveFileScene::MoveUp() {
  services_.System.PlaySound(services_.System.GetCursorSound());
  SlotWindow(Cursor).SetCursorVisible(false);
  --Cursor;
  SlotWindow(Cursor).SetActive(true);
  if (Cursor < TopSlot) {
    --TopSlot;
    ScrollOffset = kSlotHeight;
  }
}

void TLcfSaveFileScene::Decide() {
  if (SaveMode) {
    SaveGame();
  } else if (SlotWindow(Cursor).SaveTime > 0) {
    LoadGame();
  } else {
    services_.System.PlaySound(services_.System.GetBuzzerSound());
  }
}

void TLcfSaveFileScene::SaveGame() {
  TLcfgSystem& system = services_.System;
  system.PlaySound(system.GetDecisionSound());
  // The file holds the counters as they are after this save; a failed save puts them back.
  const int32_t lastSlot = system.LastSaveSlot;
  const int32_t saveCount = system.SaveCount;
  system.LastSaveSlot = Cursor;
  // Unsigned arithmetic makes the counter wrap instead of overflowing a signed integer.
  system.SaveCount = static_cast<int32_t>(static_cast<uint32_t>(saveCount) + 1u);
  try {
    Save().SaveSlot(Cursor);
  } catch (const std::exception& error) {
    system.LastSaveSlot = lastSlot;
    system.SaveCount = saveCount;
    system.PlaySound(system.GetBuzzerSound());
    ReportError(error.what());
    // Started is still true here, so the list stays open for another try.
    return;
  }
  Finish();
  system.SceneState = FromMenu ? ssMenu : ssField;
}

void TLcfSaveFileScene::LoadGame() {
  TLcfgSystem& system = services_.System;
  system.PlaySound(system.GetDecisionSound());
  system.FadeOutMusic(800);
  // Finish keeps Cursor, which LoadSlot still needs.
  Finish();
  WaitOutMusic();
  // A vanished or damaged file leaves the running state as it was and goes back to the title.
  bool loaded = false;
  try {
    loaded = Save().LoadSlot(Cursor);
  } catch (const std::exception& error) {
    system.PlaySound(system.GetBuzzerSound());
    ReportError(error.what());
    ReturnToTitle();
    return;
  }
  if (!loaded) {
    system.PlaySound(system.GetBuzzerSound());
    ReturnToTitle();
    return;
  }
  system.SceneState = ssField;
  TLcfMusic music;
  music.Assign(system.CurrentMusic);
  music.FadeIn = 0;
  system.PlayMusic(music, true);
  Save().RefreshEventPages();
  if (TLcfScene* field = ProgramScene(ssField)) field->FadeIn(3);
}

void TLcfSaveFileScene::ReturnToTitle() { services_.System.SceneState = ssTitle; }

// Without a program or an error handler the text is dropped, and the buzzer is the only sign of
// the failure.
void TLcfSaveFileScene::ReportError(const std::string& text) {
  if (services_.Program && services_.Program->ShowError) services_.Program->ShowError(text);
}

void TLcfSaveFileScene::Finish() {
  FadeOut(kFadeStep);
  Screen().Clear();
  Display().Present();
  Started = false;
  help_->Hide();
  FrameCounter = 0;
  ScrollOffset = 0;
}

void TLcfSaveFileScene::Draw() {
  if (!Started) return;
  // The three visible rows fill y 40 to 232. Rows in mid-scroll spill past both edges, so the help
  // window and the two filled bands are drawn after the slots to cover them.
  for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
    TLcfSaveFileWindow& window = SlotWindow(slot);
    window.Y = kSlotHeight * (slot - TopSlot) + 40 - ScrollOffset;
    window.Draw();
  }
  help_->Draw();
  TLumenBoard& screen = Screen();
  const TColor background = services_.System.SystemGraphic->GetBackgroundColor();
  screen.FillRect(Rect(0, 32, kWidth, 40), background);
  screen.FillRect(Rect(0, 232, kWidth, kHeight), background);
  // The arrows show for 20 frames and hide for 20. The down arrow ends at TopSlot 13, where slots
  // 13 to 15 are in view.
  if ((FrameCounter / kArrowFrames) % 2 == 0) {
    TLcfSystemGraphic& graphic = *services_.System.SystemGraphic;
    if (TopSlot > 1) graphic.DrawUpArrow(152, 32);
    if (TopSlot < kSlotCount - 2) graphic.DrawDownArrow(152, 232);
  }
}

}  // namespace kestrel

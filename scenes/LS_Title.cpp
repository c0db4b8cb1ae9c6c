/*
 * Runs the title screen as a scene that starts itself: the first Update after a Reset calls Start,
 * which plays the logo and the fades in one blocking sequence before the command window takes
 * input. Later Updates wait for the decision button and hand the chosen row to NewGame, Continue
 * or Shutdown. NewGame and Continue leave through Finish, which resets the scene so that the next
 * visit starts over, and FirstTitle tells that later start from the first one.
 */
#include "scenes/LS_Title.h"

#include <algorithm>

#include "gamestate/SaveData.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

constexpr int32_t kLogoLeadFrames = 10;
constexpr int32_t kLogoShownFrames = 20;
constexpr int32_t kLogoSkippableFrames = 60;
constexpr int32_t kWindowHeight = 64;

}  // namespace

TLcfTitleScene::TLcfTitleScene(TSceneServices& services) : TLcfScene(services), CommandWindow(services) {
  TLcfTitleScene::Reset();
}

void TLcfTitleScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  FirstTitle = true;
  TitleSheet.FreeImage();
  CommandWindow.Hide();
}

// Without a Program the title counts as shown.
bool TLcfTitleScene::ShowTitle() const { return !services_.Program || services_.Program->ShowTitle; }

bool TLcfTitleScene::LogoPending() const {
  return services_.Program && services_.Program->LogoPending && *services_.Program->LogoPending;
}

void TLcfTitleScene::Start() {
  Started = true;
  TitleSheet.SetSize(kWidth, kHeight);
  if (FirstTitle && LogoPending()) {
    for (int32_t i = 0; i < kLogoLeadFrames; ++i) RunFrame();
    if (const auto logo = services_.Game.ProgramResources.Find("XYZ", "LOGO1")) {
      TitleSheet.LoadFromXyzResource(*logo, true);
    }
    // The pending flag is cleared only after the logo, since with the title hidden Draw paints
    // TitleSheet only while the logo is pending.
    ShowLogo();
    *services_.Program->LogoPending = false;
  }

  ContinueAvailable = false;
  if (TLcfgSaveData* save = services_.SaveData) {
    // Stops at the first slot holding a save: with saves in slots 3 and 7, headers 1 to 3 are
    // loaded and the rest are left unread.
    for (int32_t slot = 1; slot <= kSlotCount && !ContinueAvailable; ++slot) {
      save->LoadSlotHeader(slot);
      ContinueAvailable = save->LcfgSaveHeader->SaveTime > 0;
    }
  }

  // A picture that never shows is not loaded: a game without one can start hidden.
  TitleSheet.Clear();
  if (ShowTitle()) {
    LoadMaterialSheet(TitleSheet, "Title", services_.Game.DataBase.LcfSystem.TitlePicture);
    services_.System.PlayMusic(services_.System.GetTitleMusic(), false);
  }

  const TLcfVocabulary& terms = services_.Game.DataBase.LcfVocabulary;
  const size_t longest = std::max({terms.Term114.size(), terms.Term115.size(), terms.Term117.size()});
  // Six pixels for each byte of the longest term plus 8 on either side: 8 bytes give a width of
  // 64, so the window starts at x = 160 - 32 = 128. The cap of 1000 bytes keeps the result far
  // inside int32_t.
  const auto width = static_cast<int32_t>(6 * std::min<size_t>(longest, 1000) + 16);
  if (ShowTitle() && FirstTitle) FadeIn(3);
  if (ShowTitle()) {
    CommandWindow.Setup(160 - width / 2, 148, width, kWindowHeight, FirstTitle);
  } else {
    CommandWindow.Setup(160 - width / 2, 88, width, kWindowHeight, false);
  }
  CommandWindow.DrawText(8, 8, true, TLcfWindow::kNormalColor, terms.Term114);
  CommandWindow.DrawText(8, 24, true, ContinueAvailable ? TLcfWindow::kNormalColor : TLcfWindow::kDisabledColor,
                         terms.Term115);
  CommandWindow.DrawText(8, 40, true, TLcfWindow::kNormalColor, terms.Term117);
  CommandWindow.SetActive(true);
  // On a return the cursor stands on row 1, continue, even when that row is greyed.
  if (!FirstTitle) CommandWindow.SetIndex(1);
  FadeIn(20);
}

void TLcfTitleScene::ShowLogo() {
  FadeIn(10);
  Display().ResetTiming();
  for (int32_t i = 0; i < kLogoShownFrames; ++i) RunFrame();
  TMultiInput& input = services_.Game.GameInput;
  for (int32_t i = 0; i < kLogoSkippableFrames; ++i) {
    input.Update();
    // Tests Held and not Trigger, so a button already down ends the wait in the first round.
    if ((input.Held & ButtonBit(ibDecision)) != 0) break;
    RunFrame();
  }
  input.Flush();
  FadeOut(10);
}

void TLcfTitleScene::Update() {
  if (!Started) Start();
  CommandWindow.Update();
  if (!CommandWindow.IsOpen() || (services_.Game.GameInput.Trigger & ButtonBit(ibDecision)) == 0) return;
  switch (CommandWindow.Index) {
    case 0:
      NewGame();
      break;
    case 1:
      Continue();
      break;
    case 2:
      Shutdown();
      break;
    default:
      break;
  }
}

void TLcfTitleScene::NewGame() {
  TLcfgSystem& system = services_.System;
  system.PlaySound(system.GetDecisionSound());
  system.FadeOutMusic(800);
  Finish();
  WaitOutMusic();
  system.SceneState = ssField;
  if (services_.SaveData) services_.SaveData->NewGame();
  if (TLcfScene* field = ProgramScene(ssField)) field->FadeIn(3);
}

void TLcfTitleScene::Continue() {
  TLcfgSystem& system = services_.System;
  // With no save found by Start the scene stays as it is and only the buzzer sounds.
  if (!ContinueAvailable) {
    system.PlaySound(system.GetBuzzerSound());
    return;
  }
  system.PlaySound(system.GetDecisionSound());
  Finish();
  system.SceneState = ssSaveFile;
  if (services_.SaveData) services_.SaveData->Hooks.SetupSave(TSaveSetup{false, false});
}

// Does not go through Finish: the scene stays started, and ending the run is left to the program's
// Close, when it has one.
void TLcfTitleScene::Shutdown() {
  TLcfgSystem& system = services_.System;
  system.PlaySound(system.GetDecisionSound());
  system.FadeOutMusic(400);
  FadeOut(4);
  if (services_.Program && services_.Program->Close) services_.Program->Close();
}

void TLcfTitleScene::Finish() {
  FadeOut(20);
  Screen().Clear();
  Display().Present();
  Reset();
  // Must follow Reset, which sets FirstTitle back to true; in the other order the next visit would
  // run as a first one.
  FirstTitle = false;
}

void TLcfTitleScene::Draw() {
  if (!Started) return;
  TLumenBoard& screen = Screen();
  screen.FillRect(Rect(0, 0, kWidth, kHeight), services_.System.SystemGraphic->GetBackgroundColor());
  if (LogoPending() || ShowTitle()) screen.Draw(0, 0, TitleSheet, TitleSheet.GetBounds());
  CommandWindow.Draw();
}

}  // namespace kestrel

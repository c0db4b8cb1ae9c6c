/*
 * Shows the game-over picture between two slow fades and then restarts the game, with Started
 * keeping the loading to the first Update and holding Draw back until the picture is there.
 */
#include "scenes/LS_GameOver.h"

#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

// Brightness per frame of the fades: 100 frames each way.
constexpr double kFadeStep = 1;

}  // namespace

TLcfGameOverScene::TLcfGameOverScene(TSceneServices& services) : TLcfScene(services) {}

void TLcfGameOverScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  PictureSheet.FreeImage();
}

void TLcfGameOverScene::Start() {
  PictureSheet.SetSize(kWidth, kHeight);
  LoadMaterialSheet(PictureSheet, "GameOver", services_.Game.DataBase.LcfSystem.GameOverPicture);
  Started = true;
  FadeIn(kFadeStep);
}

void TLcfGameOverScene::Update() {
  if (!Started) Start();
  const uint32_t pressed = services_.Game.GameInput.Trigger;
  if ((pressed & (ButtonBit(ibDecision) | ButtonBit(ibCancel))) != 0) Finish();
}

void TLcfGameOverScene::Finish() {
  FadeOut(kFadeStep);
  // Has to come before the display's reset, which does not return; the scene is then ready to
  // start afresh.
  Reset();
  Display().Reset();
}

void TLcfGameOverScene::Draw() {
  if (!Started) return;
  TLumenBoard& screen = Screen();
  screen.Clear();
  screen.Draw(0, 0, PictureSheet, PictureSheet.GetBounds());
}

}  // namespace kestrel

#pragma once
// The base of the nine scenes: two off-screen boards, nested frames, fades, the flash before a battle
// and the 21 screen transitions.
#include <cstdint>
#include <functional>
#include <string>

#include "gamestate/GameServices.h"
#include "gamestate/LGD_System.h"
#include "graphics/LumenBoard.h"
#include "platform/Rect.h"

namespace kestrel {

class TLcfgSaveData;
class TLcfScene;

// What the title and save scenes ask of the program; the game object sets them.
struct TProgramLinks {
  // The logo is still to be shown in this run (never in test play).
  bool* LogoPending = nullptr;
  // "HideTitle" was not on the command line.
  bool ShowTitle = true;
  // Closes the program through the main form, as its close box does.
  std::function<void()> Close;
  // A message box with the game's title as caption.
  std::function<void(const std::string& text)> ShowError;
  // The scene of an id, or nullptr.
  std::function<TLcfScene*(int32_t id)> SceneOf;
};

// What the scenes are built with.
struct TSceneServices {
  TGameServices& Game;
  TLcfgSystem& System;
  // The party's position on the screen, the point the zoom transition aims at on the map; set by the
  // field scene. Unset, and in every other scene, the screen centre (160, 120).
  std::function<TPoint()> PartyScreenPoint;
  // The live game objects; set by the game object once they exist.
  TLcfgSaveData* SaveData = nullptr;
  // The program's answers; nullptr: no logo, the title shown, nothing closes or reports.
  TProgramLinks* Program = nullptr;
};

class TLcfScene {
public:
  static constexpr int32_t kWidth = 320;
  static constexpr int32_t kHeight = 240;
  static constexpr int32_t kTransitionSteps = 41;

  explicit TLcfScene(TSceneServices& services);
  virtual ~TLcfScene();
  TLcfScene(const TLcfScene&) = delete;
  TLcfScene& operator=(const TLcfScene&) = delete;

  // Clears both boards; scenes override it, call this, then clear their started flag and windows.
  virtual void Reset();
  // Draws the whole scene onto the screen board.
  virtual void Draw() = 0;
  // One frame of the scene, called by the frame loop.
  virtual void Update() = 0;
  // Draw even while the display lags (the field scene answers its flag).
  virtual bool ForcedDraw() const { return false; }

  // The display lags: it is at least half its lag limit behind.
  bool Lagging();
  // One pass of a nested frame loop: Draw and Present unless lagging, then wait for the frame.
  void RunFrame();
  // Brightness ramps by step per frame, drawing the scene live; a step of 0 or less jumps.
  void FadeIn(double step);
  void FadeOut(double step);
  // 41 steps from FromBoard to ToBoard.
  void CrossFade();
  // One frame of the effect, from board onto the screen.
  void DrawMosaic(const TLumenBoard& board, int32_t size);
  void DrawWave(const TLumenBoard& board, int32_t amplitude);
  // The transition engine: kinds 0-20 (above 20 like 20), showing ToBoard or erasing to it.
  void RunTransition(bool show, TTransitionType kind);
  void TransitionIn(TTransitionType kind);
  // Leaves the screen's brightness at 0.
  void TransitionOut(TTransitionType kind);
  // Two flashes, brightness 200 falling to 110: 20 frames.
  void FlashScreen();

  TLumenBoard FromBoard;
  TLumenBoard ToBoard;

protected:
  TLumenBoard& Screen() { return services_.Game.GameDraw.Board; }
  TLumenDraw& Display() { return services_.Game.GameDraw; }
  // Once the music's fade-out began on leaving for the map: its frames, the music stopped, then a
  // few silent frames.
  void WaitOutMusic();
  // The program's scene of an id; nullptr without one or without the program.
  TLcfScene* ProgramScene(int32_t id) const {
    return services_.Program && services_.Program->SceneOf ? services_.Program->SceneOf(id) : nullptr;
  }

  TSceneServices& services_;

private:
  // The rows, columns or cells that the cumulative kinds 1-8 copy at step i.
  void CopyStep(bool show, TTransitionType kind, int32_t step, const std::vector<int32_t>& cells);
  // Kinds 9-18 at step i.
  void DrawStep(bool show, TTransitionType kind, int32_t step);
  void DrawZoom(bool show, int32_t step);
  TPoint ZoomPoint();
};

}  // namespace kestrel

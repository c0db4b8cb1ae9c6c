#pragma once
// Scene 6: once a run the logo, then the title picture with its music and the window of new game,
// continue and shutdown.
#include <cstdint>

#include "graphics/LumenSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfTitleScene : public TLcfScene {
public:
  // Slots a save can stand in.
  static constexpr int32_t kSlotCount = 15;

  explicit TLcfTitleScene(TSceneServices& services);

  void Reset() override;
  void Update() override;
  void Draw() override;

  // Shows the logo in TitleSheet: a fade in, 20 frames, up to 60 more unless decision is held, a fade out.
  void ShowLogo();

  bool Started = false;
  // Entered from a game reset (window animation, the picture faded in alone, cursor on new game).
  bool FirstTitle = true;
  bool ContinueAvailable = false;
  TLumenSheet TitleSheet;
  TLcfWindow CommandWindow;

private:
  void Start();
  void Finish();
  void NewGame();
  void Continue();
  void Shutdown();
  bool ShowTitle() const;
  bool LogoPending() const;
};

}  // namespace kestrel

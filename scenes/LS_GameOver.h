#pragma once
// Scene 7: the game-over picture until decision or cancel, then the whole game starts again.
#include <cstdint>

#include "graphics/LumenSheet.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfGameOverScene : public TLcfScene {
public:
  explicit TLcfGameOverScene(TSceneServices& services);

  void Reset() override;
  void Update() override;
  void Draw() override;

  bool Started = false;
  TLumenSheet PictureSheet;

private:
  // The database's game-over picture (none: black); a named picture that cannot be read raises.
  void Start();
  // Fades out and raises the display's reset request.
  [[noreturn]] void Finish();
};

}  // namespace kestrel

#pragma once
// Scene 0: the map as the player walks it. Each frame it advances the map characters, the parallel
// common events, the message box, timers, screen effects, pictures, the foreground interpreter and
// the panorama, then performs a pending teleport; it draws the map in layers with the characters
// between them. It also carries the map-side steps the interpreter and the party call: teleports,
// the start of a battle, the inn and the game-over check.
#include <cstdint>
#include <vector>

#include "gamestate/SceneHooks.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfgCharacter;
class TLcfgSaveData;
class TLcfMessageWindow;

// Draw order of two characters of one list: layer byte, then screen y, then the party after any
// other character, then screen x. True when a is drawn before b.
bool CompareCharacterDrawOrder(const TLcfgCharacter* a, const TLcfgCharacter* b, const TLcfgCharacter* party);

class TLcfFieldScene : public TLcfScene, public IFieldScene {
public:
  // The grid drawn: columns -1..20 and rows -1..15.
  static constexpr int32_t kGridColumns = 22;
  static constexpr int32_t kGridRows = 17;
  // Passes of one ExecuteTeleport before a teleport that events keep reserving waits for the next frame.
  static constexpr int32_t kMaxTeleportPasses = 64;
  // The inn waits on its music at most this long.
  static constexpr int32_t kInnFrames = 600;

  // Plugs itself into the save data's hooks and gives the scenes the party's screen point.
  explicit TLcfFieldScene(TSceneServices& services);
  ~TLcfFieldScene() override;

  void Reset() override;
  void Update() override;
  void Draw() override;
  bool ForcedDraw() const override { return forcedDraw_; }

  // The seams the interpreter and the party call.
  void ReserveTeleport(int32_t mapId, int32_t x, int32_t y, int32_t facing) override;
  void ExecuteTeleport() override;
  void StartBattle() override;
  // The battle showed the map with its own transition: no fade in again.
  void ReturnedFromBattle() override { Started = true; }
  void RestAtInn() override;
  void CheckGameOver() override;
  void TransitionOut(int32_t transition) override;
  void TransitionIn(int32_t transition) override;
  void FadeOut(int32_t step) override;
  using TLcfScene::FadeOut;
  using TLcfScene::TransitionIn;
  using TLcfScene::TransitionOut;

  // One full update of the map's events.
  void RefreshEvents();

  bool Started = false;
  bool TeleportPending = false;
  int32_t TeleportMapId = 0;
  int32_t TeleportX = 0;
  int32_t TeleportY = 0;
  // 0 keeps the party's direction; 1-4 face up, right, down, left.
  int32_t TeleportFacing = 0;

private:
  TLcfgSaveData& Save() const { return *services_.SaveData; }
  // The game's message box, or nullptr (a game without one).
  TLcfMessageWindow* MessageBox() const;
  IMessageWindow& MessageHook() const;
  // The character stands on a square whose lower tile is drawn above the characters, or steps from
  // or onto one.
  bool OnTilesAbove(const TLcfgCharacter& character) const;
  // The characters of the draw lists, sorted.
  void BuildDrawLists();
  // The tiles under the characters, the lower tiles drawn above them, or the upper ones.
  enum class TTilePass { Below, LowerAbove, UpperAbove };
  void DrawTiles(TTilePass pass);
  // The characters of a list whose screen y lies in the visible bands, band by band.
  void DrawInBands(const std::vector<TLcfgCharacter*>& list);

  bool forcedDraw_ = false;
  // Per grid square: its lower and upper tile ids (-1 none) and whether they are drawn above the
  // characters; kept between the two tile passes.
  struct TGridSquare {
    int32_t Lower = -1;
    int32_t Upper = -1;
    bool LowerAbove = false;
    bool UpperAbove = false;
  };
  std::vector<TGridSquare> grid_;
  int32_t offsetX_ = 0;
  int32_t offsetY_ = 0;
  std::vector<TLcfgCharacter*> lower_;
  std::vector<TLcfgCharacter*> middle_;
  std::vector<TLcfgCharacter*> upper_;
  // The boat and the ship, and the party on one of them, on or stepping over lower tiles drawn above
  // (the water they sail): drawn above those tiles and below the upper ones. Elsewhere they stand in
  // the middle list.
  std::vector<TLcfgCharacter*> afloat_;
  TLcfgCharacter* flyingAirship_ = nullptr;
};

}  // namespace kestrel

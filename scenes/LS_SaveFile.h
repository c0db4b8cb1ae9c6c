#pragma once
// Scene 5: fifteen save slots, three in view and scrolled smoothly, to save the game (from the menu
// or an event) or to load one (from the title).
#include <array>
#include <cstdint>
#include <memory>

#include "gamestate/SceneHooks.h"
#include "graphics/LumenSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/GameWindowsSimple.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfgSaveData;

// One slot from its save header: the file term and number, the leader, and four faces.
class TLcfSaveFileWindow : public TLcfWindow {
public:
  static constexpr int32_t kFaceSize = 48;

  explicit TLcfSaveFileWindow(TSceneServices& services);

  void SetupSlot(int32_t slot, bool saveMode);
  void Draw() override;

  int32_t Slot = 0;
  std::array<TLumenSheet, 4> Faces;
  // 0 for an empty slot.
  double SaveTime = 0;
};

class TLcfSaveFileScene : public TLcfScene, public ISaveScene {
public:
  static constexpr int32_t kSlotCount = 15;
  static constexpr int32_t kSlotHeight = 64;

  explicit TLcfSaveFileScene(TSceneServices& services);
  ~TLcfSaveFileScene() override;

  void SetupSave(const TSaveSetup& setup) override;
  void Reset() override;
  void Update() override;
  void Draw() override;

  TLcfHelpWindow& Help() { return *help_; }
  // Slot 1-15.
  TLcfSaveFileWindow& SlotWindow(int32_t slot) { return *slots_[static_cast<size_t>(slot - 1)]; }

  bool Started = false;
  // Entry 0 the help window, entries 1-15 the slots.
  std::array<TLcfWindow*, kSlotCount + 1> Windows{};
  bool SaveMode = false;
  bool FromMenu = false;
  int32_t TopSlot = 1;
  int32_t Cursor = 1;
  int32_t FrameCounter = 0;
  int32_t ScrollOffset = 0;

private:
  void Start();
  void Finish();
  void MoveDown();
  void MoveUp();
  void Decide();
  void SaveGame();
  void LoadGame();
  // Back to the title as after a cancel.
  void ReturnToTitle();
  void ReportError(const std::string& text);
  TLcfgSaveData& Save() const { return *services_.SaveData; }

  std::unique_ptr<TLcfHelpWindow> help_;
  std::array<std::unique_ptr<TLcfSaveFileWindow>, kSlotCount> slots_;
};

}  // namespace kestrel

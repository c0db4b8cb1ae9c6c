#pragma once
// The one game object: the program start, the main form with its four events, the full game reset,
// the battle-test start and the frame loop. It owns every object of the running game and hands them
// down by reference.
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/DataBaseObj.h"
#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "gamestate/GameServices.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenDraw.h"
#include "graphics/MultiInput.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/GameWindow.h"
#include "platform/GlyphRenderer.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "platform/MoviePlayer.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Base.h"
#include "sound/AudioCantor.h"

namespace kestrel {

class TFormLcfGameMain;

// What the program runs on: the platform services, made by main (or by a test), and the command line.
struct TKestrelServices {
  // The program file as it was started (a link in the game folder is not resolved).
  std::filesystem::path ProgramPath;
  // Command-line words 1, 2, ... (without the program name).
  std::vector<std::string> Words;
  Clock& GameClock;
  EventLoop& Application;
  GameWindow& Window;
  MessageBox& Messages;
  MovieSystem* Movies;
  KeyState& Keys;
  Joystick& GameJoystick;
  Files& GameFiles;
  Registry& GameRegistry;
  TSoundServices Sound;
  GlyphRenderer& Glyphs;
  // The program's own resources ("EXFONT", "LOGO1").
  const Resources& ProgramResources;

  // For tests: a random generator in place of the program's own (seeded from the clock).
  RandomGenerator* Random = nullptr;
  // For tests: the scenes to make in place of the game's.
  const TSceneFactories* Scenes = nullptr;
  // For tests: called once the form is created, before it is shown.
  std::function<void(TFormLcfGameMain&)> OnFormCreate;
};

// The text and caption of the refusal to start without the runtime package.
inline constexpr const char* kNoPackageText = "La Satchel de Loomwright n'est pas présente ou enregistrée";
inline constexpr const char* kNoPackageCaption = "Loomwright";
inline constexpr const char* kBattleTestError = "Event script referenced a monster group that does not exist.";

// Starts the program: the runtime-package check, the main form, the message loop until the form
// closes. Answers the exit status: 0 after a close or the silent abort, 1 after the refusal or an
// error reported to the user.
int RunKestrel(TKestrelServices& services);

// Shows an error that happened before the application exists, captioned with the program's name.
void ReportStartError(MessageBox& messages, const std::filesystem::path& programPath, std::exception_ptr error);

// The battle-test set-up read from the command line, for the battle scene.
struct TBattleTestSetup {
  int32_t TroopId = 0;
  int32_t Formation = 0;
  int32_t Condition = 0;
  int32_t TerrainId = 0;
  std::string BackdropName;
  uint8_t CanEscape = 0;
};

class TFormLcfGameMain {
public:
  explicit TFormLcfGameMain(TKestrelServices& services);
  // FormDestroy.
  ~TFormLcfGameMain();
  TFormLcfGameMain(const TFormLcfGameMain&) = delete;
  TFormLcfGameMain& operator=(const TFormLcfGameMain&) = delete;

  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& canClose);
  void FormDestroy();
  // The game loop, run by the display from the application's idle processing.
  void LumenDrawMain();
  void ResetGame();
  void SetupBattleTest();

  // The application's exception handler: records an error for the exit status, then lets the display
  // report it and end the program.
  void HandleException(std::exception_ptr error);
  int ExitStatus() const { return exitStatus_; }

  // The scene of an id, or nullptr (not built, or outside 0-8).
  TLcfScene* SceneOf(int32_t id) const;

  std::string GameFolderName;
  bool IsBattleTest = false;
  bool IsTestPlay = false;
  bool LogoPending = false;
  bool ShowTitle = true;
  bool ExeIsReadOnly = false;
  std::string Caption;  // UTF-8

  // In creation order; freed in reverse.
  std::unique_ptr<TLumenDraw> GameDraw;
  std::unique_ptr<TMultiInput> GameInput;
  std::unique_ptr<TLcfMapTree> MapTree;
  std::unique_ptr<TLcfDataBase> DataBase;
  std::unique_ptr<TLcfMap> CurrentMap;
  // Attached to CurrentMap.
  std::unique_ptr<TLcfChipSetGraphic> ChipSetGraphic;
  std::unique_ptr<TLcfCharSetGraphic> CharSetGraphic;
  std::unique_ptr<TLcfMessagePool> MessagePool;
  std::unique_ptr<TGameServices> GameServices;
  // The live game objects; LcfgSystem is the save data's.
  std::unique_ptr<TLcfgSaveData> SaveData;
  TLcfgSystem* LcfgSystem = nullptr;
  std::unique_ptr<TSceneServices> SceneServices;
  // What the title and save scenes ask of the program.
  std::unique_ptr<TProgramLinks> ProgramLinks;
  // The one message box of the game.
  std::unique_ptr<TLcfMessageWindow> MessageWindow;
  std::array<std::unique_ptr<TLcfScene>, kSceneCount> Scenes;

  TBattleTestSetup BattleTest;
  RandomGenerator& Random() { return services_.Random ? *services_.Random : ownRandom_; }

private:
  const std::string& Word(size_t number) const;
  // The pass of a scene id that has no scene: the board as it is, then the frame wait.
  void MissingScenePass(int32_t id);

  TKestrelServices& services_;
  SeededRandom ownRandom_;
  std::array<bool, 256> missingReported_{};
  int exitStatus_ = 0;
};

}  // namespace kestrel

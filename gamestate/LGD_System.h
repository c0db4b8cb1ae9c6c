#pragma once
// The game-wide live state: the active scene, the frame counter, switches and variables, message and
// face options, the overrides that event commands put over the database's system settings, the musics
// played and remembered, and the save counters. Chunk 101 of a save file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_SystemSound.h"
#include "gamestate/GameServices.h"
#include "graphics/GR_System.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

// The scene the frame loop runs; scenes switch by writing TLcfgSystem::SceneState.
enum TSceneState : uint8_t {
  ssField = 0,
  ssMenu = 1,
  ssBattle = 2,
  ssShop = 3,
  ssName = 4,
  ssSaveFile = 5,
  ssTitle = 6,
  ssGameOver = 7,
  ssDebug = 8,
};
inline constexpr int kSceneCount = 9;

enum TTransitionType : uint8_t {
  ttFade = 0,
  ttRandomBlocks = 1,
  ttRandomBlocksDown = 2,
  ttRandomBlocksUp = 3,
  ttBlinds = 4,
  ttHorizontalStripes = 5,
  ttVerticalStripes = 6,
  ttBorderToCenter = 7,
  ttCenterToBorder = 8,
  ttScrollUp = 9,
  ttScrollDown = 10,
  ttScrollLeft = 11,
  ttScrollRight = 12,
  ttSplitTopBottom = 13,
  ttSplitLeftRight = 14,
  ttSplitQuarters = 15,
  ttZoom = 16,
  ttMosaic = 17,
  ttWave = 18,
  ttInstant = 19,
  ttNone = 20,
};
// A transition override holding this value means the database's transition.
inline constexpr uint8_t kTransitionFromDataBase = 255;

class TLcfgSystem : public TCatalogBaseItem {
public:
  // Switch and variable ids above this are ignored on write and read as 0.
  static constexpr int32_t kMaxSwitchId = 1 << 20;
  static constexpr int32_t kMaxVariableId = 1 << 20;

  // Creates the owned objects, then Initialize.
  explicit TLcfgSystem(TGameServices& services);
  ~TLcfgSystem() override;
  TLcfgSystem(const TLcfgSystem&) = delete;
  TLcfgSystem& operator=(const TLcfgSystem&) = delete;

  const TCatalogFields& Fields() const override;
  // Every field to its initial value; then, unless a load is filling the fields, the system graphic
  // is re-applied, the system sounds reserved and the face refreshed.
  void Initialize() override;
  // The chunk list; the switch and variable buffers then take exactly their counts (held within the
  // id limits, zero-filled or cut); then the system graphic is re-applied and the face refreshed.
  void LoadFromStream(TStream& stream) override;

  uint8_t GetSwitch(int32_t id) const;
  // Ids below 1 and above kMaxSwitchId are ignored; a higher id than held grows the buffer first.
  void SetSwitch(int32_t id, uint8_t value);
  int32_t GetVariable(int32_t id) const;
  void SetVariable(int32_t id, int32_t value);
  // Reallocate to count entries (held within 0..the id limit), clearing the new part.
  void ResizeSwitches(int32_t count);
  void ResizeVariables(int32_t count);

  static std::string GetMusicPath(std::string_view name);
  static std::string GetSoundPath(std::string_view name);
  void PlayMusic(const TLcfMusic& music, bool force);
  void FadeOutMusic(int32_t ms);
  void StopMusic();
  void PlaySound(const TLcfSound& sound);

  // Override when set (a non-empty name), else the database's.
  const TLcfMusic& GetTitleMusic() const;
  const TLcfMusic& GetBattleMusic() const;
  const TLcfMusic& GetVictoryMusic() const;
  const TLcfMusic& GetInnMusic() const;
  const TLcfMusic& GetBoatMusic() const;
  const TLcfMusic& GetShipMusic() const;
  const TLcfMusic& GetAirshipMusic() const;
  const TLcfMusic& GetGameOverMusic() const;
  // A value equal to the database's clears the override.
  void SetBattleMusic(const TLcfMusic& music);
  void SetVictoryMusic(const TLcfMusic& music);
  void SetInnMusic(const TLcfMusic& music);
  void SetBoatMusic(const TLcfMusic& music);
  void SetShipMusic(const TLcfMusic& music);
  void SetAirshipMusic(const TLcfMusic& music);
  void SetGameOverMusic(const TLcfMusic& music);

  const TLcfSound& GetCursorSound() const;
  const TLcfSound& GetDecisionSound() const;
  const TLcfSound& GetCancelSound() const;
  const TLcfSound& GetBuzzerSound() const;
  const TLcfSound& GetBattleStartSound() const;
  const TLcfSound& GetEscapeSound() const;
  const TLcfSound& GetEnemyAttackSound() const;
  const TLcfSound& GetEnemyDamageSound() const;
  const TLcfSound& GetAllyDamageSound() const;
  const TLcfSound& GetEvasionSound() const;
  const TLcfSound& GetEnemyDefeatSound() const;
  const TLcfSound& GetItemUseSound() const;
  // The first four release the old sound's reservation and reserve the new one.
  void SetCursorSound(const TLcfSound& sound);
  void SetDecisionSound(const TLcfSound& sound);
  void SetCancelSound(const TLcfSound& sound);
  void SetBuzzerSound(const TLcfSound& sound);
  void SetBattleStartSound(const TLcfSound& sound);
  void SetEscapeSound(const TLcfSound& sound);
  void SetEnemyAttackSound(const TLcfSound& sound);
  void SetEnemyDamageSound(const TLcfSound& sound);
  void SetAllyDamageSound(const TLcfSound& sound);
  void SetEvasionSound(const TLcfSound& sound);
  void SetEnemyDefeatSound(const TLcfSound& sound);
  void SetItemUseSound(const TLcfSound& sound);

  TTransitionType GetTeleportEraseTransition() const;
  TTransitionType GetTeleportShowTransition() const;
  TTransitionType GetBattleStartEraseTransition() const;
  TTransitionType GetBattleStartShowTransition() const;
  TTransitionType GetBattleEndEraseTransition() const;
  TTransitionType GetBattleEndShowTransition() const;
  // A value equal to the database's is stored as kTransitionFromDataBase.
  void SetTeleportEraseTransition(TTransitionType value);
  void SetTeleportShowTransition(TTransitionType value);
  void SetBattleStartEraseTransition(TTransitionType value);
  void SetBattleStartShowTransition(TTransitionType value);
  void SetBattleEndEraseTransition(TTransitionType value);
  void SetBattleEndShowTransition(TTransitionType value);

  std::string GetSystemGraphicName() const;
  std::string GetSystem2GraphicName() const;
  // From the override fields only while SystemGraphicName is set.
  int32_t GetWindowBackMode() const;
  int32_t GetFontKind() const;
  // Equal to the database's in all three: the override is cleared. Then the graphic is re-applied.
  void SetSystemGraphic(const std::string& name, int32_t mode, int32_t font);

  // Loads the face cell in use into FaceSheet (mirrored when asked), or clears it without a face.
  // A face file found nowhere leaves the sheet cleared; one that is found and cannot be read raises.
  void RefreshFace();
  bool IsFaceShown() const;
  // Reserves the cursor, decision, cancel and buzzer sounds in the sound slots.
  void PreloadSystemSounds();

  uint8_t SceneState = ssField;           // 1
  int32_t FrameCount = 0;                 // 11
  std::string SystemGraphicName;          // 21
  int32_t WindowBackMode = 0;             // 22
  int32_t FontKind = 0;                   // 23
  int32_t SwitchCount = 0;                // 31
  std::vector<uint8_t> Switches;          // 32: switch i at i - 1
  int32_t VariableCount = 0;              // 33
  std::vector<int32_t> Variables;         // 34: variable i at i - 1
  int32_t MessageTransparent = 0;         // 41
  int32_t MessagePosition = 2;            // 42: 0 top, 1 middle, 2 bottom
  uint8_t MessageAutoMove = 1;            // 43
  uint8_t EventsMoveDuringMessage = 0;    // 44
  std::string FaceName;                   // 51: folder "FaceSet"
  int32_t FaceIndex = 0;                  // 52
  int32_t FaceRight = 0;                  // 53
  uint8_t FaceMirrored = 0;               // 54
  uint8_t MessageFromEvent = 0;           // 55
  uint8_t MusicStopped = 0;               // 61
  TLcfMusic TitleMusic;                   // 71: overrides, an empty name = the database's
  TLcfMusic BattleMusic;                  // 72
  TLcfMusic VictoryMusic;                 // 73
  TLcfMusic InnMusic;                     // 74
  TLcfMusic CurrentMusic;                 // 75
  TLcfMusic VehicleReturnMusic;           // 76
  TLcfMusic BattleReturnMusic;            // 77
  TLcfMusic StoredMusic;                  // 78
  TLcfMusic BoatMusic;                    // 79
  TLcfMusic ShipMusic;                    // 80
  TLcfMusic AirshipMusic;                 // 81
  TLcfMusic GameOverMusic;                // 82
  TLcfSound CursorSound;                  // 91-102: overrides, an empty name = the database's
  TLcfSound DecisionSound;
  TLcfSound CancelSound;
  TLcfSound BuzzerSound;
  TLcfSound BattleStartSound;
  TLcfSound EscapeSound;
  TLcfSound EnemyAttackSound;
  TLcfSound EnemyDamageSound;
  TLcfSound AllyDamageSound;
  TLcfSound EvasionSound;
  TLcfSound EnemyDefeatSound;
  TLcfSound ItemUseSound;
  uint8_t TeleportEraseTransition = kTransitionFromDataBase;     // 111
  uint8_t TeleportShowTransition = kTransitionFromDataBase;      // 112
  uint8_t BattleStartEraseTransition = kTransitionFromDataBase;  // 113
  uint8_t BattleStartShowTransition = kTransitionFromDataBase;   // 114
  uint8_t BattleEndEraseTransition = kTransitionFromDataBase;    // 115
  uint8_t BattleEndShowTransition = kTransitionFromDataBase;     // 116
  uint8_t TeleportAllowed = 1;            // 121
  uint8_t EscapeAllowed = 1;              // 122
  uint8_t SaveAllowed = 1;                // 123
  uint8_t MainMenuAllowed = 1;            // 124
  std::string MapBattleBackground;        // 125
  int32_t SaveCount = 0;                  // 131
  int32_t LastSaveSlot = 1;               // 132
  uint8_t Chunk140Flag = 0;               // 140
  std::string System2GraphicName;         // not stored
  int32_t MapBattleBackgroundKind = 0;    // not stored

  // The system pictures and text drawing, re-applied whenever the system graphic changes.
  std::unique_ptr<TLcfSystemGraphic> SystemGraphic;
  // The 48 x 48 face cell of the message window.
  TLumenSheet FaceSheet;

private:
  const TLcfSystem& Base() const { return services_.DataBase.LcfSystem; }
  void ApplySystemGraphic();
  // Releases the reservation of the sound in use, stores the new one and reserves it.
  void SetReservedSound(TLcfSound& override, const TLcfSound& sound, const TLcfSound& base);

  TGameServices& services_;
  bool loading_ = false;
};

}  // namespace kestrel

#pragma once
// The game-wide settings record of the database: vehicle sprites, title and system pictures,
// starting party, menu commands, standard musics and sounds, transitions and the battle test.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_SystemSound.h"

namespace kestrel {

// One member of the battle-test party.
class TLcfTestPlayerItem : public TCatalogItem {
public:
  explicit TLcfTestPlayerItem(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  // Item ID of equipment slot 0..4 (weapon, shield, armour, helmet, accessory), 0 outside.
  int32_t GetEquip(int32_t slot) const;

  int32_t HeroID = 0;  // 1
  int32_t Level = 0;   // 2
  // 11-15: held in 16 bits; files may carry the next slot's ID in the high bits of a chunk.
  uint16_t WeaponID = 0;
  uint16_t ShieldID = 0;
  uint16_t ArmourID = 0;
  uint16_t HelmetID = 0;
  uint16_t AccessoryID = 0;
};

class TLcfTestPlayer : public TCatalogOf<TLcfTestPlayerItem> {};

class TLcfSystem : public TCatalogBaseItem {
public:
  TLcfSystem() { Initialize(); }
  const TCatalogFields& Fields() const override;
  // The table's values, a starting party of hero 1, one menu command 0.
  void Initialize() override;
  // Increments SaveCount, then writes the chunk list.
  void SaveToStream(TStream& stream) const override;
  // Copying from another system record takes its save count without counting a save of it.
  void Assign(const TCatalogBaseItem& source) override;

  // Hero ID of starting party slot index (0-based), 0 outside 0..PartyCount-1.
  int32_t GetPartyMember(int32_t index) const;
  // Menu command code of slot index, 0 outside 0..MenuCommandCount-1.
  int32_t GetMenuCommand(int32_t index) const;

  int32_t Setting10 = 0;            // 10
  std::string BoatSprite;           // 11: character sheet of vehicle 1
  std::string ShipSprite;           // 12: vehicle 2
  std::string AirshipSprite;        // 13: vehicle 3
  int32_t BoatSpriteIndex = 0;      // 14
  int32_t ShipSpriteIndex = 0;      // 15
  int32_t AirshipSpriteIndex = 0;   // 16
  std::string TitlePicture;         // 17: folder "Title"
  std::string GameOverPicture;      // 18: folder "GameOver"
  std::string SystemGraphic;        // 19: folder "System"
  std::string System2Graphic;       // 20: folder "System2"
  int32_t PartyCount = 0;           // 21
  std::vector<uint16_t> Party;      // 22: hero IDs
  int32_t MenuCommandCount = 0;     // 26
  std::vector<uint16_t> MenuCommands;  // 27

  TLcfMusic TitleMusic;     // 31
  TLcfMusic BattleMusic;    // 32
  TLcfMusic VictoryMusic;   // 33
  TLcfMusic InnMusic;       // 34
  TLcfMusic BoatMusic;      // 35
  TLcfMusic ShipMusic;      // 36
  TLcfMusic AirshipMusic;   // 37
  TLcfMusic GameOverMusic;  // 38

  TLcfSound CursorSound;       // 41
  TLcfSound DecisionSound;     // 42
  TLcfSound CancelSound;       // 43
  TLcfSound BuzzerSound;       // 44
  TLcfSound BattleStartSound;  // 45
  TLcfSound EscapeSound;       // 46
  TLcfSound EnemyAttackSound;  // 47
  TLcfSound EnemyDamageSound;  // 48
  TLcfSound AllyDamageSound;   // 49
  TLcfSound EvasionSound;      // 50
  TLcfSound EnemyDefeatSound;  // 51
  TLcfSound ItemUseSound;      // 52

  // 61-66: transition types
  uint8_t TeleportEraseTransition = 0;
  uint8_t TeleportShowTransition = 0;
  uint8_t BattleStartEraseTransition = 0;
  uint8_t BattleStartShowTransition = 0;
  uint8_t BattleEndEraseTransition = 0;
  uint8_t BattleEndShowTransition = 0;

  int32_t WindowBackMode = 0;   // 71: 0 stretch, else tile
  int32_t FontKind = 0;         // 72: which of the two message fonts
  int32_t Setting81 = 0;        // 81
  uint8_t Setting82 = 0;        // 82
  std::string TestBackdrop;     // 84: folder "Backdrop"
  TLcfTestPlayer TestParty;     // 85
  mutable int32_t SaveCount = 0;  // 91: incremented by every save
  int32_t Setting94 = 0;        // 94
  int32_t Setting95 = 0;        // 95
  int32_t Setting96 = 0;        // 96
  int32_t ItemsByClass = 0;     // 97: item use decided by the hero's class, else by the hero
  int32_t Setting98 = 0;        // 98
  int32_t ShowFrame = 0;        // 99: the frame picture is drawn over the screen
  std::string FramePicture;     // 100: folder "Frame"
  uint8_t MirrorAnimations = 0; // 101: battle animations mirrored by the battler's facing
};

}  // namespace kestrel

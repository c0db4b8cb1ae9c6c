#pragma once
// Who is in the party and what it owns: up to four heroes with their face pictures, the items with
// their counts and uses, the gold, the two event timers, and the battle, turn and step counters.
// Chunk 109 of a save file.
#include <array>
#include <cstdint>
#include <vector>

#include "database/Catalog.h"
#include "gamestate/PartyHero.h"
#include "graphics/LumenSheet.h"

namespace kestrel {

class TLcfgSaveData;
class TLcfSkillItem;

class TLcfgPartyInfo : public TCatalogBaseItem {
public:
  static constexpr int32_t kMaxMembers = 4;
  static constexpr int32_t kMaxItemCount = 99;
  static constexpr int32_t kMaxGold = 999999;
  static constexpr int32_t kMaxTimerFrames = 359999;
  static constexpr int32_t kFaceSize = 48;

  // The four face sheets, then Initialize.
  explicit TLcfgPartyInfo(TLcfgSaveData& save);

  const TCatalogFields& Fields() const override;
  // No members but the database's starting party, no items, gold, timers and counters 0.
  void Initialize() override;
  // The chunk list, brought into range: members that have a database hero, at most 4 and each once;
  // items sorted by id, each once, with counts 1-99; gold and timers within their bounds. Then the
  // faces of slots 0-3 and the party walker's sprite.
  void LoadFromStream(TStream& stream) override;

  // The hero of party position i; nullptr outside 0..MemberCount - 1 (or when it has no live hero).
  IPartyHero* GetMember(int32_t i) const;
  int32_t GetMemberId(int32_t i) const;
  // nullptr outside 0-3.
  TLumenSheet* GetFaceSheet(int32_t i);
  // Slot i's face, whole, onto the screen board.
  void DrawFace(int32_t i, int32_t x, int32_t y);
  // The 48 x 48 cell of member i's face; a slot without a member, a face found nowhere or a cell
  // outside the picture is left blank.
  void LoadFace(int32_t i);
  void AddMember(int32_t heroId);
  void RemoveMember(int32_t heroId);
  bool IsMember(int32_t heroId) const;

  // Item id and count of inventory entry i; 0 outside the list.
  int32_t ItemIdAt(int32_t i) const;
  int32_t ItemCountAt(int32_t i) const;
  void AddItem(int32_t itemId, int32_t n);
  void RemoveItem(int32_t itemId, int32_t n);
  // Spends one use; the last use takes one piece away. A missing item raises the lookup's message.
  void UseItem(int32_t itemId);
  // Pieces held; 0 when absent.
  int32_t ItemCount(int32_t itemId) const;
  // Equipment slots of all members that hold it.
  int32_t EquippedCount(int32_t itemId) const;
  // Held or equipped.
  bool HasItem(int32_t itemId) const;
  // May the item be used now, by the scene in force. A missing item raises the lookup's message.
  bool ItemUsable(int32_t itemId) const;
  // A teleport skill (type 1) when teleporting is allowed, the teleport list holds a target beyond
  // the escape point and the party is not flying; an escape skill (type 2) when escaping is allowed,
  // the escape point has a map and the party is not flying. The same rule for skill items and for a
  // hero's skills in the menu. Other skills: false.
  bool FieldSkillUsable(const TLcfSkillItem& skill) const;

  // Gold stays within 0..kMaxGold whatever n is.
  void GainGold(int32_t n);
  void LoseGold(int32_t n);
  // Timer 1 (which 0) or timer 2 (any other): seconds x 60 + 59 frames, within 0..kMaxTimerFrames.
  void SetTimer(int32_t which, int32_t seconds);
  void StartTimer(int32_t which, bool visible, bool inBattle);
  void StopTimer(int32_t which);
  // Once a frame: running timers count down; each whole second refreshes the map events' pages, and
  // a timer stops when its seconds reach 0.
  void UpdateTimers();
  int32_t GetTimer1Seconds() const { return Timer1Frames / 60; }
  int32_t GetTimer2Seconds() const { return Timer2Frames / 60; }

  // The counters saturate.
  void CountBattle();
  void CountVictory();
  void CountDefeat();
  void CountEscape();
  void CountTurn();
  void CountStep();
  void ResetTurns() { TurnCount = 0; }
  // With interval 0: TurnCount = base; else TurnCount >= base and both alike modulo interval.
  bool IsTurn(int32_t interval, int32_t base) const;

  // Integer averages over the members; 1 when that is 0 or there is no member.
  int32_t AverageAgility() const;
  int32_t AverageLevel() const;
  // How worn out the party is, 0-100 from its HP and SP; 0 without members.
  int32_t ExhaustionPercent() const;

  int32_t MemberCount = 0;              // 1: 0-4
  std::vector<uint16_t> Members;        // 2: hero ids in party order
  int32_t ItemEntryCount = 0;           // 11: entries of the three item blocks
  std::vector<uint16_t> ItemIds;        // 12: ascending
  std::vector<uint8_t> ItemCounts;      // 13: 1-99
  std::vector<uint8_t> ItemUses;        // 14: uses spent of the piece on hand
  int32_t Gold = 0;                     // 21
  int32_t Timer1Frames = 0;             // 23
  uint8_t Timer1Running = 0;            // 24
  uint8_t Timer1Visible = 0;            // 25
  uint8_t Timer1InBattle = 0;           // 26
  int32_t Timer2Frames = 0;             // 27
  uint8_t Timer2Running = 0;            // 28
  uint8_t Timer2Visible = 0;            // 29
  uint8_t Timer2InBattle = 0;           // 30
  int32_t BattleCount = 0;              // 32
  int32_t DefeatCount = 0;              // 33
  int32_t EscapeCount = 0;              // 34
  int32_t VictoryCount = 0;             // 35
  int32_t TurnCount = 0;                // 41
  int32_t StepCount = 0;                // 42
  // One per member slot, 48 x 48, drawn with their transparent colour; not saved.
  std::array<TLumenSheet, kMaxMembers> FaceSheets;

private:
  // Position of the item's entry, or -1.
  int32_t IndexOfItem(int32_t itemId) const;
  void RemoveEntry(int32_t index);
  bool SkillItemUsableOnMap(const TLcfItemItem& item) const;
  // The integer average of a stat over the members with a hero; 1 when that is 0 or none has one.
  int32_t AverageOf(int32_t (IPartyHero::*stat)() const) const;

  TLcfgSaveData& save_;
};

}  // namespace kestrel

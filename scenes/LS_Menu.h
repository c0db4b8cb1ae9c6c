#pragma once
// Scene 1: the main menu opened from the map: items, skills, equipment, save, status, row, order,
// the wait mode and quitting to the title.
#include <cstdint>

#include "scenes/GameWindowsSimple.h"
#include "scenes/LS_Base.h"
#include "scenes/LS_MenuScreens.h"
#include "scenes/LS_MenuWindows.h"

namespace kestrel {

class TLcfgPlayerItem;
class TLcfgPartyInfo;
class TLcfItemItem;
class TLcfSkillItem;

// Menu command codes of the database's menu list.
enum TMenuCommand : int32_t {
  mcItem = 1,
  mcSkill = 2,
  mcEquipment = 3,
  mcSave = 4,
  mcStatus = 5,
  mcRow = 6,
  mcOrder = 7,
  mcWaitMode = 8,
};

// The menu list as the command window shows it: the codes held (at most the entries the list
// holds), then the quit row.
class TLcfMenuCommandWindow : public TLcfWindow {
public:
  TLcfMenuCommandWindow(TSceneServices& services, TLcfgSaveData& save);

  using TLcfWindow::Setup;
  // At (0, 0), 88 wide, 16 a row + 32 high but at most 240 (the rest scrolls).
  void Setup();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // The code of a row; 0 for an empty row, -1 for the quit row.
  int32_t CodeAt(int32_t row) const;
  bool Enabled(int32_t code) const;
  bool QuitRow(int32_t row) const { return row == CommandCount(); }
  int32_t CommandCount() const;

private:
  TLcfgSaveData& save_;
};

class TLcfMenuScene : public TLcfScene {
public:
  enum TSubState : uint8_t {
    msMain = 0,
    msItems = 1,
    msItemTarget = 2,
    msSkills = 3,
    msSkillTarget = 4,
    msTeleport = 5,
    msEquipment = 6,
    msQuit = 7,
    msStatus = 8,
    msOrder = 9,
  };

  explicit TLcfMenuScene(TSceneServices& services);
  ~TLcfMenuScene() override;

  void Update() override;
  void Draw() override;
  // Every window hidden; the next Update starts afresh.
  void Reset() override;

  uint8_t SubState = msMain;
  uint8_t Started = 0;
  TLcfMenuCommandWindow CommandWindow;
  TLcfGoldWindow GoldWindow;
  TLcfMenuStatusWindow1 PartyWindow;
  TLcfMenuStatusWindow2 TargetWindow;
  TLcfItemWindow ItemWindow;
  TLcfSkillWindow SkillWindow;
  TLcfTeleportWindow TeleportWindow;
  TLcfEquipWindow EquipWindow;
  TLcfEndWindow EndWindow;
  uint32_t ItemTopRow = 0;
  uint32_t ItemCursor = 0;
  uint32_t SkillTopRow = 0;
  uint32_t SkillCursor = 0;
  uint32_t UsedItemId = 0;
  int32_t UsedSkillId = 0;
  TLcfStatusViewWindow StatusViewWindow;
  TLcfSortWindow SortWindow;

private:
  TLcfgSaveData& Save() const { return *services_.SaveData; }
  TLcfgPartyInfo& Party() const;
  bool Pressed(TInputButton button) const;
  void Sound(const TLcfSound& sound);
  void Decision();
  void Cancel();
  void Buzzer();

  void Start();
  void ToMain();
  void LeaveToMap(double step = 20);
  void LeaveToMapSlow() { LeaveToMap(4); }
  // Fade out, the background colour presented; the caller sets up its windows and fades in.
  void EnterSubMode();
  void FillBackground();

  void UpdateMain();
  void UpdateCommands();
  void UpdatePartyChoice();
  void ChangeRow(TLcfgPlayerItem& hero);
  void UpdateItems();
  void UpdateItemTarget();
  void UpdateSkills();
  void UpdateSkillTarget();
  void UpdateTeleport();
  void UpdateEquipment();
  void UpdateQuit();
  void UpdateStatus();
  void UpdateOrder();

  void EnterItems(bool restore);
  void EnterItemTarget();
  void EnterSkills(int32_t heroId, bool restore);
  void EnterSkillTarget();
  // The whole-list or fixed cursor for a skill scope.
  void PlaceTargetCursor(const TLcfSkillItem& skill, bool throughItem);
  void DrawItemHeader();
  void DrawSkillHeader();

  void UseItemOnTarget();
  bool ApplyMedicine(const TLcfItemItem& item, TLcfgPlayerItem& target);
  void UseFieldSkill();
  // The skill's sound (when asked), then one use of the item or the user's SP.
  void PaySkill(bool withSound);
  void UseSkillOnTarget();
  bool ApplyMenuSkill(const TLcfSkillItem& skill, TLcfgPlayerItem& user, TLcfgPlayerItem& target);
  // The member who casts the item's skill: the highest level among those who may use the item and
  // can act; nullptr when none.
  TLcfgPlayerItem* StrongestUser(const TLcfItemItem& item) const;
  // The hero chosen in the party window for a skill used directly.
  TLcfgPlayerItem* ChosenHero() const;
  const TLcfSkillItem* UsedSkill() const;
  const TLcfItemItem* UsedItem() const;
  bool MayUseItem(const TLcfItemItem& item, const TLcfgPlayerItem& hero) const;
  void TeleportTo(int32_t index);

  int32_t command_ = 0;
  int32_t partyHeroId_ = 0;
};

}  // namespace kestrel

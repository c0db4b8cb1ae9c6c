#pragma once
// What the game state asks of objects built above it (the battle scene) or later (the enemy troop).
// The owner of the live state holds a TSceneHooks; whoever implements a hook plugs itself in, and an
// empty hook gives the neutral answer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/ResultCell.h"

namespace kestrel {

class TLcfgUnitItem;

// What the battle scene is doing: choosing Fight, Auto or Escape; gauges filling; a hero's command
// window up; the party escaped.
enum TBattlePhase : uint8_t {
  bpPartyCommand = 0,
  bpGaugeRun = 1,
  bpActorCommand = 2,
  bpEscape = 4,
};

// The enemies of the current troop, by 0-based troop index.
class IEnemyRoster {
public:
  virtual ~IEnemyRoster() = default;
  virtual int32_t EnemyCount() const = 0;
  // nullptr outside 0..EnemyCount - 1.
  virtual TLcfgUnitItem* EnemyAt(int32_t index) const = 0;
};

// What a battle is started with: the set-up the battle scene takes before the scene switches to it.
struct TBattleSetup {
  int32_t TroopId = 0;
  std::string BackdropName;
  int32_t Formation = 0;
  // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer.
  int32_t Condition = 0;
  int32_t TerrainId = 0;
  bool CanEscape = true;
  // A defeat is handed back to the script that started the battle.
  bool CanLose = false;
  bool FirstStrike = false;
  bool StartedByEvent = false;
  TResultCell ResultCell;
  // The map is shown after the battle without its show transition.
  bool SkipMapShow = false;
  // The battle test: the program ends with the battle.
  bool BattleTest = false;
};

// The battle's start condition.
enum TBattleCondition : int32_t {
  bcNormal = 0,
  bcInitiative = 1,
  bcBackAttack = 2,
  bcSurround = 3,
  bcPincer = 4,
};

// How far the battle has come to its end.
enum TBattleEndState : int32_t { beFighting = 0, beDefeat = 1, beVictory = 2, beEnded = 3 };

// The battle scene as the battlers see it.
class IBattleScene {
public:
  virtual ~IBattleScene() = default;
  // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer.
  virtual int32_t BattleCondition() const = 0;

  // The battle scene as the event interpreters see it. A scene that does not answer gives the answer
  // of no battle scene.
  // Enemies join the action queue, and the map's foreground interpreter runs, only while this is set.
  virtual bool EnemiesMayAct() const { return true; }
  virtual void SetEnemiesMayAct(bool /*value*/) {}
  // Battle event pages may start on the next frames.
  virtual void SetEventsEnabled(bool /*value*/) {}
  // Where the battle writes its result for the script that started it.
  virtual TResultCell ResultCell() const { return {}; }

  // The battle scene as the party walker sees it: the set-up of the next battle. A scene that does not
  // answer ignores it.
  virtual void SetupBattle(const TBattleSetup& /*setup*/) {}
  // The battle scene as the troop and the heroes' battle motion see it. A scene that does not answer
  // gives the answer of a normal battle on its first frame.
  // The set-up: the troop's placement writes back the condition it fell back to.
  virtual void SetBattleCondition(int32_t /*condition*/) {}
  virtual int32_t Formation() const { return 0; }
  virtual int32_t TerrainId() const { return 0; }
  virtual bool FirstStrike() const { return false; }
  // The party chose the automatic command.
  virtual bool AutoBattle() const { return false; }
  virtual bool CanEscape() const { return false; }
  virtual int32_t EndState() const { return beFighting; }
  // The battle interpreter runs a page.
  virtual bool BattleEventRunning() const { return false; }
  // Action execution steps that a hero's motion calls when its hit or skill comes.
  virtual void AttackTarget(TLcfgUnitItem& /*attacker*/, TLcfgUnitItem& /*target*/) {}
  virtual void AttackTargetRepeated(TLcfgUnitItem& /*attacker*/, TLcfgUnitItem& /*target*/) {}
  virtual void UseSkill(TLcfgUnitItem& /*user*/) {}
  virtual void StartSkillAnimation(TLcfgUnitItem& /*hero*/) {}
  // True when the skill was reflected.
  virtual bool StartSkillReflection(TLcfgUnitItem& /*hero*/) { return false; }
  virtual void ApplySkill(TLcfgUnitItem& /*hero*/) {}
  // A dead single target is replaced by the first living battler of its side; true when the target
  // is alive.
  virtual bool ValidateTarget(TLcfgUnitItem& /*battler*/) { return true; }

  // The battle scene as a change of the party sees it.
  // Entry 0-3 of the heroes waiting for a command, in arrival order: party indexes, -1 empty.
  virtual int32_t GetCommandOrder(int32_t /*index*/) const { return -1; }
  virtual void SetCommandOrder(int32_t /*index*/, int32_t /*value*/) {}
  // The status window hidden, then laid out again for the party as it is.
  virtual void HideStatusWindow() {}
  virtual void SetupStatusLayout() {}
  virtual void SetPhase(TBattlePhase /*phase*/) {}
  virtual void SetStatusCursorVisible(bool /*visible*/) {}
  virtual void SetStatusCursorIndex(int32_t /*index*/) {}
  virtual void HideCommandWindow() {}

  // The battle scene as the event commands see it.
  // A hero's equipment changed: the weapon strip of its battle sprite is loaded again.
  virtual void RefreshWeaponSprite(int32_t /*heroId*/) {}
  // The battler leaves the battle.
  virtual void Flee(TLcfgUnitItem& /*battler*/) {}
  virtual void SetEscapeChance(int32_t /*percent*/) {}
  // The backdrop named (empty: none) on the terrain given is set up anew.
  virtual void SetupBackdrop(const std::string& /*name*/, int32_t /*terrainId*/) {}
  // Ends the battle with the result abort; leaves through the battle's end signal.
  virtual void AbortBattle() {}
  virtual void FadeOut(int32_t /*step*/) {}
  // The party's current action: its target scope and index, the acting hero and the command it chose.
  virtual int32_t LastTargetScope() const { return 0; }
  virtual int32_t LastTargetIndex() const { return -1; }
  virtual int32_t LastActorId() const { return 0; }
  virtual int32_t LastActorCommand() const { return 0; }
};

// The battle scene while the game has none.
class TNoBattleScene : public IBattleScene {
public:
  int32_t BattleCondition() const override { return 0; }
};

// The message box as the event interpreters fill it and wait for it.
class IMessageWindow {
public:
  virtual ~IMessageWindow() = default;

  // Opening, open or closing.
  virtual bool IsVisible() const = 0;
  // Visible and closing.
  virtual bool IsClosing() const = 0;
  // The box is up: the next message shows in it without the opening animation.
  virtual bool GetStayOpen() const = 0;
  // The 320 x 80 box for a new message; the one-line box of the battle.
  virtual void SetupMessage() = 0;
  virtual void SetupBanner() = 0;
  virtual void AddLine(std::string_view text) = 0;
  virtual void AddChoice(std::string_view text) = 0;
  virtual int32_t LineCount() const = 0;
  // The closing animation; invisible at once.
  virtual void Close() = 0;
  virtual void Hide() = 0;

  // What the commands set after SetupMessage: the cancel case + 1 (0: cancel does nothing), where the
  // choice is written, the number input, and the gold choice 0 needs.
  virtual int32_t GetCancelChoice() const = 0;
  virtual void SetCancelChoice(int32_t value) = 0;
  virtual TResultCell GetResult() const = 0;
  virtual void SetResult(const TResultCell& cell) = 0;
  virtual int32_t GetNumberDigits() const = 0;
  virtual void SetNumberDigits(int32_t value) = 0;
  virtual int32_t GetNumberVariable() const = 0;
  virtual void SetNumberVariable(int32_t value) = 0;
  virtual int32_t GetNumberValue() const = 0;
  virtual void SetNumberValue(int32_t value) = 0;
  virtual bool GetPriceCheck() const = 0;
  virtual void SetPriceCheck(bool value) = 0;
  virtual int32_t GetPrice() const = 0;
  virtual void SetPrice(int32_t value) = 0;
};

// The field scene as the event interpreters see it.
class IFieldScene {
public:
  virtual ~IFieldScene() = default;
  // The inn sequence.
  virtual void RestAtInn() = 0;
  // Switches to the game-over scene when no party member is alive.
  virtual void CheckGameOver() = 0;

  // The field scene as the party walker sees it: leaves the map for the battle set up before (music,
  // sound, transition, the scene switched to the battle). A scene that does not answer stays.
  virtual void StartBattle() {}

  // The field scene as the map commands see it. A scene that does not answer ignores them.
  // A teleport of the party (facing 0 keeps it) is reserved, then carried out.
  virtual void ReserveTeleport(int32_t /*mapId*/, int32_t /*x*/, int32_t /*y*/, int32_t /*facing*/) {}
  virtual void ExecuteTeleport() {}
  // The screen is erased or shown with the transition given.
  virtual void TransitionOut(int32_t /*transition*/) {}
  virtual void TransitionIn(int32_t /*transition*/) {}
  virtual void FadeOut(int32_t /*step*/) {}
  // The battle has ended and the map comes back.
  virtual void ReturnedFromBattle() {}
};

// The field scene while the game has none.
class TNoFieldScene : public IFieldScene {
public:
  void RestAtInn() override {}
  void CheckGameOver() override {}
};

// What the shop scene takes from the command that opens it.
struct TShopSetup {
  int32_t ShopKind = 0;
  int32_t MessageSet = 0;
  // The goods: item ids in the command's order.
  std::vector<int32_t> Goods;
  // Where the shop writes 0 (traded) or 1 (not traded).
  TResultCell Result;
};

// What the name entry scene takes from the command that opens it.
struct TNameSetup {
  int32_t HeroId = 0;
  int32_t Page = 0;
  bool ShowCurrentName = false;
};

// What the save scene takes from whoever opens it: saving (else loading), and whether the menu opened it.
struct TSaveSetup {
  bool SaveMode = false;
  bool FromMenu = false;
};

// The shop, name entry and save scenes as the event interpreters and the menu hand them their set-up.
class IShopScene {
public:
  virtual ~IShopScene() = default;
  virtual void SetupShop(const TShopSetup& setup) = 0;
};
class INameScene {
public:
  virtual ~INameScene() = default;
  virtual void SetupName(const TNameSetup& setup) = 0;
};

class ISaveScene {
public:
  virtual ~ISaveScene() = default;
  virtual void SetupSave(const TSaveSetup& setup) = 0;
};

// Stand-ins while the game has no such scene: they keep the last set-up handed to them.
class TShopSetupRecord : public IShopScene {
public:
  void SetupShop(const TShopSetup& setup) override { Last = setup; }
  TShopSetup Last;
};
class TNameSetupRecord : public INameScene {
public:
  void SetupName(const TNameSetup& setup) override { Last = setup; }
  TNameSetup Last;
};
class TSaveSetupRecord : public ISaveScene {
public:
  void SetupSave(const TSaveSetup& setup) override { Last = setup; }
  TSaveSetup Last;
};

// The message box while the game has none: never visible, it keeps nothing.
class TNoMessageWindow : public IMessageWindow {
public:
  bool IsVisible() const override { return false; }
  bool IsClosing() const override { return false; }
  bool GetStayOpen() const override { return false; }
  void SetupMessage() override {}
  void SetupBanner() override {}
  void AddLine(std::string_view) override {}
  void AddChoice(std::string_view) override {}
  int32_t LineCount() const override { return 0; }
  void Close() override {}
  void Hide() override {}
  int32_t GetCancelChoice() const override { return 0; }
  void SetCancelChoice(int32_t) override {}
  TResultCell GetResult() const override { return {}; }
  void SetResult(const TResultCell&) override {}
  int32_t GetNumberDigits() const override { return 0; }
  void SetNumberDigits(int32_t) override {}
  int32_t GetNumberVariable() const override { return 0; }
  void SetNumberVariable(int32_t) override {}
  int32_t GetNumberValue() const override { return 0; }
  void SetNumberValue(int32_t) override {}
  bool GetPriceCheck() const override { return false; }
  void SetPriceCheck(bool) override {}
  int32_t GetPrice() const override { return 0; }
  void SetPrice(int32_t) override {}
};

struct TSceneHooks {
  IBattleScene* BattleScene = nullptr;
  IEnemyRoster* Enemies = nullptr;
  IMessageWindow* MessageWindow = nullptr;
  IFieldScene* FieldScene = nullptr;
  IShopScene* ShopScene = nullptr;
  INameScene* NameScene = nullptr;
  ISaveScene* SaveScene = nullptr;
  // The game runs in test play (F9, F10 and Shift do more there).
  bool TestPlay = false;

  // 0 without a battle scene.
  int32_t BattleCondition() const { return BattleScene ? BattleScene->BattleCondition() : 0; }
  // No enemies without a troop.
  int32_t EnemyCount() const { return Enemies ? Enemies->EnemyCount() : 0; }
  TLcfgUnitItem* EnemyAt(int32_t index) const { return Enemies ? Enemies->EnemyAt(index) : nullptr; }

  // Without a battle scene enemies may act, and no battle result is waiting.
  bool EnemiesMayAct() const { return BattleScene ? BattleScene->EnemiesMayAct() : true; }
  void SetEnemiesMayAct(bool value) const {
    if (BattleScene) BattleScene->SetEnemiesMayAct(value);
  }
  void SetEventsEnabled(bool value) const {
    if (BattleScene) BattleScene->SetEventsEnabled(value);
  }
  TResultCell BattleResultCell() const { return BattleScene ? BattleScene->ResultCell() : TResultCell(); }

  // The message box, or one that is never visible.
  IMessageWindow& Message() { return MessageWindow ? *MessageWindow : noMessageWindow_; }
  // The battle scene, or one of neutral answers.
  IBattleScene& Battle() const { return BattleScene ? *BattleScene : noBattleScene_; }
  // The field scene, or one that ignores every call.
  IFieldScene& Field() const { return FieldScene ? *FieldScene : noFieldScene_; }

  void RestAtInn() const {
    if (FieldScene) FieldScene->RestAtInn();
  }
  void CheckGameOver() const {
    if (FieldScene) FieldScene->CheckGameOver();
  }

  // The encounter: the battle scene takes the set-up, then the field scene starts the battle and
  // completes it. The last set-up is kept, for the field scene and while the game has no battle scene.
  void SetupBattle(const TBattleSetup& setup) const {
    battleSetup_ = setup;
    if (BattleScene) BattleScene->SetupBattle(setup);
  }
  const TBattleSetup& LastBattleSetup() const { return battleSetup_; }
  void StartBattle() const {
    if (FieldScene) FieldScene->StartBattle();
  }

  // The set-ups of the shop and name entry scenes; without a scene the stand-ins keep them.
  void SetupShop(const TShopSetup& setup) { (ShopScene ? *ShopScene : shopRecord_).SetupShop(setup); }
  void SetupName(const TNameSetup& setup) { (NameScene ? *NameScene : nameRecord_).SetupName(setup); }
  const TShopSetup& LastShopSetup() const { return shopRecord_.Last; }
  const TNameSetup& LastNameSetup() const { return nameRecord_.Last; }
  void SetupSave(const TSaveSetup& setup) { (SaveScene ? *SaveScene : saveRecord_).SetupSave(setup); }
  const TSaveSetup& LastSaveSetup() const { return saveRecord_.Last; }

private:
  TNoMessageWindow noMessageWindow_;
  mutable TNoBattleScene noBattleScene_;
  mutable TNoFieldScene noFieldScene_;
  TShopSetupRecord shopRecord_;
  TNameSetupRecord nameRecord_;
  TSaveSetupRecord saveRecord_;
  mutable TBattleSetup battleSetup_;
};

}  // namespace kestrel

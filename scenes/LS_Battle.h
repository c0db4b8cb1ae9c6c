#pragma once
// Scene 2: the side-view battle with active time gauges. The party and the troop fill their gauges,
// ready heroes get commands from the player, ready battlers wait in one action queue executed one
// battler at a time, battle event pages run at fixed moments, and the battle ends with a result.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_Panorama.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Unit.h"
#include "gamestate/SceneHooks.h"
#include "graphics/LumenSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/GameWindowsSimple.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfBattleScene;
class TLcfgPlayerItem;
class TLcfgMonsterItem;
class TLcfgSaveData;
class TLcfSkillItem;
class TLcfItemItem;

// Ends every nested battle loop; only the battle scene's Update catches it.
class ELcfBattleEnd {};

enum TBattleResult : int32_t { brVictory = 0, brEscape = 1, brDefeat = 2, brAbort = 3 };

// Entries 0-3 of the command order are used; entry 4 stays -1.
inline constexpr int32_t kBattleCommandOrder = 5;
inline constexpr int32_t kBattleEndDelay = 60;
// Gauges of enemies held by the event command stop growing above this.
inline constexpr int32_t kGaugeCeiling = 300000;

// What an executed action did, for an observer (tests, traces).
struct TBattleTraceEntry {
  bool Hero = false;
  int32_t Actor = 0;  // hero id or troop index
  std::string What;   // the routine
  bool Target = false;
  int32_t TargetActor = 0;
  int32_t Amount = 0;
};

// The party's status with the time gauges; also the ally target window.
class TLcfBattleStatusWindow : public TLcfWindow {
public:
  TLcfBattleStatusWindow(TSceneServices& services, TLcfBattleScene& scene, bool runsGauges);

  // Bounds by layout and size, text refreshed, one row per member.
  void SetupLayout();
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;

  bool CancelRequested = false;
  int32_t FlashedHero = -1;
  bool ChoosingEnemy = false;

private:
  void ChooseHero();
  void MoveCursor() override;

  TLcfBattleScene& scene_;
  bool runsGauges_;
};

// The living enemies by name; below the screen in layouts 1 and 2, where the marker chooses.
class TLcfBattleMonsterWindow : public TLcfWindow {
public:
  TLcfBattleMonsterWindow(TSceneServices& services, TLcfBattleScene& scene);

  void SetupLayout();
  // The rows from the present enemies with HP above 0, in troop order.
  void RebuildRows();
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Hide() override;
  // Troop index of the cursor row; -1 without rows.
  int32_t SelectedEnemy() const;
  bool HasShownConditions() const;

  TLcfWindow ConditionStrip;
  std::vector<int32_t> Rows;

private:
  TLcfBattleScene& scene_;
};

// The four-line battle message box.
class TLcfBattleMessageWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  void Reset();
  // i outside 0-3 fails the module's assertion.
  void SetLine(int32_t i, const std::string& text);
  void Refresh() override;

  std::array<std::string, 4> Lines;
};

// The acting hero's battle commands and the row change.
class TLcfCommandWindow2 : public TLcfWindow {
public:
  TLcfCommandWindow2(TSceneServices& services, TLcfBattleScene& scene);

  void SetupFor(int32_t heroId, int32_t x, int32_t y);
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  void Update() override;

  int32_t HeroId = 0;

private:
  TLcfBattleScene& scene_;
};

// Fight, Auto, Escape.
class TLcfPartyCommandWindow : public TLcfWindow {
public:
  TLcfPartyCommandWindow(TSceneServices& services, TLcfBattleScene& scene);
  void DrawItem(int32_t x, int32_t y, int32_t index) override;

private:
  TLcfBattleScene& scene_;
};

class TLcfBattleScene : public TLcfScene, public IBattleScene {
public:
  explicit TLcfBattleScene(TSceneServices& services);
  ~TLcfBattleScene() override;

  // ---- the scene
  void Reset() override;
  void Update() override;
  // Clears the board; the picture comes later.
  void Draw() override;

  // ---- flow
  void Start();
  void UpdateFrame();
  void RunFrames(int32_t minimum, int32_t maximum);
  void CheckBattleEnd();
  void RunBattleEvents(TLcfgUnitItem* battler, int32_t timing);
  void ShowPoolMessages();
  void EnqueueHero(int32_t partyIndex);
  void EnqueueEnemy(int32_t enemyIndex);
  void ExecuteQueue();
  bool CanPartyEscape() const;
  bool CanHeroEscape() const;
  bool TryEscape();
  void StartEscape();
  void EnterGaugeRun();
  void OpenCommandWindow(int32_t partyIndex);
  void SlideOut();
  void SlideIn();
  // The time gauges of one frame (the status window runs them).
  void RunGauges();
  // The first entry whose hero can no longer act goes; entries naming no member go.
  void CleanCommandOrder();
  void VictorySequence();
  void DefeatSequence();
  [[noreturn]] void EndBattle(int32_t result);

  // ---- actions
  bool ExecuteAction(TLcfgUnitItem& battler);
  void UpdateConditions(TLcfgUnitItem& battler);
  void BasicAction(TLcfgUnitItem& battler);
  void BasicAttack(TLcfgUnitItem& battler);
  void PrepareHeroMotion(TLcfgPlayerItem& hero);
  void Strike(TLcfgUnitItem& attacker, TLcfgUnitItem& target, bool variantA);
  bool Miss(TLcfgUnitItem& target);
  bool DamageTarget(TLcfgUnitItem& target, int32_t amount, int32_t popupTimer, int32_t shakeOffChance,
                    int32_t chance);
  bool HealTarget(TLcfgUnitItem& target, int32_t amount, int32_t chance);
  bool LowerStat(TLcfgUnitItem& target, int32_t stat, int32_t chance, int32_t amount);
  bool RaiseStat(TLcfgUnitItem& target, int32_t stat, int32_t chance, int32_t amount);
  bool AbsorbHp(TLcfgUnitItem& user, TLcfgUnitItem& target, int32_t chance, int32_t amount);
  bool AbsorbSp(TLcfgUnitItem& user, TLcfgUnitItem& target, int32_t chance, int32_t amount);
  bool TryInflict(TLcfgUnitItem& target, int32_t condition, int32_t rate);
  bool TryCure(TLcfgUnitItem& target, int32_t condition, int32_t chance);
  bool LowerAttribute(TLcfgUnitItem& target, int32_t attribute, int32_t chance);
  bool RaiseAttribute(TLcfgUnitItem& target, int32_t attribute, int32_t chance);
  void OnDefeated(TLcfgUnitItem& target);
  void ShakeOffConditions(TLcfgUnitItem& target);
  void SelfDestruct(TLcfgUnitItem& enemy);
  void Transform(TLcfgUnitItem& enemy);
  void UseSkillHead(TLcfgUnitItem& battler);
  bool ApplySkillTo(TLcfgUnitItem& user, TLcfgUnitItem& target);
  void UseItem(TLcfgUnitItem& battler);
  bool ApplyMedicine(TLcfgUnitItem& user, TLcfgUnitItem& target);
  void ClearMessageLines();
  // Shows a line in the box for a while, then hides it.
  void ShowBoxMessage(const std::string& text, int32_t minimum, int32_t maximum);

  // ---- choice loops
  bool ChooseEnemyTarget();
  bool ChooseAllyTarget();
  bool ChooseSkillTarget(const TLcfSkillItem& skill);
  bool ChooseSkill(int32_t commandId);
  bool ChooseItemTarget(const TLcfItemItem& item);
  bool ChooseItem();
  void CancelSound();

  // ---- what the battlers and interpreters ask (IBattleScene)
  int32_t BattleCondition() const override { return Condition; }
  bool EnemiesMayAct() const override { return EnemiesMayActFlag; }
  void SetEnemiesMayAct(bool value) override { EnemiesMayActFlag = value; }
  void SetEventsEnabled(bool value) override { EventsEnabled = value; }
  kestrel::TResultCell ResultCell() const override { return ResultCellValue; }
  void SetupBattle(const TBattleSetup& setup) override;
  void SetBattleCondition(int32_t condition) override { Condition = condition; }
  int32_t Formation() const override { return FormationValue; }
  int32_t TerrainId() const override { return TerrainIdValue; }
  bool FirstStrike() const override { return FirstStrikeFlag; }
  bool AutoBattle() const override { return AutoBattleFlag; }
  bool CanEscape() const override { return CanEscapeFlag; }
  int32_t EndState() const override { return EndStateValue; }
  bool BattleEventRunning() const override;
  void AttackTarget(TLcfgUnitItem& attacker, TLcfgUnitItem& target) override;
  void AttackTargetRepeated(TLcfgUnitItem& attacker, TLcfgUnitItem& target) override;
  void UseSkill(TLcfgUnitItem& user) override;
  void StartSkillAnimation(TLcfgUnitItem& hero) override;
  bool StartSkillReflection(TLcfgUnitItem& hero) override;
  void ApplySkill(TLcfgUnitItem& hero) override;
  bool ValidateTarget(TLcfgUnitItem& battler) override;
  int32_t GetCommandOrder(int32_t index) const override;
  void SetCommandOrder(int32_t index, int32_t value) override;
  void HideStatusWindow() override { StatusWindow.Hide(); }
  void SetupStatusLayout() override { StatusWindow.SetupLayout(); }
  void SetPhase(TBattlePhase phase) override;
  void SetStatusCursorVisible(bool visible) override { StatusWindow.SetCursorVisible(visible); }
  void SetStatusCursorIndex(int32_t index) override { StatusWindow.SetIndex(index); }
  void HideCommandWindow() override { CommandWindow.Hide(); }
  void RefreshWeaponSprite(int32_t heroId) override;
  void Flee(TLcfgUnitItem& battler) override;
  void SetEscapeChance(int32_t percent) override { EscapeChance = percent; }
  void SetupBackdrop(const std::string& name, int32_t terrainId) override;
  void AbortBattle() override;
  void FadeOut(int32_t step) override { TLcfScene::FadeOut(step); }
  int32_t LastTargetScope() const override { return LastTargetScopeValue; }
  int32_t LastTargetIndex() const override { return LastTargetIndexValue; }
  int32_t LastActorId() const override { return LastActorIdValue; }
  int32_t LastActorCommand() const override;

  // The backdrop of the set-up fields.
  void SetupBackdrop();
  int32_t Layout() const;
  bool SmallWindows() const;
  TLcfgSaveData& Save() const { return *services_.SaveData; }
  TLcfgPlayerItem* Member(int32_t partyIndex) const;
  int32_t MemberCount() const;
  TLcfgMonsterItem* Enemy(int32_t index) const;
  int32_t EnemyCount() const;
  bool AnyBattleAnimationRuns() const;
  bool PartyAnimationRuns() const;
  bool TroopAnimationRuns() const;
  bool WaitMode() const;
  bool InQueue(const TLcfgUnitItem& battler) const;

  // Set-up fields, in the design's order.
  int32_t TroopId = 0;
  std::string BackdropName;
  bool CanEscapeFlag = false;
  bool CanLose = false;
  bool FirstStrikeFlag = false;
  kestrel::TResultCell ResultCellValue;
  TLumenSheet Backdrop;
  uint8_t Phase = bpPartyCommand;
  bool Started = false;
  TLcfBattleStatusWindow StatusWindow;
  TLcfPartyCommandWindow PartyCommandWindow;
  TLcfCommandWindow2 CommandWindow;
  TLcfSkillWindow SkillWindow;
  TLcfItemWindow ItemWindow;
  TLcfBattleStatusWindow AllyTargetWindow;
  TLcfBattleMonsterWindow EnemyTargetWindow;
  TLcfBattleMessageWindow BattleMessageWindow;
  int32_t MessageLine = 0;
  int32_t ActorIndex = -1;
  TLcfgPlayerItem* Actor = nullptr;
  int32_t ItemTopRow = 0;
  int32_t ItemCursor = 0;
  int32_t EscapeChance = 0;
  std::vector<TLcfgUnitItem*> ActionQueue;
  bool SkipMapShow = false;
  std::array<int32_t, kBattleCommandOrder> CommandOrder{-1, -1, -1, -1, -1};
  bool ChoosingEnemy = false;
  int32_t EndStateValue = beFighting;
  int32_t EndCountdown = 0;
  bool DefeatPending = false;
  bool VictoryPending = false;
  int32_t MarkerX = 0;
  int32_t MarkerY = 0;
  int32_t FormationValue = 0;
  int32_t Condition = 0;
  std::array<std::unique_ptr<TLcfgPanorama>, 2> BackdropLayers;
  int32_t TerrainIdValue = 0;
  TLcfgUnitItem* ReflectedUser = nullptr;
  uint8_t ReflectedScope = 0;
  bool ReflectionPending = false;
  bool AutoBattleFlag = false;
  bool StartedByEvent = false;
  uint8_t LastTargetScopeValue = 0;
  int32_t LastTargetIndexValue = -1;
  int32_t LastActorIdValue = 0;
  bool EventsEnabled = false;
  bool EnemiesMayActFlag = true;
  bool WindowsPaused = false;
  bool BattleTest = false;

  // Observers for tests and traces: every effect applied.
  std::function<void(const TBattleTraceEntry&)> OnTrace;

private:
  // What Reset does without releasing the troop and the interpreter's frames.
  void ResetFields();
  void ReleaseBattle();
  void Trace(const TLcfgUnitItem& actor, const char* what, const TLcfgUnitItem* target, int32_t amount);
  void PlaySound(const TLcfSound& sound);
  bool Pressed(TInputButton button) const;
  bool Held(TInputButton button) const;
  void OneFrame();
  // The battlers of a scope: the one or all of a side.
  std::vector<TLcfgUnitItem*> TargetsOf(uint8_t scope, int32_t index) const;
  void ShowSkillAnimation(const TLcfgUnitItem& user, int32_t animation, uint8_t scope, int32_t index);
  void PlaceHeroMotion(TLcfgPlayerItem& hero, int32_t motionKind);
  void StrikeWeaponConditions(TLcfgPlayerItem& hero, TLcfgUnitItem& target, bool variantA);
  void RemoveFromQueue(const TLcfgUnitItem& battler);
  // The heal after its chance test.
  bool HealNow(TLcfgUnitItem& target, int32_t amount);
  void PartyCommandDecision();

  bool releasePending_ = false;
  // Nesting of the event runs the battle waits for.
  int32_t runningEvents_ = 0;
  // Per hero id: the top row and the skill of its last skill choice.
  std::map<int32_t, std::pair<int32_t, int32_t>> skillChoices_;
  TLcfgUnitItem* currentUser_ = nullptr;
};

}  // namespace kestrel

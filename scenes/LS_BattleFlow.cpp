// The battle's flow: start, the frame of every battle loop, the end check, event pages, the action
// queue, escapes, the victory and defeat sequences and the end.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/BattleSettingNames.h"
#include "database/DataBaseObj.h"
#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/MaterialSheet.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Battle.h"

namespace kestrel {

namespace {

constexpr int32_t kMaxRewardExp = 9999999;
constexpr int32_t kMaxRewardGold = 999999;
// Half-width space of message text.
constexpr char kHalfSpace = '\x01';

// Plays a copy with the fade-in set to 0, so the caller's music setting, which may belong to the
// system or the database, keeps its own fade value.
void PlayWithoutFade(TLcfgSystem& system, const TLcfMusic& music) {
  TLcfMusic copy;
  copy.Assign(music);
  copy.FadeIn = 0;
  system.PlayMusic(copy, false);
}

}  // namespace

TLcfBattleScene::TLcfBattleScene(TSceneServices& services)
    : TLcfScene(services),
      StatusWindow(services, *this, true),
      PartyCommandWindow(services, *this),
      CommandWindow(services, *this),
      SkillWindow(services, *services.SaveData),
      ItemWindow(services, *services.SaveData),
      AllyTargetWindow(services, *this, false),
      EnemyTargetWindow(services, *this),
      BattleMessageWindow(services) {
  for (auto& layer : BackdropLayers) layer = std::make_unique<TLcfgPanorama>(*services.SaveData);
  // The save data's hooks point back at this scene; the destructor clears the pointer only if it
  // still names this object, so a newer scene's registration is left alone.
  Save().Hooks.BattleScene = this;
  ResetFields();
}

TLcfBattleScene::~TLcfBattleScene() {
  if (services_.SaveData && Save().Hooks.BattleScene == this) Save().Hooks.BattleScene = nullptr;
}

// ---- helpers

int32_t TLcfBattleScene::Layout() const { return std::clamp(BattleLayout(services_.Game.DataBase.LcfBattle), 0, 2); }
bool TLcfBattleScene::SmallWindows() const { return SmallBattleWindows(services_.Game.DataBase.LcfBattle); }

TLcfgPlayerItem* TLcfBattleScene::Member(int32_t partyIndex) const { return Save().LcfgPlayer->Member(partyIndex); }
int32_t TLcfBattleScene::MemberCount() const {
  return std::clamp(Save().LcfgPartyInfo->MemberCount, 0, TLcfgPartyInfo::kMaxMembers);
}
TLcfgMonsterItem* TLcfBattleScene::Enemy(int32_t index) const {
  const TLcfgMonster& troop = *Save().LcfgMonster;
  return index >= 0 && index < troop.Count() ? troop.Items(index) : nullptr;
}
int32_t TLcfBattleScene::EnemyCount() const { return Save().LcfgMonster->Count(); }

bool TLcfBattleScene::PartyAnimationRuns() const { return Save().LcfgPlayer->BattleAnimationRunning; }
bool TLcfBattleScene::TroopAnimationRuns() const { return Save().LcfgMonster->BattleAnimationRunning; }
bool TLcfBattleScene::AnyBattleAnimationRuns() const { return PartyAnimationRuns() || TroopAnimationRuns(); }
bool TLcfBattleScene::WaitMode() const { return services_.System.Chunk140Flag == 1; }
bool TLcfBattleScene::BattleEventRunning() const { return Save().LcfgBattleScripter->IsRunning(); }

bool TLcfBattleScene::InQueue(const TLcfgUnitItem& battler) const {
  return std::find(ActionQueue.begin(), ActionQueue.end(), &battler) != ActionQueue.end();
}

// The queue holds plain pointers to units kept by the save data, so removing an entry frees
// nothing. A battler that is not queued is simply not found.
void TLcfBattleScene::RemoveFromQueue(const TLcfgUnitItem& battler) {
  std::erase(ActionQueue, &battler);
}

void TLcfBattleScene::PlaySound(const TLcfSound& sound) { services_.System.PlaySound(sound); }
bool TLcfBattleScene::Pressed(TInputButton button) const {
  return (services_.Game.GameInput.Trigger & ButtonBit(button)) != 0;
}
bool TLcfBattleScene::Held(TInputButton button) const {
  return (services_.Game.GameInput.Held & ButtonBit(button)) != 0;
}

// Input is read first so that the logic of this frame sees the current buttons. RunFrames does the
// same steps by hand because it must test buttons between reading and updating.
void TLcfBattleScene::OneFrame() {
  services_.Game.GameInput.Update();
  UpdateFrame();
  RunFrame();
}

void TLcfBattleScene::Trace(const TLcfgUnitItem& actor, const char* what, const TLcfgUnitItem* target,
                            int32_t amount) {
  if (!OnTrace) return;
  TBattleTraceEntry entry;
  entry.Hero = actor.IsHero();
  // The index is the ID itself for a hero but the ID less 1 for an enemy, so enemy ID 1 is traced
  // as 0. The target below follows the same rule.
  entry.Actor = actor.IsHero() ? actor.ID : actor.ID - 1;
  entry.What = what;
  if (target) {
    entry.Target = target->IsHero();
    entry.TargetActor = target->IsHero() ? target->ID : target->ID - 1;
  }
  entry.Amount = amount;
  OnTrace(entry);
}

int32_t TLcfBattleScene::GetCommandOrder(int32_t index) const {
  return index >= 0 && index < kBattleCommandOrder ? CommandOrder[static_cast<size_t>(index)] : -1;
}

// The last slot can be read through GetCommandOrder but not set here; an index outside the range
// is ignored without an error.
void TLcfBattleScene::SetCommandOrder(int32_t index, int32_t value) {
  if (index >= 0 && index < kBattleCommandOrder - 1) CommandOrder[static_cast<size_t>(index)] = value;
}

// Once the phase is bpEscape this setter ignores every change, so a command window opening or a
// gauge run starting afterwards cannot call the escape off. ResetFields assigns Phase directly and
// so gets past this rule.
void TLcfBattleScene::SetPhase(TBattlePhase phase) {
  if (Phase != bpEscape) Phase = phase;
}

int32_t TLcfBattleScene::LastActorCommand() const {
  const TLcfgPlayerItem* hero = Save().LcfgPlayer->Find(LastActorIdValue);
  return hero ? hero->LastCommand : 0;
}

void TLcfBattleScene::RefreshWeaponSprite(int32_t heroId) {
  if (TLcfgPlayerItem* hero = Save().LcfgPlayer->Find(heroId); hero && hero->Sprites) hero->LoadWeaponStrips();
}

// Only stores the parameters. ResetFields leaves them alone, with the result that they survive the
// Reset at the head of Start and can still be read by EndBattle after its own reset.
void TLcfBattleScene::SetupBattle(const TBattleSetup& setup) {
  TroopId = setup.TroopId;
  BackdropName = setup.BackdropName;
  FormationValue = setup.Formation;
  Condition = setup.Condition;
  TerrainIdValue = setup.TerrainId;
  CanEscapeFlag = setup.CanEscape;
  CanLose = setup.CanLose;
  FirstStrikeFlag = setup.FirstStrike;
  ResultCellValue = setup.ResultCell;
  StartedByEvent = setup.StartedByEvent;
  SkipMapShow = setup.SkipMapShow;
  BattleTest = setup.BattleTest;
}

// ---- reset

void TLcfBattleScene::Reset() {
  TLcfScene::Reset();
  ResetFields();
  ReleaseBattle();
}

// Puts the running state back to its start values but leaves the troop and the battle interpreter
// untouched. EndBattle relies on that split, since callers further up the stack may still hold
// pointers to both; ReleaseBattle drops them later.
void TLcfBattleScene::ResetFields() {
  CommandOrder.fill(-1);
  TLcfBattle& settings = services_.Game.DataBase.LcfBattle;
  // This writes into the loaded database settings rather than a field of the scene, so the change
  // outlasts the battle.
  if (BattleLayout(settings) == 0) settings.Field24 = 0;
  Started = false;
  Phase = bpPartyCommand;
  Backdrop.FreeImage();
  for (TLcfWindow* window : std::initializer_list<TLcfWindow*>{&StatusWindow, &PartyCommandWindow, &CommandWindow,
                                                              &SkillWindow, &ItemWindow, &AllyTargetWindow,
                                                              &EnemyTargetWindow, &BattleMessageWindow}) {
    window->Hide();
    window->SetActive(false);
  }
  StatusWindow.ChoosingEnemy = false;
  StatusWindow.CancelRequested = false;
  MessageLine = 0;
  ActorIndex = 0;
  Actor = nullptr;
  ItemTopRow = 0;
  ItemCursor = 0;
  EscapeChance = 0;
  ActionQueue.clear();
  EndStateValue = beFighting;
  EndCountdown = 0;
  DefeatPending = false;
  VictoryPending = false;
  ChoosingEnemy = false;
  AutoBattleFlag = false;
  LastTargetScopeValue = 0;
  LastTargetIndexValue = -1;
  LastActorIdValue = 0;
  EventsEnabled = false;
  EnemiesMayActFlag = true;
  WindowsPaused = false;
  ReflectedUser = nullptr;
  ReflectionPending = false;
  skillChoices_.clear();
  Save().LcfgPlayer->ResetBattleAnimation();
  for (auto& layer : BackdropLayers) layer->Initialize();
}

void TLcfBattleScene::ReleaseBattle() {
  Save().LcfgMonster->Clear();
  Save().LcfgBattleScripter->Initialize();
}

// ---- backdrop

void TLcfBattleScene::SetupBackdrop(const std::string& name, int32_t terrainId) {
  BackdropName = name;
  TerrainIdValue = terrainId;
  SetupBackdrop();
}

// A terrain with a frame backdrop wins over BackdropName: its one or two layers are set up and the
// single picture is never loaded. Without such a terrain the named picture is used, and an empty
// name leaves no backdrop.
void TLcfBattleScene::SetupBackdrop() {
  const TLcfGroundItem* terrain =
      TerrainIdValue > 0 ? services_.Game.DataBase.LcfGround.Find(TerrainIdValue) : nullptr;
  if (terrain && HasFrameBackdrop(*terrain)) {
    const auto setupLayer = [](TLcfgPanorama& layer, const TBackdropFrame& frame) {
      TPanoramaSetup setup;
      setup.Name = frame.Picture;
      setup.Shown = true;
      setup.LoopX = frame.ScrollX;
      setup.LoopY = frame.ScrollY;
      setup.AutoScrollX = frame.ScrollX;
      setup.AutoScrollY = frame.ScrollY;
      setup.SpeedX = frame.SpeedX;
      setup.SpeedY = frame.SpeedY;
      // The layer expects its map size in tiles of 16 pixels, so the screen size is divided down
      // to make the map exactly one screen.
      setup.MapWidth = kWidth / 16;
      setup.MapHeight = kHeight / 16;
      layer.Setup(setup);
      layer.LoadFramePicture(frame.Picture);
    };
    setupLayer(*BackdropLayers[0], FirstFrame(*terrain));
    if (HasSecondFrame(*terrain)) setupLayer(*BackdropLayers[1], SecondFrame(*terrain));
    return;
  }
  Backdrop.FreeImage();
  if (BackdropName.empty()) return;
  Backdrop.Transparent = false;
  // The sheet takes the picture's size.
  Backdrop.AutoSize = true;
  LoadMaterialSheet(Backdrop, "Backdrop", BackdropName);
}

// ---- start

void TLcfBattleScene::Start() {
  Reset();
  Started = true;
  SetupBackdrop();
  // These two conditions cancel a first strike. That removes its message here, its right to escape
  // in CanPartyEscape and its sure success in TryEscape.
  if (Condition == bcBackAttack || Condition == bcPincer) FirstStrikeFlag = false;

  TLcfgSaveData& save = Save();
  save.LcfgMonster->Setup(TroopId);
  save.LcfgPlayer->PrepareBattle();
  save.LcfgPartyInfo->ResetTurns();
  save.LcfgPlayer->ResetTurnCounts();
  save.LcfgMonster->ResetTurnCounts();
  save.LcfgScreen->StopFlash();

  // The chance is 150 less the troop's average agility as a percentage of the party's. Troop 60
  // against party 80 gives 75 and so a chance of 75; equal averages give 50. A troop at half the
  // party's agility or less gives 100, one at one and a half times or more gives 0. The floor of 1
  // prevents a division by 0, and the clamp is done in 64 bits before narrowing.
  const double ratio = 100.0 * save.LcfgMonster->GetAverageAgility() / std::max(1, save.LcfgPartyInfo->AverageAgility());
  const int64_t n = static_cast<int64_t>(std::nearbyint(ratio));
  EscapeChance = static_cast<int32_t>(std::clamp<int64_t>(150 - n, 0, 100));

  TransitionIn(services_.System.GetBattleStartShowTransition());

  const TLcfVocabulary& terms = services_.Game.DataBase.LcfVocabulary;
  if (!terms.Term38.empty()) ShowBoxMessage(terms.Term38, 10, 80);
  if (Condition == bcInitiative || Condition == bcSurround || (FirstStrikeFlag && Condition == bcNormal)) {
    ShowBoxMessage(terms.Term2, 30, 70);
  } else if (Condition > 0) {
    // Any other condition above 0 gets the same wait of 30 to 70 frames, but without a text.
    RunFrames(30, 70);
  }
  save.LcfgPlayer->UpdateFacing();
  save.LcfgMonster->UpdateFacing();

  // Must be set before the start pages run, and stays set so that UpdateFrame keeps driving the
  // interpreter during the fight.
  EventsEnabled = true;
  RunBattleEvents(nullptr, btBattleStart);
  BattleMessageWindow.Hide();
  CommandWindow.SetCursorVisible(false);
  StatusWindow.SetupLayout();
  if (Layout() == 0) {
    EnemyTargetWindow.SetupLayout();
    EnemyTargetWindow.SetCursorVisible(false);
  }
  // Leaves room for the party command window, which is 76 wide and stands at x 0.
  if (Layout() == 1) StatusWindow.X = 76;
  if (Layout() != 0) {
    if (SmallWindows()) {
      PartyCommandWindow.Setup(0, 172, 76, 68, false);
      PartyCommandWindow.RowHeight = 15;
      PartyCommandWindow.MarginTop = 2;
    } else {
      PartyCommandWindow.Setup(0, 160, 76, 80, false);
      PartyCommandWindow.RowHeight = 16;
      PartyCommandWindow.MarginTop = 8;
    }
    PartyCommandWindow.ItemCount = 3;
    PartyCommandWindow.SetIndex(0);
    PartyCommandWindow.SetCursorVisible(true);
    PartyCommandWindow.Refresh();
    PartyCommandWindow.SetActive(true);
  }
  SetPhase(bpPartyCommand);
}

void TLcfBattleScene::ShowBoxMessage(const std::string& text, int32_t minimum, int32_t maximum) {
  BattleMessageWindow.Reset();
  BattleMessageWindow.SetLine(0, text);
  RunFrames(minimum, maximum);
  BattleMessageWindow.Hide();
}

// ---- frames

void TLcfBattleScene::RunFrames(int32_t minimum, int32_t maximum) {
  TMultiInput& input = services_.Game.GameInput;
  WindowsPaused = false;
  Display().ResetTiming();
  for (int32_t i = 0; i < maximum; ++i) {
    input.Update();
    if (i >= minimum && (Held(ibDecision) || Held(ibShift))) break;
    UpdateFrame();
    RunFrame();
  }
  // Holding cancel stretches the wait for as long as the button is down. The battle goes on
  // updating, but WindowsPaused keeps the command windows still.
  for (;;) {
    input.Update();
    if (!Held(ibCancel)) break;
    WindowsPaused = true;
    UpdateFrame();
    RunFrame();
  }
  WindowsPaused = false;
  // Clears the input so that the press that shortened the wait does not also operate a window in
  // the next frame.
  input.Flush();
}

// Advances the battle logic by one frame without drawing. It is also called from the nested loops
// of events, waits and slides, so it can be active several times on the stack. Any call may end in
// ELcfBattleEnd, thrown by EndBattle, which skips the rest of the frame.
void TLcfBattleScene::UpdateFrame() {
  TLcfgSaveData& save = Save();
  save.LcfgScreen->Update();
  save.LcfgPlayer->UpdateBattle();
  save.LcfgMonster->UpdateBattle();

  TLcfgBattleScripter& events = *save.LcfgBattleScripter;
  IMessageWindow& message = save.Hooks.Message();
  if (EndStateValue == beFighting) {
    // A pending defeat or victory counts EndCountdown down before its sequence starts, leaving
    // time for the last action to be seen. Meanwhile neither the end check nor the command windows
    // run. Each sequence changes EndStateValue first, so the frames it runs itself do not come
    // back into this branch.
    if (DefeatPending) {
      ++StatusWindow.FrameCounter;
      if (--EndCountdown < 1) DefeatSequence();
    } else if (VictoryPending) {
      if (--EndCountdown <= 0) VictorySequence();
    } else {
      CheckBattleEnd();
      // The windows take no input while an event page runs or waits, a message is open or a wait
      // is being held, so the player cannot give commands behind them.
      if (!events.IsWaiting() && !events.IsRunning() && !message.IsVisible() && !WindowsPaused) {
        // Rows are rebuilt only while the window is inactive; otherwise the list could change
        // under the cursor while the player is choosing.
        if (!EnemyTargetWindow.Active) EnemyTargetWindow.RebuildRows();
        EnemyTargetWindow.Update();
        CommandWindow.Update();
        StatusWindow.Update();
        PartyCommandWindow.Update();
        SkillWindow.Update();
        ItemWindow.Update();
        AllyTargetWindow.Update();
      }
    }
  } else if (EndStateValue == beVictory) {
    StatusWindow.Update();
  }

  if (!events.IsWaiting()) {
    BattleMessageWindow.Update();
    // The message window is known here only by its interface, so it is updated only if the object
    // is also a TLcfWindow.
    if (auto* window = dynamic_cast<TLcfWindow*>(&message)) window->Update();
  }
  // A page the battle waits for runs even after a key-input wait cleared the flag.
  if ((EventsEnabled || runningEvents_ > 0) && !AnyBattleAnimationRuns()) events.Update();
  for (auto& layer : BackdropLayers) layer->UpdateAutoScroll();

  // A timer that ran in battle and shows 0 after this frame ends the battle.
  TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  // The running state is taken before UpdateTimers, so a timer that stops on reaching 0 in this
  // very frame still counts, while one that was already stopped at 0 does not end the battle.
  const bool first = party.Timer1Running && party.Timer1InBattle;
  const bool second = party.Timer2Running && party.Timer2InBattle;
  if (first || second) {
    party.UpdateTimers();
    if ((first && party.GetTimer1Seconds() == 0) || (second && party.GetTimer2Seconds() == 0)) EndBattle(brAbort);
  }

  // F9 in test play: the debug scene runs on top of the battle until it hands back.
  TLcfScene* debug = ProgramScene(ssDebug);
  if (save.Hooks.TestPlay && debug && services_.Game.GameInput.IsKeyDown(VK_F9)) {
    TLcfgSystem& system = services_.System;
    system.SceneState = ssDebug;
    // The battle is frozen in this loop, since only the debug scene is updated. It ends as soon as
    // SceneState is no longer ssDebug; when the program lags, drawing is skipped but the update is
    // not.
    for (;;) {
      services_.Game.GameInput.Update();
      debug->Update();
      if (system.SceneState != ssDebug) break;
      if (!Lagging()) {
        debug->Draw();
        Display().Present();
      }
      Display().WaitFrame();
    }
  }
}

// Marks the end rather than carrying it out: defeat and victory only set a pending flag and a
// countdown for UpdateFrame. Once either flag is set, later calls return at once, so the outcome
// cannot change and the countdown is not restarted.
void TLcfBattleScene::CheckBattleEnd() {
  if (EndStateValue != beFighting || DefeatPending || VictoryPending) return;
  bool anyPresent = false;
  bool allBlocked = true;
  for (int32_t i = 0; i < MemberCount(); ++i) {
    const TLcfgPlayerItem* hero = Member(i);
    if (!hero) continue;
    if (hero->Present) anyPresent = true;
    if (!hero->HasBlockingCondition()) allBlocked = false;
  }
  // Throws, so the defeat test below is not reached. For an empty party allBlocked would still be
  // true, and this order makes the result an escape rather than a defeat.
  if (!anyPresent) EndBattle(brEscape);
  // Defeat is tested before victory and returns, so if both sides fall together the party loses.
  // It needs every member to have a blocking condition; one without is enough to go on.
  if (allBlocked) {
    DefeatPending = true;
    EndCountdown = kBattleEndDelay;
    return;
  }
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    if (Enemy(i)->IsAlive()) return;
  }
  VictoryPending = true;
  EndCountdown = kBattleEndDelay;
  EnemyTargetWindow.SetupLayout();
}

// Runs the troop's pages for one timing to their end, one after another, until StartPage finds
// none to start. Frames go on meanwhile, so the call can last long and can throw. The after-action
// timing is dropped altogether when a message or another page is still busy.
void TLcfBattleScene::RunBattleEvents(TLcfgUnitItem* battler, int32_t timing) {
  TLcfgBattleScripter& events = *Save().LcfgBattleScripter;
  if (timing == btAfterAction && (BattleMessageWindow.IsVisible() || Save().Hooks.Message().IsVisible() ||
                                  events.IsWaiting() || events.IsRunning())) {
    return;
  }
  CheckBattleEnd();
  // UpdateFrame drives the interpreter while this is above 0. It is a counter because calls can
  // nest, and the guard below lowers it even when ELcfBattleEnd is thrown.
  ++runningEvents_;
  struct TLeave {
    int32_t& count;
    ~TLeave() { --count; }
  } leave{runningEvents_};
  for (;;) {
    Display().ResetTiming();
    while (events.IsRunning()) {
      // An event may have switched to the game over scene. Waiting on would keep the battle alive
      // behind it, so the exception unwinds to Update.
      if (services_.System.SceneState == ssGameOver) throw ELcfBattleEnd();
      OneFrame();
    }
    if (services_.System.SceneState == ssGameOver) throw ELcfBattleEnd();
    CheckBattleEnd();
    events.StartPage(TroopId, timing, battler);
    if (!events.IsRunning()) break;
  }
}

void TLcfBattleScene::ShowPoolMessages() {
  MessageLine = 0;
  TLcfMessagePool& pool = services_.Game.MessagePool;
  IMessageWindow& window = Save().Hooks.Message();
  Display().ResetTiming();
  // This loop takes nothing out of the pool itself, so it depends on ShowPoolBanner consuming
  // entries. A banner that leaves no line in the window is passed over instead of being waited
  // for.
  while (pool.Count() > 0) {
    services_.System.MessageFromEvent = 0;
    ShowPoolBanner(pool, window);
    if (window.LineCount() == 0) continue;
    while (window.IsVisible() && !window.IsClosing()) OneFrame();
  }
  window.Hide();
}

// ---- the queue

void TLcfBattleScene::EnqueueHero(int32_t partyIndex) {
  TLcfgPlayerItem* hero = Member(partyIndex);
  if (!hero) return;
  Save().LcfgPartyInfo->CountTurn();
  hero->CountTurn();
  const TLcfgUnitActItem& action = hero->Action;
  // The sub-kind counts whatever the kind: a chosen skill or item carries sub-kind 0, so one without a
  // target (a switch) is queued too.
  const bool queuedSubKind = action.Basic == baAttack || action.Basic == baDefend || action.Basic == baEscape ||
                             action.Basic == baEscapeFailed || action.Basic == baChangeRow;
  if (action.Scope != tsNone || queuedSubKind || action.Kind == akAuto) {
    // A hero still waiting in the queue (its last action refused) keeps its place.
    if (!InQueue(*hero)) ActionQueue.push_back(hero);
    if (hero->Action.Kind == akAuto) hero->ChooseAutoAction();
    CommandWindow.SetCursorVisible(false);
    // Takes the hero out of the command order and closes the gap. With an order of 2, 0, 3, -1 and
    // party index 0, the result is 2, 3, -1, -1. Only a hero found there has its gauge emptied and
    // is marked as waiting, which stops RunGauges from filling it.
    const auto at = std::find(CommandOrder.begin(), CommandOrder.begin() + 4, partyIndex);
    if (at != CommandOrder.begin() + 4) {
      std::copy(at + 1, CommandOrder.begin() + 4, at);
      CommandOrder[3] = -1;
      hero->ActionGauge = 0;
      hero->WaitingMark = 1;
    }
  }
  Save().LcfgBattleScripter->ClearPageFlags();
}

// An enemy that is not present still has its turn counted, but is neither queued nor given an
// action.
void TLcfBattleScene::EnqueueEnemy(int32_t enemyIndex) {
  TLcfgMonsterItem* enemy = Enemy(enemyIndex);
  if (!enemy) return;
  Save().LcfgPartyInfo->CountTurn();
  enemy->CountTurn();
  if (enemy->Present) {
    if (!InQueue(*enemy)) ActionQueue.push_back(enemy);
    enemy->ChooseAction();
  }
  Save().LcfgBattleScripter->ClearPageFlags();
}

// Handles only the battler at the front, one per call. If ExecuteAction returns false the battler
// stays in front with its action kept, and the next call tries again, before-action pages
// included.
void TLcfBattleScene::ExecuteQueue() {
  if (DefeatPending || VictoryPending || ActionQueue.empty()) return;
  TLcfgUnitItem* battler = ActionQueue.front();
  RunBattleEvents(battler, btBeforeAction);
  // A page may have sent the battler away.
  if (ActionQueue.empty() || ActionQueue.front() != battler) return;
  if (!ExecuteAction(*battler)) return;
  if (battler->IsMonster()) RunBattleEvents(battler, btAfterAction);
  // A basic defend is the one action that is kept, so the battler still counts as defending after
  // its turn has left the queue. Any other kind is cleared.
  if (!(battler->Action.Kind == akBasic && battler->Action.Basic == baDefend)) battler->Action.Kind = akNone;
  if (battler->IsMonster()) {
    battler->WaitingMark = 0;
    EventsEnabled = true;
  }
  // Removed by identity, not by taking the front, because the action and its pages may have
  // changed the queue in the meantime.
  RemoveFromQueue(*battler);
  CheckBattleEnd();
}

void TLcfBattleScene::CleanCommandOrder() {
  // Entries naming no member go at once.
  for (int32_t i = 0; i < 4;) {
    const int32_t index = CommandOrder[static_cast<size_t>(i)];
    if (index != -1 && !Member(index)) {
      std::copy(CommandOrder.begin() + i + 1, CommandOrder.begin() + 4, CommandOrder.begin() + i);
      CommandOrder[3] = -1;
    } else {
      ++i;
    }
  }
  if (CommandOrder[0] < 0) return;
  // At most one hero who cannot act is removed per call. With 1, 3, 0, -1 and member 3 unable to
  // act, the order becomes 1, 0, -1, -1; a second such hero goes on the next call.
  for (int32_t i = 0; i < 4; ++i) {
    const TLcfgPlayerItem* hero = Member(CommandOrder[static_cast<size_t>(i)]);
    if (hero && !hero->CanAct()) {
      std::copy(CommandOrder.begin() + i + 1, CommandOrder.begin() + 4, CommandOrder.begin() + i);
      CommandOrder[3] = -1;
      return;
    }
  }
}

// ---- escape

bool TLcfBattleScene::CanPartyEscape() const {
  return CanEscapeFlag && Save().LcfgPartyInfo->TurnCount == 0 &&
         (FirstStrikeFlag || Condition == bcInitiative || Condition == bcSurround);
}

bool TLcfBattleScene::CanHeroEscape() const { return CanEscapeFlag && Condition >= 0 && Condition <= 3; }

// Succeeds when the roll is below EscapeChance or the party has the first strike. At a chance of
// 45, a roll of 44 succeeds and 45 fails; the failure raises the chance to 55 for the next try.
bool TLcfBattleScene::TryEscape() {
  const int32_t r = services_.Game.Random.Random(100);
  if (r < EscapeChance || FirstStrikeFlag) {
    for (int32_t i = 0; i < MemberCount(); ++i) {
      if (TLcfgPlayerItem* hero = Member(i)) hero->Action.Kind = akNone;
    }
    // The heroes' actions are cleared first, so none of them carries a leftover command into the
    // escape.
    StartEscape();
    return true;
  }
  ShowBoxMessage(services_.Game.DataBase.LcfVocabulary.Term4, 10, 30);
  EscapeChance += 10;
  return false;
}

// Only starts the escape: the phase is set and the heroes able to move begin to run. The battle
// itself ends from the bpEscape case in Update.
void TLcfBattleScene::StartEscape() {
  PlaySound(services_.System.GetEscapeSound());
  SetPhase(bpEscape);
  for (int32_t i = 0; i < MemberCount(); ++i) {
    TLcfgPlayerItem* hero = Member(i);
    if (hero && !hero->HasBlockingCondition()) hero->MotionState = hmRunAway;
  }
}

// ---- the scene's update

void TLcfBattleScene::Update() {
  // The end of a battle leaves through ELcfBattleEnd, because it can be reached deep inside nested
  // event or wait loops. The exception unwinds all of them to this point, where no local pointer
  // to a battler is left.
  try {
    if (!Started) Start();
    UpdateFrame();
    switch (Phase) {
      case bpPartyCommand: PartyCommandDecision(); break;
      case bpGaugeRun:
        // Going back to the party command undoes EnterGaugeRun. The phase changes only after the
        // slide, whose frames still run under bpGaugeRun. Layout 0 has no party command window, so
        // there the request has no effect here and the queue goes on.
        if (StatusWindow.CancelRequested && Layout() != 0) {
          PlaySound(services_.System.GetCancelSound());
          PartyCommandWindow.Refresh();
          StatusWindow.SetCursorVisible(false);
          if (Layout() == 2) CommandWindow.Hide();
          SlideIn();
          PartyCommandWindow.SetActive(true);
          Phase = bpPartyCommand;
          StatusWindow.CancelRequested = false;
        } else {
          ExecuteQueue();
        }
        break;
      case bpActorCommand: ExecuteQueue(); break;
      case bpEscape:
        for (int32_t i = 0; i < MemberCount(); ++i) {
          if (TLcfgPlayerItem* hero = Member(i)) hero->Action.Kind = akNone;
        }
        PlaySound(services_.System.GetEscapeSound());
        RunFrames(10, 30);
        // EndBattle throws, so control does not fall through into the default case.
        EndBattle(brEscape);
      default: break;
    }
  } catch (const ELcfBattleEnd&) {
    // The troop and the interpreter's frames go only now that nothing points at them.
    if (releasePending_) {
      releasePending_ = false;
      ReleaseBattle();
    }
  }
}

void TLcfBattleScene::PartyCommandDecision() {
  // This layout shows no party commands, so the battle passes straight on to the gauge run.
  if (Layout() == 0) {
    ActorIndex = -1;
    EnterGaugeRun();
    return;
  }
  if (!Pressed(ibDecision) || !PartyCommandWindow.Active) return;
  switch (PartyCommandWindow.Index) {
    case 0:
    case 1: {
      const bool automatic = PartyCommandWindow.Index == 1;
      PlaySound(services_.System.GetDecisionSound());
      for (int32_t i = 0; i < MemberCount(); ++i) {
        // The second command makes every member act by itself for this battle; the first puts back
        // each hero's own AutoBattle setting, undoing an earlier automatic choice.
        if (TLcfgPlayerItem* hero = Member(i)) hero->BattleAuto = automatic ? 1 : hero->AutoBattle;
      }
      AutoBattleFlag = automatic;
      ActorIndex = -1;
      SlideOut();
      EnterGaugeRun();
      break;
    }
    case 2:
      if (CanPartyEscape()) {
        PlaySound(services_.System.GetDecisionSound());
        StartEscape();
      } else {
        PlaySound(services_.System.GetBuzzerSound());
      }
      break;
    default: break;
  }
}

void TLcfBattleScene::EnterGaugeRun() {
  PartyCommandWindow.SetActive(false);
  StatusWindow.SetCursorVisible(false);
  if (CommandOrder[0] >= 0) StatusWindow.SetIndex(CommandOrder[0]);
  if (Layout() == 1) {
    // With nobody waiting, slot 0 holds -1, so the maximum falls back on the first member to give
    // the window some hero's commands to show.
    const TLcfgPlayerItem* hero = Member(std::max(CommandOrder[0], 0));
    CommandWindow.SetupFor(hero ? hero->ID : 0, 244, 160);
    CommandWindow.SetCursorVisible(false);
  }
  SetPhase(bpGaugeRun);
}

// If the window is already active only the phase is set. Setting it up again would disturb a
// choice the player is in the middle of.
void TLcfBattleScene::OpenCommandWindow(int32_t partyIndex) {
  if (!CommandWindow.Active) {
    PartyCommandWindow.SetActive(false);
    StatusWindow.SetActive(false);
    if (Layout() == 0) {
      StatusWindow.SetIndex(partyIndex);
      StatusWindow.SetCursorVisible(true);
    }
    const TLcfgPlayerItem* hero = Member(partyIndex);
    const int32_t x = Layout() == 0 ? 28 : Layout() == 2 ? 0 : 244;
    const int32_t y = Layout() == 2 ? 80 : 160;
    CommandWindow.SetupFor(hero ? hero->ID : 0, x, y);
    CommandWindow.SetCursorVisible(true);
    CommandWindow.SetActive(true);
  }
  SetPhase(bpActorCommand);
}

void TLcfBattleScene::SlideOut() {
  if (Layout() == 0) return;
  Display().ResetTiming();
  // Nine steps of 8 pixels. The party command window goes from -12 to -76, its full width off the
  // screen, while the status window ends at 0 and the command window at 244, the x that
  // EnterGaugeRun and OpenCommandWindow also use.
  for (int32_t i = 1; i <= 9; ++i) {
    PartyCommandWindow.X = -8 * i - 4;
    StatusWindow.X = -8 * i + 72;
    CommandWindow.X = -8 * i + 316;
    UpdateFrame();
    RunFrame();
  }
  services_.Game.GameInput.Flush();
}

void TLcfBattleScene::SlideIn() {
  if (Layout() == 0) return;
  Display().ResetTiming();
  // The way back: the last step, at 0, puts the windows at 0, 76 and 320, their places before
  // SlideOut.
  for (int32_t n = 8; n >= 0; --n) {
    PartyCommandWindow.X = -8 * n;
    StatusWindow.X = -8 * n + 76;
    CommandWindow.X = -8 * n + 320;
    UpdateFrame();
    RunFrame();
  }
  services_.Game.GameInput.Flush();
}

// ---- the time gauges

void TLcfBattleScene::RunGauges() {
  int64_t sum = 0;
  for (int32_t i = 0; i < MemberCount(); ++i) {
    if (const TLcfgPlayerItem* hero = Member(i); hero && hero->Present) sum += hero->TLcfgUnitItem::GetAgility();
  }
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    if (const TLcfgMonsterItem* enemy = Enemy(i); enemy->Present) sum += enemy->GetAgility();
  }
  const bool animation = AnyBattleAnimationRuns();
  // In wait mode gauges grow only in the gauge run, so choosing a command costs no time. Otherwise
  // they also grow while the command windows are open. The party command and running animations
  // stop them in both modes.
  const bool mayGrow = Phase != bpPartyCommand && !animation && (!WaitMode() || Phase == bpGaugeRun);
  const auto growth = [sum](int32_t agility) {
    // A battler not counted in the sum must not divide by 0.
    const int64_t divisor = std::max<int64_t>(1, sum * 100 / (int64_t{agility} + 1));
    return static_cast<int32_t>(int64_t{kFullGauge} / divisor);
  };

  for (int32_t i = 0; i < MemberCount(); ++i) {
    TLcfgPlayerItem* hero = Member(i);
    if (!hero || !hero->CanAct()) continue;
    if (hero->WaitingMark == 0 && mayGrow) {
      hero->ActionGauge = static_cast<int32_t>(
          std::min<int64_t>(int64_t{hero->ActionGauge} + growth(hero->TLcfgUnitItem::GetAgility()), INT32_MAX));
    }
    // The gauge must pass the full mark, not just reach it, and is then set back to it. A hero who
    // found no place in the order, for instance because of an animation, therefore passes the mark
    // again with the next growth and gets another try.
    if (hero->ActionGauge > kFullGauge) {
      hero->ActionGauge = kFullGauge;
      if (!PartyAnimationRuns() && std::find(CommandOrder.begin(), CommandOrder.begin() + 4, i) == CommandOrder.begin() + 4) {
        const auto free = std::find(CommandOrder.begin(), CommandOrder.begin() + 4, -1);
        if (free != CommandOrder.begin() + 4) *free = i;
      }
    }
  }

  if (animation) return;
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    TLcfgMonsterItem* enemy = Enemy(i);
    if (!enemy->IsAlive()) continue;
    if (enemy->ActionGauge > kFullGauge && EnemiesMayActFlag) {
      // Gauge and mark are set before the enemy is queued, so it cannot become ready again while
      // it waits; ExecuteQueue clears the mark after the action.
      enemy->ActionGauge = 0;
      enemy->WaitingMark = 1;
      LastActorIdValue = -1;
      EnqueueEnemy(i);
      // One enemy at most is enqueued per call. The enemies after it are not visited, so they
      // neither act nor gain gauge in this frame.
      break;
    }
    // An enemy held back by the event command stops once its gauge is full.
    if (Phase != bpPartyCommand && enemy->WaitingMark == 0 && mayGrow && enemy->ActionGauge <= kGaugeCeiling) {
      enemy->ActionGauge += growth(enemy->GetAgility());
    }
  }
}

// ---- the end

void TLcfBattleScene::VictorySequence() {
  // Set before any frame is run: UpdateFrame then updates the status window alone and does not
  // start this sequence a second time.
  EndStateValue = beVictory;
  TLcfgSystem& system = services_.System;
  PlayWithoutFade(system, system.GetVictoryMusic());
  RunFrames(30, 30);
  BattleMessageWindow.Hide();

  int64_t exp = 0;
  int64_t gold = 0;
  std::vector<int32_t> drops;
  RandomGenerator& random = services_.Game.Random;
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    const TLcfgMonsterItem& enemy = *Enemy(i);
    // Enemies no longer present at the end give no experience, gold or item.
    if (!enemy.Present) continue;
    exp += enemy.GetExpReward();
    gold += enemy.GetGoldReward();
    if (enemy.GetDropItem() > 0 && enemy.GetDropChance() >= static_cast<int32_t>(random.Random(100))) {
      drops.push_back(enemy.GetDropItem());
    }
  }
  // Summed in 64 bits and then capped, so a large troop cannot overflow the 32-bit amounts handed
  // out below.
  exp = std::clamp<int64_t>(exp, 0, kMaxRewardExp);
  gold = std::clamp<int64_t>(gold, 0, kMaxRewardGold);

  const TLcfDataBase& db = services_.Game.DataBase;
  const TLcfVocabulary& terms = db.LcfVocabulary;
  TLcfMessagePool& pool = services_.Game.MessagePool;
  pool.Clear();
  pool.Add(terms.Term5 + "\\|");
  if (exp > 0) pool.Add(std::to_string(exp) + kHalfSpace + terms.Term7 + "\\.");
  if (gold > 0) pool.Add(terms.Term8 + kHalfSpace + std::to_string(gold) + terms.Term95 + terms.Term9 + "\\.");
  for (int32_t itemId : drops) {
    const TLcfItemItem* item = db.LcfItem.Find(itemId);
    // An item id missing from the database still gets a line, with an empty name.
    pool.Add((item ? item->Name : std::string()) + terms.Term10 + "\\.");
  }
  ShowPoolMessages();

  TLcfgPartyInfo& party = *Save().LcfgPartyInfo;
  for (int32_t i = 0; i < MemberCount(); ++i) {
    // Each member with Hp above 0 receives the full experience, not a share of it. This comes
    // after the first messages, so that the second ShowPoolMessages can show whatever the awards
    // have added to the pool.
    if (TLcfgPlayerItem* hero = Member(i); hero && hero->Hp > 0) hero->SetExp(static_cast<int32_t>(exp), true);
  }
  party.GainGold(static_cast<int32_t>(gold));
  for (int32_t itemId : drops) party.AddItem(itemId, 1);
  ShowPoolMessages();
  EndBattle(brVictory);
}

void TLcfBattleScene::DefeatSequence() {
  // With this state UpdateFrame no longer checks for the end or updates the command windows, but
  // it still updates the message window, which the loop below needs in order to finish.
  EndStateValue = beDefeat;
  TLcfgSystem& system = services_.System;
  system.PlayMusic(system.GetGameOverMusic(), false);
  RunFrames(60, 60);
  BattleMessageWindow.Hide();
  IMessageWindow& window = Save().Hooks.Message();
  window.SetupBanner();
  window.AddLine(services_.Game.DataBase.LcfVocabulary.Term6);
  Display().ResetTiming();
  while (window.IsVisible() && !window.IsClosing()) OneFrame();
  window.Hide();
  EndBattle(brDefeat);
}

// Does nothing outside a running battle, where EndBattle would change the scene and touch the
// heroes for no reason. When it does act it throws, so a caller must let ELcfBattleEnd pass up to
// Update.
void TLcfBattleScene::AbortBattle() {
  // Only a running battle can be aborted.
  if (services_.System.SceneState != ssBattle || !Started || EndStateValue == beEnded) return;
  EndBattle(brAbort);
}

// Ends the battle for every result and never returns normally. The order matters: the result is
// stored first, the erase transition runs while the battle picture still stands, then the fields
// are reset and the next scene is chosen.
void TLcfBattleScene::EndBattle(int32_t result) {
  TLcfgSaveData& save = Save();
  TLcfgSystem& system = services_.System;
  ResultCellValue.Write(result);
  TLcfgPlayer& heroes = *save.LcfgPlayer;
  // Goes through all heroes and not just the current party, so one who left the party during the
  // battle is cleared too.
  for (int32_t i = 0; i < heroes.Count(); ++i) heroes.Items(i)->ClearBattleState();

  TransitionOut(system.GetBattleEndEraseTransition());
  ResetFields();
  // The troop and interpreter cannot be cleared here, because this call may come from one of the
  // interpreter's own pages or from the middle of an action. The flag tells Update to do it after
  // unwinding.
  releasePending_ = true;
  EndStateValue = beEnded;
  save.LcfgScreen->StopFlash();

  const TLcfBattle& settings = services_.Game.DataBase.LcfBattle;
  if (BattleTest) {
    RunFrames(30, 30);
    system.SceneState = ssGameOver;
  } else if (result == brDefeat && !CanLose && (StartedByEvent || !ContinuesAfterDefeat(settings))) {
    system.SceneState = ssGameOver;
  } else {
    TLcfgPartyInfo& party = *save.LcfgPartyInfo;
    party.CountBattle();
    if (result == brVictory) party.CountVictory();
    if (result == brEscape) party.CountEscape();
    if (result == brDefeat) party.CountDefeat();
    save.Links().RefreshEventPages();
    system.SceneState = ssField;
    const TLcfDataBase& db = services_.Game.DataBase;
    for (int32_t i = 0; i < MemberCount(); ++i) {
      TLcfgPlayerItem* hero = Member(i);
      if (!hero) continue;
      for (int32_t slot = 1; slot <= 4; ++slot) {
        const TLcfItemItem* item = db.LcfItem.Find(hero->GetEquipment(slot));
        // Only armour whose condition setting is 1 counts here. For each condition flagged on it
        // the hero loses that condition, provided the condition's Field2 is 0; other conditions
        // stay after the battle.
        if (!item || !item->IsArmor() || ConditionSetting(*item) != 1) continue;
        for (int32_t id = 1; id <= db.LcfStatus.Count(); ++id) {
          const TLcfStatusItem* condition = db.LcfStatus.Find(id);
          if (condition && condition->Field2 == 0 && item->GetConditionFlag(id)) hero->RemoveCondition(id);
        }
      }
    }
    IFieldScene& field = save.Hooks.Field();
    // Only battles not started by an event use the database's defeat handling. The teleport and
    // the common event are independent: either, both or neither may apply, and the teleport is
    // carried out first.
    if (result == brDefeat && !StartedByEvent) {
      if (DefeatTeleports(settings)) {
        field.ReserveTeleport(DefeatMap(settings), DefeatX(settings), DefeatY(settings), DefeatFacing(settings));
        field.ExecuteTeleport();
      }
      if (DefeatCommonEvent(settings) > 0 && db.LcfCommonEvent.Find(DefeatCommonEvent(settings))) {
        save.LcfgScripter->CallCommonEvent(DefeatCommonEvent(settings));
      }
    }
    PlayWithoutFade(system, system.BattleReturnMusic);
    if (!SkipMapShow) field.TransitionIn(system.GetBattleEndShowTransition());
    field.ReturnedFromBattle();
  }
  // Thrown on every path, so no code after a call of EndBattle runs, and loops still waiting on
  // the battle are left at once.
  throw ELcfBattleEnd();
}

}  // namespace kestrel

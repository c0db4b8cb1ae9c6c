// The battle's windows: party status with the gauges and the ready-hero cursor, the enemy list, the
// message box, the party and hero commands, and the choice loops that turn a command into an action.
#include <algorithm>
#include <cstdio>

#include "database/BattleSettingNames.h"
#include "database/DataBaseObj.h"
#include "gamestate/Assertion.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_Battle.h"

namespace kestrel {

namespace {

// The 32-byte buffer bounds the result, so longer text is cut off instead of overrunning. The
// format must take exactly one 32-bit integer.
std::string Formatted(const char* format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Compared with a command's Type, not with its id. DrawItem uses it to grey the entry and Update
// to select the escape branch.
constexpr int32_t kEscapeCommand = 5;

}  // namespace

// ---- status

TLcfBattleStatusWindow::TLcfBattleStatusWindow(TSceneServices& services, TLcfBattleScene& scene, bool runsGauges)
    : TLcfWindow(services), scene_(scene), runsGauges_(runsGauges) {}

// Both heights end at y 240: 172 + 68 or 160 + 80. Layout 0 leaves the left 104 pixels to the
// enemy list, the others leave 76 for the command window. Callers that need the box at the left
// edge set X to 0 after this call, because Setup places it again each time.
void TLcfBattleStatusWindow::SetupLayout() {
  const bool small = scene_.SmallWindows();
  const int32_t y = small ? 172 : 160;
  const int32_t height = small ? 68 : 80;
  if (scene_.Layout() == 0) {
    Setup(104, y, 216, height, false);
  } else {
    Setup(76, y, 244, height, false);
  }
  RowHeight = small ? 15 : 16;
  MarginTop = small ? 2 : 8;
  ItemCount = scene_.MemberCount();
  Refresh();
}

void TLcfBattleStatusWindow::Refresh() {
  ItemCount = std::max(ItemCount, 0);
  TLcfWindow::Refresh();
}

// Layout 2 draws no text rows, since Draw paints faces and numbers there. Layout 0 stops after the
// current HP; the wider box also gets SP and the maximum HP. "/%4d" starts at 168, right behind
// the four digits that start at 144.
void TLcfBattleStatusWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfgPlayerItem* hero = scene_.Member(index);
  if (!hero || scene_.Layout() == 2) return;
  DrawText(x, y, false, kNormalColor, hero->GetName());
  DrawText(x + 76, y, false, hero->GetConditionColor(), hero->GetConditionName());
  if (scene_.Layout() == 0) {
    DrawText(x + 132, y, false, hero->GetHpColor(), Formatted("%4d", hero->Hp));
    return;
  }
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  DrawText(x + 132, y, false, kSystemColor, terms.Term129);
  DrawText(x + 198, y, false, kSystemColor, terms.Term130);
  DrawText(x + 144, y, false, hero->GetHpColor(), Formatted("%4d", hero->Hp));
  DrawText(x + 210, y, false, hero->GetSpColor(), Formatted("%3d", hero->Sp));
  DrawText(x + 168, y, false, kNormalColor, Formatted("/%4d", hero->GetMaxHp()));
}

void TLcfBattleStatusWindow::MoveCursor() {
  if (!runsGauges_ || scene_.Layout() == 0) {
    TLcfWindow::MoveCursor();
    return;
  }
  // Only heroes whose gauge is full can be chosen.
  const uint32_t keys = Input().Repeat;
  // With no members the modulo below would divide by zero, so this return has to come first.
  const int32_t count = scene_.MemberCount();
  if (count <= 0) return;
  int32_t step = 0;
  if (keys & ButtonBit(ibDown)) step = 1;
  // Up is tested last and so wins when both keys are down.
  if (keys & ButtonBit(ibUp)) step = -1;
  if (step == 0) return;
  for (int32_t n = 1; n < count; ++n) {
    // The remainder of a negative number is negative in C++, hence the added count. With four
    // members, Index 0 and Up, -1 % 4 is -1 and becomes 3. The loop ends before n reaches count,
    // so the cursor stays put when no other gauge is full.
    const int32_t at = ((Index + step * n) % count + count) % count;
    const TLcfgPlayerItem* hero = scene_.Member(at);
    if (hero && hero->ActionGauge >= kFullGauge) {
      SetIndex(at);
      return;
    }
  }
}

// Runs the battle's clock as well as the window: the instance built with runsGauges advances the
// gauges and then looks for a hero to command. Each early return below therefore also holds the
// gauges for that frame.
void TLcfBattleStatusWindow::Update() {
  TLcfWindow::Update();
  if (!runsGauges_ || scene_.EndStateValue != beFighting) return;
  // One member without a blocking condition is enough to go on. If all are blocked, or there are
  // no members, neither the gauges nor the hero choice run from here.
  bool anyFree = false;
  for (int32_t i = 0; i < scene_.MemberCount(); ++i) {
    if (const TLcfgPlayerItem* hero = scene_.Member(i); hero && !hero->HasBlockingCondition()) anyFree = true;
  }
  if (!anyFree) return;

  const int32_t layout = scene_.Layout();
  TLcfgPlayerItem* cursorHero = scene_.Member(Index);
  if (layout != 0 && CursorVisible && Active && cursorHero) {
    // The flash starts at once when the cursor reaches another hero and is renewed every 30 frames
    // while it stays. Setting FlashedHero to -1 below makes the next selection flash immediately,
    // even on the same hero.
    if (Index != FlashedHero || FrameCounter % 30 == 0) cursorHero->StartFlash(31, 31, 31, 24, 16);
    FlashedHero = Index;
  } else {
    FlashedHero = -1;
  }

  if (scene_.BattleEventRunning() || !IsOpen()) return;
  if (layout != 0) {
    if ((Input().Trigger & ButtonBit(ibCancel)) && scene_.Phase == bpGaugeRun) {
      // The request outlives this frame: while it is set, the return below keeps the gauges still
      // in every phase except bpPartyCommand.
      CancelRequested = true;
      SetCursorVisible(false);
    }
    if (scene_.Phase != bpPartyCommand && CancelRequested) return;
  }
  scene_.RunGauges();
  // The phase is read after RunGauges, so a change made by that call counts in this same frame.
  // The order is cleaned before ChooseHero because that method takes order[0] as the next hero
  // waiting.
  if (scene_.Phase == bpGaugeRun) {
    scene_.CleanCommandOrder();
    ChooseHero();
  }
}

// Hands the turn to a waiting hero. Layout 0 takes the front of CommandOrder without asking; the
// other layouts let the player pick with the cursor, and the command window previews the hero
// under it.
void TLcfBattleStatusWindow::ChooseHero() {
  const int32_t layout = scene_.Layout();
  const std::array<int32_t, kBattleCommandOrder>& order = scene_.CommandOrder;
  if (layout == 0) {
    if (scene_.CommandWindow.Active) {
      scene_.SetPhase(bpActorCommand);
    } else if (order[0] >= 0) {
      scene_.ActorIndex = order[0];
      scene_.Actor = scene_.Member(order[0]);
      scene_.OpenCommandWindow(order[0]);
    }
    return;
  }
  if (Active) {
    // Heroes that act on their own or under a restriction are taken first, in waiting order and
    // without a key press. The decision key is looked at only if there is none.
    int32_t taken = -1;
    for (int32_t i = 0; i < 4 && taken < 0; ++i) {
      const TLcfgPlayerItem* hero = scene_.Member(order[static_cast<size_t>(i)]);
      if (hero && hero->IsAlive() && (hero->BattleAuto || hero->HasRestriction2() || hero->HasRestriction3())) {
        taken = order[static_cast<size_t>(i)];
      }
    }
    if (taken < 0 && (Input().Trigger & ButtonBit(ibDecision))) {
      // The gauge is checked here too, because the cursor can be placed by SetIndex and not just
      // by MoveCursor, which does its own check. A hero who is not ready gives no sound and no
      // choice.
      if (const TLcfgPlayerItem* hero = scene_.Member(Index); hero && hero->ActionGauge >= kFullGauge) {
        taken = Index;
        System().PlaySound(System().GetDecisionSound());
      }
    }
    if (taken >= 0) {
      SetIndex(taken);
      SetCursorVisible(false);
      // ActorIndex and Actor are a pair and must name the same member: the command window acts on
      // Actor, while the settlement looks up ActorIndex in CommandOrder.
      scene_.ActorIndex = taken;
      scene_.Actor = scene_.Member(taken);
      scene_.OpenCommandWindow(taken);
      return;
    }
  }
  // These match the command window's places: the left edge at y 80 in layout 2, and x 244
  // otherwise, where its width of 76 ends at 320.
  const int32_t x = layout == 2 ? 0 : 244;
  const int32_t y = layout == 2 ? 80 : 160;
  if (order[0] < 0) {
    SetCursorVisible(false);
  } else if (!Active) {
    // The first waiting hero receives the cursor, and the command window shows that hero's
    // commands before anything is decided. The branch after this one refreshes the preview when Up
    // or Down is pressed.
    SetIndex(order[0]);
    SetCursorVisible(true);
    SetActive(true);
    const TLcfgPlayerItem* hero = scene_.Member(order[0]);
    scene_.CommandWindow.SetupFor(hero ? hero->ID : 0, x, y);
  } else if (const TLcfgPlayerItem* hero = scene_.Member(Index);
             hero && (Input().Repeat & (ButtonBit(ibDown) | ButtonBit(ibUp)))) {
    scene_.CommandWindow.SetupFor(hero->ID, x, y);
  }
}

// ---- enemies

TLcfBattleMonsterWindow::TLcfBattleMonsterWindow(TSceneServices& services, TLcfBattleScene& scene)
    : TLcfWindow(services), ConditionStrip(services), scene_(scene) {}

// The rows are rebuilt first because ItemCount and the drawing depend on them. Outside layout 0
// the box is placed at y 256, below the 240 where the status windows end, yet its index still
// selects the target.
void TLcfBattleMonsterWindow::SetupLayout() {
  RebuildRows();
  const bool small = scene_.SmallWindows();
  if (scene_.Layout() == 0) {
    Setup(0, small ? 172 : 160, 104, small ? 68 : 80, false);
  } else {
    Setup(0, 256, 32, 80, false);
  }
  RowHeight = small ? 15 : 16;
  MarginTop = small ? 2 : 8;
  ItemCount = static_cast<int32_t>(Rows.size());
  SetIndex(Index);
  Refresh();
}

// Rows maps a list row to an enemy index, leaving out enemies that are absent or have no HP. With
// enemies 0, 1 and 2 and enemy 1 defeated, Rows is {0, 2}, so row 1 means enemy 2. The top
// conditions are collected here for the condition strip.
void TLcfBattleMonsterWindow::RebuildRows() {
  Rows.clear();
  for (int32_t i = 0; i < scene_.EnemyCount(); ++i) {
    TLcfgMonsterItem* enemy = scene_.Enemy(i);
    if (!enemy->Present || enemy->Hp <= 0) continue;
    enemy->CollectTopConditions();
    Rows.push_back(i);
  }
  ItemCount = static_cast<int32_t>(Rows.size());
}

void TLcfBattleMonsterWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Rows.size()) return;
  if (const TLcfgMonsterItem* enemy = scene_.Enemy(Rows[static_cast<size_t>(index)])) {
    DrawText(x, y, false, kNormalColor, enemy->GetName());
  }
}

void TLcfBattleMonsterWindow::Hide() {
  TLcfWindow::Hide();
  ConditionStrip.Hide();
}

// Translates the cursor row into an enemy index; never use Index itself as a target. Gives -1 when
// the list is empty or the cursor lies beyond it.
int32_t TLcfBattleMonsterWindow::SelectedEnemy() const {
  return Index >= 0 && static_cast<size_t>(Index) < Rows.size() ? Rows[static_cast<size_t>(Index)] : -1;
}

// Zero entries in TopConditions are empty places, so only a positive id counts. No selected enemy
// gives false.
bool TLcfBattleMonsterWindow::HasShownConditions() const {
  const TLcfgMonsterItem* enemy = scene_.Enemy(SelectedEnemy());
  return enemy && std::any_of(enemy->TopConditions.begin(), enemy->TopConditions.end(), [](int32_t id) { return id > 0; });
}

// ---- message box

void TLcfBattleMessageWindow::Reset() {
  // Tall enough for its four lines (16 apart from y 8) and the frame below them: a 32-high box would
  // cut off every line but the first.
  Setup(0, 0, 320, 8 + 16 * static_cast<int32_t>(Lines.size()) + 8, false);
  for (std::string& line : Lines) line.clear();
  Refresh();
}

// Accepts 0 to 3; another index is reported through AssertionFailed. Each call redraws the whole
// box, so the other lines keep their text.
void TLcfBattleMessageWindow::SetLine(int32_t i, const std::string& text) {
  if (i < 0 || i > 3) AssertionFailed("LS_Battle");
  Lines[static_cast<size_t>(i)] = text;
  Refresh();
}

void TLcfBattleMessageWindow::Refresh() {
  TLcfWindow::Refresh();
  if (!IsVisible()) return;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (!Lines[i].empty()) DrawText(8, 8 + 16 * static_cast<int32_t>(i), true, kNormalColor, Lines[i]);
  }
}

// ---- party commands

TLcfPartyCommandWindow::TLcfPartyCommandWindow(TSceneServices& services, TLcfBattleScene& scene)
    : TLcfWindow(services), scene_(scene) {}

void TLcfPartyCommandWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  switch (index) {
    case 0: DrawText(x, y, false, kNormalColor, terms.Term101); break;
    case 1: DrawText(x, y, false, kNormalColor, terms.Term102); break;
    // Only the colour changes here. The entry stays in the list and can still be reached by the
    // cursor.
    case 2: DrawText(x, y, false, scene_.CanPartyEscape() ? kNormalColor : kDisabledColor, terms.Term103); break;
    default: break;
  }
}

// ---- hero commands

TLcfCommandWindow2::TLcfCommandWindow2(TSceneServices& services, TLcfBattleScene& scene)
    : TLcfWindow(services), scene_(scene) {}

// Also serves to redisplay the window for the same hero, keeping Index. The small form moves down
// by 12, so a caller's y of 160 becomes 172 and lines up with the small status window.
void TLcfCommandWindow2::SetupFor(int32_t heroId, int32_t x, int32_t y) {
  Hide();
  HeroId = heroId;
  if (scene_.SmallWindows()) {
    Setup(x, y + 12, 76, 68, false);
    RowHeight = 15;
    MarginTop = 2;
  } else {
    Setup(x, y, 76, 80, false);
    RowHeight = 16;
    MarginTop = 8;
  }
  // Counting stops at the first id that is not positive, so commands behind a gap are not offered.
  // Ids 3, 7, 0, 9 give two commands.
  int32_t commands = 0;
  if (const TLcfgPlayerItem* hero = scene_.Save().LcfgPlayer->Find(heroId)) {
    while (commands < 6 && hero->GetBattleCommand(commands) > 0) ++commands;
  }
  // The extra row is the row change, which is not one of the hero's commands. DrawItem and Update
  // both recognise it as ItemCount - 1. An unknown hero gets this row alone.
  ItemCount = commands + 1;
  SetIndex(Index);
  Refresh();
}

void TLcfCommandWindow2::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index == ItemCount - 1) {
    DrawText(x, y, false, kNormalColor, DataBase().LcfVocabulary.Term119);
    return;
  }
  const TLcfgPlayerItem* hero = scene_.Save().LcfgPlayer->Find(HeroId);
  const int32_t id = hero ? hero->GetBattleCommand(index) : 0;
  if (id <= 0) return;
  const TLcfBattleCMDItem* command = DataBase().LcfBattle.Commands.Find(id);
  if (!command) return;
  const bool refused = command->Type == kEscapeCommand && !scene_.CanHeroEscape();
  DrawText(x, y, false, refused ? kDisabledColor : kNormalColor, command->Name);
}

// Turns one key press into an action. Simple commands commit at once; attack, item and skill run a
// nested choice loop that returns only after the player has chosen or cancelled. The settlement at
// the end then queues the hero, reopens the window or drops the choice.
void TLcfCommandWindow2::Update() {
  TLcfWindow::Update();
  if (!IsOpen() || scene_.Phase != bpActorCommand || !Active) return;
  TLcfgPlayerItem* actor = scene_.Actor;
  if (!actor) return;
  TLcfgSystem& system = System();
  // The hero can lose the ability to act while the window is open. The gauges then resume without
  // any action being queued.
  if (!actor->CanAct()) {
    SetCursorVisible(false);
    SetActive(false);
    scene_.SetPhase(bpGaugeRun);
    return;
  }
  const int32_t layout = scene_.Layout();
  TLcfgUnitActItem& action = actor->Action;
  bool committed = false;
  int32_t commandId = 0;
  // No input is awaited for these heroes. commandId stays 0, and the settlement below queues them
  // like a normal choice.
  if (actor->BattleAuto || actor->HasRestriction2() || actor->HasRestriction3()) {
    action.Kind = akAuto;
    if (layout != 1) Hide();
    committed = true;
  } else if (Input().Trigger & ButtonBit(ibDecision)) {
    // Switched off before the choice loops run further frames, so an Update of this window reached
    // from inside them returns at its Active test.
    SetActive(false);
    const bool rowChange = Index == ItemCount - 1;
    commandId = rowChange ? 0 : actor->GetBattleCommand(Index);
    const TLcfBattleCMDItem* command = DataBase().LcfBattle.Commands.Find(commandId);
    bool handled = true;
    if (rowChange) {
      int32_t inRow = 0;
      bool heroInRow = false;
      for (int32_t i = 0; i < scene_.MemberCount(); ++i) {
        const TLcfgPlayerItem* hero = scene_.Member(i);
        if (hero && hero->BattleRow == hero->Facing) {
          ++inRow;
          if (hero == actor) heroInRow = true;
        }
      }
      // Refused when the actor is the only hero whose BattleRow equals Facing, so that row is not
      // emptied. With two heroes there, or with the actor in the other row, the change goes
      // through.
      if (inRow < 2 && heroInRow) {
        system.PlaySound(system.GetBuzzerSound());
        handled = false;
      } else {
        system.PlaySound(system.GetDecisionSound());
        action.Clear();
        action.Kind = akBasic;
        action.Basic = baChangeRow;
        SetCursorVisible(false);
        committed = true;
      }
    } else if (!command) {
      system.PlaySound(system.GetBuzzerSound());
      handled = false;
    } else {
      switch (command->Type) {
        case 0:
          system.PlaySound(system.GetDecisionSound());
          action.Clear();
          action.Kind = akBasic;
          action.Basic = baAttack;
          // An attack counts only once a target is picked; a cancel leaves committed false, and
          // the settlement reopens this window.
          committed = scene_.ChooseEnemyTarget();
          break;
        case 3:
          system.PlaySound(system.GetDecisionSound());
          action.Clear();
          action.Kind = akBasic;
          action.Basic = baDefend;
          SetCursorVisible(false);
          committed = true;
          break;
        case 4:
          system.PlaySound(system.GetDecisionSound());
          action.Clear();
          action.Kind = akItem;
          Hide();
          if (scene_.ChooseItem()) {
            // ChooseItem has already stored the item and its target; Kind remains akItem.
            action.Basic = baAttack;
            committed = true;
          }
          break;
        case kEscapeCommand:
          if (scene_.CanHeroEscape()) {
            system.PlaySound(system.GetDecisionSound());
            action.Clear();
            action.Kind = akBasic;
            action.Basic = baEscape;
            actor->MotionState = hmActionEnd;
            SetCursorVisible(false);
            committed = true;
          } else {
            system.PlaySound(system.GetBuzzerSound());
            handled = false;
          }
          break;
        // Every type without a case of its own opens the skill list, and the command's id is
        // handed on to the skill window.
        default:
          system.PlaySound(system.GetDecisionSound());
          action.Clear();
          action.Kind = akSkill;
          Hide();
          committed = scene_.ChooseSkill(commandId);
          break;
      }
    }
    // After a buzzer the window stays as it was and the phase does not change, so the player can
    // pick again at once. The settlement is skipped.
    if (!handled) {
      SetActive(true);
      return;
    }
    // The choice loops hide or move these windows, so they are laid out afresh whether the choice
    // succeeded or not.
    if (layout == 1) scene_.StatusWindow.Hide();
    scene_.StatusWindow.SetupLayout();
    if (layout != 0) scene_.StatusWindow.X = 0;
    if (layout == 0) {
      scene_.EnemyTargetWindow.SetupLayout();
      scene_.EnemyTargetWindow.SetCursorVisible(false);
    }
  } else if ((Input().Trigger & ButtonBit(ibCancel)) && layout != 0) {
    system.PlaySound(system.GetCancelSound());
    if (layout == 2) {
      Hide();
    } else {
      SetCursorVisible(false);
    }
    SetActive(false);
    scene_.SetPhase(bpGaugeRun);
    return;
  } else {
    return;
  }

  // Settlement.
  const auto& order = scene_.CommandOrder;
  // Frames ran during the choice, so the actor may have dropped out of the order meanwhile. In
  // that case even a finished choice is discarded and the next waiting hero becomes Actor.
  const bool waiting = std::find(order.begin(), order.begin() + 4, scene_.ActorIndex) != order.begin() + 4;
  if (!waiting) {
    SetActive(false);
    scene_.CleanCommandOrder();
    scene_.Actor = scene_.Member(order[0]);
    scene_.EnterGaugeRun();
  } else if (!committed) {
    // A cancelled choice brings back the same hero's commands, at x 28 in layout 0, at (0, 80) in
    // layout 2 and at (244, 160) in layout 1.
    const int32_t x = layout == 0 ? 28 : layout == 2 ? 0 : 244;
    SetupFor(actor->ID, x, layout == 2 ? 80 : 160);
    SetCursorVisible(true);
    SetActive(true);
    scene_.SetPhase(bpActorCommand);
  } else {
    SetActive(false);
    // The target is noted as it stands at commit time. LastCommand becomes 0 for an automatic
    // action and for a row change.
    scene_.LastTargetScopeValue = action.Scope;
    scene_.LastTargetIndexValue = action.TargetIndex;
    scene_.LastActorIdValue = actor->ID;
    actor->LastCommand = commandId;
    scene_.EnqueueHero(scene_.ActorIndex);
    scene_.EnterGaugeRun();
  }
}

// ---- choice loops

namespace {

// One choice: frames run until Decision or Cancel; answers true for Decision.
template <class Scene, class Decide>
bool RunChoice(Scene& scene, TMultiInput& input, Decide&& decide) {
  // A negative answer from decide keeps the loop going, 1 ends it with true, and 0 would end it
  // with false. Cancel is tested first and wins over Decision. The input is flushed on the way
  // out, because these loops nest and the same key press would otherwise also act in the outer
  // one.
  for (;;) {
    input.Update();
    scene.UpdateFrame();
    if (input.Trigger & ButtonBit(ibCancel)) {
      scene.CancelSound();
      input.Flush();
      return false;
    }
    if (input.Trigger & ButtonBit(ibDecision)) {
      const int32_t result = decide();
      if (result >= 0) {
        input.Flush();
        return result == 1;
      }
    }
    scene.RunFrame();
  }
}

}  // namespace

void TLcfBattleScene::CancelSound() { PlaySound(services_.System.GetCancelSound()); }

// Runs frames until the player picks an enemy or cancels. Scope and TargetIndex are written only
// on Decision, so a cancel leaves the action's target fields untouched.
bool TLcfBattleScene::ChooseEnemyTarget() {
  Display().ResetTiming();
  EnemyTargetWindow.SetupLayout();
  if (Layout() == 1) {
    StatusWindow.SetupLayout();
    StatusWindow.X = 0;
    CommandWindow.SetupFor(CommandWindow.HeroId, CommandWindow.X, CommandWindow.Y);
  }
  // Both flags hold just for the length of the loop and are cleared below on either outcome.
  ChoosingEnemy = true;
  StatusWindow.ChoosingEnemy = true;
  EnemyTargetWindow.SetCursorVisible(true);
  EnemyTargetWindow.SetActive(true);
  const bool chosen = RunChoice(*this, services_.Game.GameInput, [this] {
    PlaySound(services_.System.GetDecisionSound());
    if (Actor) {
      Actor->Action.Scope = tsOneEnemy;
      Actor->Action.TargetIndex = EnemyTargetWindow.SelectedEnemy();
    }
    return 1;
  });
  // After a cancel the status window stays hidden until the caller lays it out again, as the
  // command window's Update does.
  if (!chosen) StatusWindow.Hide();
  EnemyTargetWindow.SetActive(false);
  EnemyTargetWindow.Hide();
  ChoosingEnemy = false;
  StatusWindow.ChoosingEnemy = false;
  return chosen;
}

// The member position itself is the target, with no row table as for enemies. Whether the hero is
// alive is not tested here.
bool TLcfBattleScene::ChooseAllyTarget() {
  Display().ResetTiming();
  AllyTargetWindow.SetupLayout();
  if (Layout() != 0) AllyTargetWindow.X = 0;
  AllyTargetWindow.SetCursorVisible(true);
  AllyTargetWindow.SetActive(true);
  const bool chosen = RunChoice(*this, services_.Game.GameInput, [this] {
    PlaySound(services_.System.GetDecisionSound());
    if (Actor) {
      Actor->Action.Scope = tsOneHero;
      Actor->Action.TargetIndex = AllyTargetWindow.Index;
    }
    return 1;
  });
  AllyTargetWindow.SetActive(false);
  AllyTargetWindow.Hide();
  return chosen;
}

bool TLcfBattleScene::ChooseSkillTarget(const TLcfSkillItem& skill) {
  if (!Actor) return false;
  TLcfgUnitActItem& action = Actor->Action;
  // Types 1 to 3 need no target, so the skill is accepted without opening another window.
  if (skill.Type >= 1 && skill.Type <= 3) {
    action.Scope = tsNone;
    return true;
  }
  // Layout 0 keeps the skill list up while the target is chosen and hides it afterwards; the other
  // layouts hide it first.
  if (Layout() != 0) SkillWindow.Hide();
  bool chosen = true;
  switch (skill.Scope) {
    case 0: chosen = ChooseEnemyTarget(); break;
    case 1: action.Scope = tsAllEnemies; break;
    case 2:
      action.Scope = tsOneHero;
      // The user is the target, given as a party position and not as a hero id.
      action.TargetIndex = ActorIndex;
      break;
    case 3: chosen = ChooseAllyTarget(); break;
    case 4: action.Scope = tsAllHeroes; break;
    default: action.Scope = tsNone; break;
  }
  if (Layout() == 0) SkillWindow.Hide();
  return chosen;
}

// Shows the skill list and stays in it until a skill and its target are settled. Cancelling the
// target returns to the list; cancelling the list returns false to the command window.
bool TLcfBattleScene::ChooseSkill(int32_t commandId) {
  if (!Actor) return false;
  BattleMessageWindow.Hide();
  StatusWindow.Hide();
  EnemyTargetWindow.Hide();
  const int32_t heroId = Actor->ID;
  const auto open = [&] {
    SkillWindow.Setup(heroId, commandId);
    if (const auto it = skillChoices_.find(heroId); it != skillChoices_.end()) {
      // The scroll position is restored before the skill is selected. The memory is kept per hero
      // and holds the skill's id, not its row.
      SkillWindow.SetTopRow(it->second.first);
      SkillWindow.SelectSkill(it->second.second);
    }
    SkillWindow.SetActive(true);
  };
  Display().ResetTiming();
  open();
  const bool chosen = RunChoice(*this, services_.Game.GameInput, [&]() -> int32_t {
    const TLcfSkillItem* skill = SkillWindow.CurrentSkill();
    // Remembered before the usability test, so a refused skill or a cancelled target also brings
    // the cursor back here.
    if (skill) skillChoices_[heroId] = {SkillWindow.TopRow, skill->ID};
    if (!skill || !Actor->CanUseSkill(skill->ID)) {
      PlaySound(services_.System.GetBuzzerSound());
      return -1;
    }
    PlaySound(services_.System.GetDecisionSound());
    SkillWindow.SetActive(false);
    Actor->Action.SkillId = skill->ID;
    if (ChooseSkillTarget(*skill)) return 1;
    // Target selection in layout 1 sets the command window up again, so it is hidden before the
    // list reopens.
    CommandWindow.Hide();
    open();
    return -1;
  });
  SkillWindow.SetActive(false);
  SkillWindow.Hide();
  return chosen;
}

// Type 6 aims at the party or one hero; types 1 to 5 and 9 follow the target rules of their skill.
// Other types are accepted without setting a scope. A skill that cannot be found gives false,
// which ChooseItem treats like a cancelled target.
bool TLcfBattleScene::ChooseItemTarget(const TLcfItemItem& item) {
  if (!Actor) return false;
  if (item.Type == 6) {
    if (ActsOnWholeParty(item)) {
      Actor->Action.Scope = tsAllHeroes;
      return true;
    }
    return ChooseAllyTarget();
  }
  if ((item.Type >= 1 && item.Type <= 5) || item.Type == 9) {
    const TLcfSkillItem* skill = services_.Game.DataBase.LcfSkill.Find(item.SkillID);
    if (!skill) return false;
    return ChooseSkillTarget(*skill);
  }
  return true;
}

bool TLcfBattleScene::ChooseItem() {
  if (!Actor) return false;
  BattleMessageWindow.Hide();
  // The list is built before the item window opens on it.
  Actor->BuildBattleItemList();
  if (Layout() != 2) StatusWindow.Hide();
  EnemyTargetWindow.Hide();
  const auto open = [&] {
    ItemWindow.Setup(Actor->ID);
    // The position is shared by the whole party, unlike the skill list's memory, which is kept for
    // each hero.
    if (ItemCursor > 0) {
      ItemWindow.SetTopRow(ItemTopRow);
      ItemWindow.SetIndex(ItemCursor);
    }
    ItemWindow.SetActive(true);
  };
  Display().ResetTiming();
  open();
  const bool chosen = RunChoice(*this, services_.Game.GameInput, [&]() -> int32_t {
    ItemTopRow = ItemWindow.TopRow;
    ItemCursor = ItemWindow.Index;
    const int32_t itemId = ItemWindow.CurrentItemId();
    Actor->Action.ItemId = itemId;
    const TLcfItemItem* item = services_.Game.DataBase.LcfItem.Find(itemId);
    // An item must exist, be usable by this hero and be selectable in the window. Failing one of
    // these sounds the buzzer and stays in the list, although ItemId has already been written.
    if (!item || !Actor->CanUseItem(itemId) || !ItemWindow.CanSelect(itemId)) {
      PlaySound(services_.System.GetBuzzerSound());
      return -1;
    }
    PlaySound(services_.System.GetDecisionSound());
    ItemWindow.SetActive(false);
    if (ChooseItemTarget(*item)) return 1;
    CommandWindow.Hide();
    open();
    return -1;
  });
  ItemWindow.SetActive(false);
  ItemWindow.Hide();
  return chosen;
}

}  // namespace kestrel

// The battle's picture: backdrop, battlers in depth order, battle animations, pop-ups, weather,
// windows, the target marker, timers and the screen frame.
#include <algorithm>
#include <tuple>

#include "database/BattleSettingNames.h"
#include "database/DataBaseObj.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/SaveData.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/LS_Battle.h"

namespace kestrel {

namespace {

// Paints one battle frame from back to front, so what is drawn later covers what came before. The
// backdrop gets its screen tone first. A list of battlers sorted by depth then sets the order for
// the figures, the animations that play on a whole side one battler at a time, and the pop-ups.
// Weather, windows, target marker, timers and frame follow. The list is rebuilt on each call, and
// entries hold an index or ID, not a pointer, so each pass looks its battler up again and skips it
// if the lookup gives null.
constexpr int32_t kCell = 16;
constexpr int32_t kTimer1X = 4;
constexpr int32_t kTimer2X = 276;
constexpr int32_t kTimerY = 140;
// Where an animation is drawn when it plays once for a whole side or the whole screen; troop and
// party share this point.
constexpr int32_t kScreenAnimationX = 160;
constexpr int32_t kScreenAnimationY = 80;
constexpr int32_t kHeroMarkerShift = 24;

// Scope 1: over the whole screen.
bool PlaysOverScreen(const TLcfDataBase& database, int32_t animationId) {
  // An ID without a record counts as not covering the screen, so the animation is then placed by
  // its target alone.
  const TLcfAnimationItem* animation = database.LcfAnimation.Find(animationId);
  return animation && animation->Field9 != 0;
}

}  // namespace

// Lower keys are drawn first and end up behind. At equal keys the index is negated, so the higher
// index goes first: of enemies 0 and 2 at key 100, 2 is drawn first and 0 lies over it. Widening
// to 64 bits keeps the negation from overflowing.
bool TLcfBattleScene::CompareOrder(const TOrder& a, const TOrder& b) {
  // Ties of key and index put enemies first, so any sort gives the same picture.
  return std::make_tuple(a.Key, -int64_t{a.Index}, a.IsActor) < std::make_tuple(b.Key, -int64_t{b.Index}, b.IsActor);
}

// The Index of an entry means two things: the troop position for an enemy, the database ID for a
// hero. IsActor must be checked before using it, and a hero entry must not be passed to Member,
// which takes a party position.
std::vector<TLcfBattleScene::TOrder> TLcfBattleScene::BuildDrawList() const {
  std::vector<TOrder> list;
  for (int32_t i = 0; i < EnemyCount(); ++i) {
    const TLcfgMonsterItem* enemy = Enemy(i);
    if (enemy && enemy->IsDrawn()) list.push_back({i, enemy->GetDrawOrder(), false});
  }
  for (int32_t i = 0; i < MemberCount(); ++i) {
    if (const TLcfgPlayerItem* hero = Member(i)) list.push_back({hero->ID, hero->GetBattleBottomY(), true});
  }
  std::sort(list.begin(), list.end(), CompareOrder);
  return list;
}

void TLcfBattleScene::Draw() {
  TLcfgSaveData& save = Save();
  TLumenBoard& board = Screen();
  const TLcfDataBase& database = services_.Game.DataBase;
  TLcfgScreen& effects = *save.LcfgScreen;
  TLcfgMonster& troop = *save.LcfgMonster;
  TLcfgPlayer& heroes = *save.LcfgPlayer;

  // 1. The board and the screen's tone on the backdrops.
  board.Clear();
  effects.ApplyColors(Backdrop.ColorControl1, true);
  for (auto& layer : BackdropLayers) effects.ApplyColors(layer->Sheet.ColorControl1, true);

  // 2. The backdrop.
  const TLcfGroundItem* terrain = TerrainIdValue > 0 ? database.LcfGround.Find(TerrainIdValue) : nullptr;
  if (terrain && HasFrameBackdrop(*terrain)) {
    // The remainder keeps the grid within one cell of its place, and the extra row and column at
    // the edges fill the gap. A ShakeX of 20 gives s = 4, so columns start at -20 and the last one
    // reaches 332. The remainder takes the sign of the shake, so -20 gives -4 and a span from -12
    // to 340. DrawCell also gets the full shake.
    const int32_t s = effects.ShakeX % kCell;
    const int32_t t = effects.ShakeY % kCell;
    const bool second = HasSecondFrame(*terrain);
    for (int32_t row = -1; row <= 15; ++row) {
      for (int32_t column = -1; column <= 20; ++column) {
        const int32_t x = kCell * column - s;
        const int32_t y = kCell * row - t;
        BackdropLayers[0]->DrawCell(x, y, effects.ShakeX, effects.ShakeY);
        if (second) BackdropLayers[1]->DrawCell(x, y, effects.ShakeX, effects.ShakeY);
      }
    }
  } else if (Backdrop.Width() > 0) {
    board.Draw(effects.ShakeX, effects.ShakeY, Backdrop, Rect(0, 0, kWidth, Backdrop.Height()));
  }

  // 3. The battlers by depth.
  const std::vector<TOrder> list = BuildDrawList();
  // Returns the base type so that the choice between heroOf and enemyOf in the pop-up pass has a
  // common pointer type.
  const auto enemyOf = [&](const TOrder& entry) -> TLcfgUnitItem* { return entry.IsActor ? nullptr : Enemy(entry.Index); };
  const auto heroOf = [&](const TOrder& entry) -> TLcfgPlayerItem* {
    return entry.IsActor ? heroes.Find(entry.Index) : nullptr;
  };
  for (const TOrder& entry : list) {
    if (entry.IsActor) {
      if (TLcfgPlayerItem* hero = heroOf(entry)) hero->DrawBattler(board);
    } else if (TLcfgMonsterItem* enemy = Enemy(entry.Index)) {
      enemy->DrawBattler(board);
    }
  }

  // 4. The troop's animation, then the party's. A whole side at once (-2) is drawn once, centred.
  if (troop.BattleAnimationRunning && troop.BattleAnimationId > 0 && troop.BattleAnimation.Animation) {
    // Each animation frame lasts two counts: counters 6 and 7 both show frame 3.
    const int32_t frame = troop.BattleAnimationFrame / 2;
    const int32_t target = troop.BattleAnimationTarget;
    // Targets below -1 mean one centred drawing, -1 means one drawing on each listed enemy, and 0
    // or more is a single troop position. An animation that covers the screen is centred whatever
    // its target.
    if (target < -1 || PlaysOverScreen(database, troop.BattleAnimationId)) {
      troop.BattleAnimation.DrawCells(board, kScreenAnimationX, kScreenAnimationY, frame);
    } else if (target >= 0) {
      if (TLcfgMonsterItem* enemy = Enemy(target)) {
        enemy->DrawBattleAnimation(board, troop.BattleAnimation, troop.BattleAnimationId, frame);
      }
    } else {
      for (const TOrder& entry : list) {
        if (entry.IsActor) continue;
        if (TLcfgMonsterItem* enemy = Enemy(entry.Index)) {
          enemy->DrawBattleAnimation(board, troop.BattleAnimation, troop.BattleAnimationId, frame);
        }
      }
    }
  }
  if (heroes.BattleAnimationRunning && heroes.BattleAnimationId > 0 && heroes.BattleAnimation.Animation) {
    const int32_t frame = heroes.BattleAnimationFrame / 2;
    const int32_t target = heroes.BattleAnimationTarget;
    if (target < -1 || PlaysOverScreen(database, heroes.BattleAnimationId)) {
      heroes.BattleAnimation.DrawCells(board, kScreenAnimationX, kScreenAnimationY, frame);
    } else if (target >= 0) {
      // The target is a party position here, hence Member and not heroOf, which looks up by ID.
      if (TLcfgPlayerItem* hero = Member(target)) {
        hero->DrawBattleAnimation(board, heroes.BattleAnimation, heroes.BattleAnimationId, frame);
      }
    } else {
      for (const TOrder& entry : list) {
        if (TLcfgPlayerItem* hero = heroOf(entry)) {
          hero->DrawBattleAnimation(board, heroes.BattleAnimation, heroes.BattleAnimationId, frame);
        }
      }
    }
  }

  // 5. Pop-ups, then the weather.
  for (const TOrder& entry : list) {
    // Runs after both animations so that they can't cover the pop-ups. Only listed battlers are
    // reached, so an enemy that isn't drawn shows none.
    TLcfgUnitItem* battler = entry.IsActor ? heroOf(entry) : enemyOf(entry);
    if (battler) battler->DrawPopup(board, 0, effects.ShakeY);
  }
  effects.DrawWeather();

  // 6. The windows.
  const int32_t layout = Layout();
  StatusWindow.Draw();
  PartyCommandWindow.Draw();
  SkillWindow.Draw();
  ItemWindow.Draw();
  AllyTargetWindow.Draw();
  EnemyTargetWindow.Draw();
  const TLcfgPlayerItem* cursorHero = Member(StatusWindow.Index);
  // The command window is left out only in layout 2 while the status cursor is on a hero with
  // BattleAuto set.
  if (layout != 2 || !cursorHero || !cursorHero->BattleAuto) CommandWindow.Draw();
  // Gives way to the condition strip, which step 7 draws under the same two conditions.
  if (!ChoosingEnemy || !EnemyTargetWindow.HasShownConditions()) BattleMessageWindow.Draw();
  if (auto* box = dynamic_cast<TLcfMessageWindow*>(save.Hooks.MessageWindow)) box->Draw();

  // 7. The condition strip and the target marker while an enemy is chosen.
  TLcfSystemGraphic& graphic = *services_.System.SystemGraphic;
  if (ChoosingEnemy) {
    if (EnemyTargetWindow.HasShownConditions()) {
      EnemyTargetWindow.RefreshConditionStrip();
      EnemyTargetWindow.ConditionStrip.Draw();
    }
    const int32_t row = EnemyTargetWindow.Index;
    const int32_t enemies = static_cast<int32_t>(EnemyTargetWindow.Rows.size());
    bool marked = false;
    // The cursor counts through the enemy rows first and then the party: with 3 enemy rows, row 5
    // is party position 2. Rows holds troop positions, which need not equal the row number.
    if (row >= 0 && row < enemies) {
      if (const TLcfgMonsterItem* enemy = Enemy(EnemyTargetWindow.Rows[static_cast<size_t>(row)])) {
        // Half the sheet width is added to centre the marker: X 100 and a width of 48 give 124.
        MarkerX = enemy->X + enemy->Sheet.Width() / 2;
        MarkerY = enemy->Y;
        marked = true;
      }
    } else if (const TLcfgPlayerItem* hero = Member(row - enemies)) {
      MarkerX = hero->X - kHeroMarkerShift;
      MarkerY = hero->Y;
      marked = true;
    }
    if (marked) graphic.DrawTargetMarker(MarkerX, MarkerY, EnemyTargetWindow.FrameCounter);
  }

  // 8. Timers that run in battle.
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  if (party.Timer1Running && party.Timer1InBattle && party.Timer1Visible) {
    graphic.DrawTimer(party.Timer1Frames, kTimer1X, kTimerY);
  }
  if (party.Timer2Running && party.Timer2InBattle && party.Timer2Visible) {
    graphic.DrawTimer(party.Timer2Frames, kTimer2X, kTimerY);
  }

  // 9. The screen frame.
  if (database.LcfSystem.ShowFrame == 1) graphic.DrawFrame();
}

}  // namespace kestrel

// Drawing of the battle's own windows: the party status with its time gauges (a text box in layouts
// 0 and 1, faces with gauges and numbers in layout 2) and the enemy list's condition strip.
#include <algorithm>

#include "database/BattleSettingNames.h"
#include "database/DataBaseObj.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_Battle.h"

namespace kestrel {

namespace {

constexpr int32_t kGaugeSteps = 25;
// Gauge units per visible step; TimeGauge divides by it, so only whole steps show.
constexpr int32_t kGaugeStep = kFullGauge / kGaugeSteps;
// The scroll arrows show for 20 frames and are hidden for the next 20.
constexpr int32_t kArrowPeriod = 20;
constexpr int32_t kRebuildPeriod = 8;
// Five columns from x 8 put the last one at 8 + 4 * 54 = 224, inside the strip's width of 320.
constexpr int32_t kStripPitch = 54;

// Gauge rows of the second system picture.
constexpr int32_t kHpGauge = 0;
constexpr int32_t kSpGauge = 1;
constexpr int32_t kTimeGauge = 2;

// Keeps negative and overfull values within the 0 to 25 steps of a gauge.
int32_t GaugeValue(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kGaugeSteps)); }

int32_t TimeGauge(const TLcfgPlayerItem& hero) { return GaugeValue(hero.ActionGauge / kGaugeStep); }

// value x 25 / maximum; nothing for a maximum at or below 0.
int32_t Fraction(int32_t value, int32_t maximum) {
  if (maximum <= 0) return 0;
  // Multiplied in 64 bits before dividing, so large values cannot overflow and small fractions are
  // not lost. 130 of 200 gives 3250 / 200 = 16 steps.
  return GaugeValue(int64_t{value} * kGaugeSteps / maximum);
}

}  // namespace

// ---- status

void TLcfBattleStatusWindow::Draw() {
  if (!IsVisible()) return;
  const int32_t layout = scene_.Layout();
  const int32_t members = scene_.MemberCount();
  TLcfSystemGraphic& graphic = Graphic();

  if (layout != 2) {
    // HP, SP and conditions change without notice to this window, so the text is redrawn every
    // eighth frame. ItemCount is only raised here, never lowered.
    if (FrameCounter % kRebuildPeriod == 0) {
      ItemCount = std::max(ItemCount, members);
      Refresh();
    }
    if (ScrollOffset != 0) ComposeContents();
    const int32_t shrink = Shrink();
    // Shrink trims the top and bottom equally while the source stays full size, so the picture is
    // squeezed towards the middle.
    const TRect dest = Rect(X, Y + shrink, X + Width, Y + Height - shrink);
    const TRect source = Rect(0, 0, Width, Height);
    // Solid gauges under the text when the windows are transparent; else translucent ones over it.
    const bool under = layout == 1 && TransparentBattleWindows(DataBase().LcfBattle);
    const auto gauges = [&] {
      const int32_t gaugeX = X + (layout == 0 ? 176 : 212);
      // Only rows scrolled into view get a gauge, at the same spacing as the text rows.
      for (int32_t i = TopRow; i < members && i < TopRow + VisibleRows; ++i) {
        const TLcfgPlayerItem* hero = scene_.Member(i);
        if (!hero) continue;
        const int32_t y = Y + MarginTop + (i - TopRow) * RowHeight;
        if (layout == 1 && !under) {
          graphic.DrawGaugeOverlay(gaugeX, y, TimeGauge(*hero));
        } else {
          // Layout 0 also takes this solid gauge, though it is drawn after the frame sheet.
          graphic.DrawGauge(gaugeX, y, kTimeGauge, TimeGauge(*hero));
        }
      }
    };
    if (NoBackground == 0) Screen().StretchDraw(dest, TranslucentSheet, source);
    if (under) gauges();
    Screen().StretchDraw(dest, FrameSheet, source);
    if (!under) gauges();
  } else {
    TLcfgPartyInfo& party = *scene_.Save().LcfgPartyInfo;
    for (int32_t i = 0; i < members; ++i) {
      const TLcfgPlayerItem* hero = scene_.Member(i);
      if (!hero) continue;
      // Each hero has a column 80 wide, so four fill 320. HP, SP and time sit on successive rows
      // from line downwards.
      const int32_t x0 = X + 80 * i;
      const int32_t line = Y + MarginTop + RowHeight;
      party.DrawFace(i, x0, line);
      graphic.DrawGauge(x0 + 48, line, kHpGauge, Fraction(hero->Hp, hero->GetMaxHp()));
      const int32_t hp = std::max(hero->Hp, 0);
      // Each digit fewer moves the start 8 to the right, which keeps the last digit in place: 1000
      // starts at 40, 250 at 48, 85 at 56 and 7 at 64.
      graphic.DrawNumber(x0 + (hp >= 1000 ? 40 : hp >= 100 ? 48 : hp >= 10 ? 56 : 64), line, hp);
      graphic.DrawGauge(x0 + 48, line + RowHeight, kSpGauge, Fraction(hero->Sp, hero->GetMaxSp()));
      const int32_t sp = std::max(hero->Sp, 0);
      graphic.DrawNumber(x0 + (sp >= 100 ? 48 : sp >= 10 ? 56 : 64), line + RowHeight, sp);
      graphic.DrawGauge(x0 + 48, line + 2 * RowHeight, kTimeGauge, TimeGauge(*hero));
    }
  }

  if ((FrameCounter / kArrowPeriod) % 2 == 0) {
    const int32_t x = X + Width / 2 - 8;
    if (TopRow > 0) graphic.DrawUpArrow(x, Y);
    if (TopRow + VisibleRows < ItemCount) graphic.DrawDownArrow(x, Y + Height - 8);
  }
  // The marker goes 40 above the hero on the battlefield, not inside this window, and in every
  // layout.
  if (CursorVisible && Active) {
    if (const TLcfgPlayerItem* hero = scene_.Member(Index)) graphic.DrawActorMarker(hero->X, hero->Y - 40, FrameCounter);
  }
}

// ---- the enemy list's condition strip

void TLcfBattleMonsterWindow::RefreshConditionStrip() {
  // Starts as zeros, so a missing enemy or a short condition list leaves empty places.
  std::array<int32_t, 5> shown{};
  const int32_t selected = SelectedEnemy();
  const TLcfgMonsterItem* enemy = scene_.Enemy(selected);
  if (enemy) std::copy_n(enemy->TopConditions.begin(), std::min<size_t>(shown.size(), enemy->TopConditions.size()), shown.begin());
  // Unchanged conditions cost no redraw. Visibility is part of the test because a hidden strip
  // must be set up again even for the same ids.
  if (ConditionStrip.IsVisible() && shown == stripShown_) return;
  stripShown_ = shown;
  ConditionStrip.Setup(0, 0, 320, 32, false);
  ConditionStrip.Refresh();
  for (size_t i = 0; i < shown.size(); ++i) {
    const TLcfStatusItem* condition = DataBase().LcfStatus.Find(shown[i]);
    // A skipped entry leaves its column blank; later names do not move up. Field3 is passed as the
    // text colour.
    if (shown[i] <= 0 || !condition) continue;
    ConditionStrip.DrawText(8 + kStripPitch * static_cast<int32_t>(i), 8, true, condition->Field3, condition->Name);
  }
}

}  // namespace kestrel

/*
 * Builds the enemy troop of a battle, advances it frame by frame and draws it. Setup first creates
 * one enemy for each group member and gives it its database monster, then places them in a second
 * pass, because placement needs the picture sizes and the final number of present members. From
 * then on UpdateBattle runs the effect counters down, and the drawing code derives blink, opacity,
 * zoom and hover from them without changing them. Base values are not copied into the enemy but
 * read through MonsterId at each call, so a transformation changes them at once.
 */
#include "gamestate/LGD_Monster.h"

#include <algorithm>

#include "database/BattlerAnimationData.h"
#include "gamestate/BattleAnimationFrame.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenAngle.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

constexpr const char* kNoMonster = "Event script referenced a monster that does not exist.";
// The limit for the bottom edge of a picture: Setup holds the centre at or above this value less
// half the height.
constexpr int32_t kLowestY = 230;
// Added to the depth of a bursting enemy. Setup keeps the bottom of a picture that fits the field
// at about 230 or less, so 1000 outweighs any difference between such enemies.
constexpr int32_t kBurstDepth = 1000;
constexpr int32_t kEnemyAttackSoundFrames = 20;

int32_t AddSaturated(int32_t value, int32_t delta) { return Saturate32(TWide{value} + delta); }

}  // namespace

// ---- one enemy

TLcfgMonsterItem::TLcfgMonsterItem(int32_t id, TLcfgMonster& owner)
    : TLcfgUnitItem(id, owner.Context), owner_(owner) {
  // The hover's random start is drawn when the enemy gets its monster.
  TLcfgUnitItem::Initialize();
  Sheet.Transparent = true;
  MirrorSheet.Transparent = true;
}

void TLcfgMonsterItem::Initialize() {
  TLcfgUnitItem::Initialize();
  // The hover repeats every 256 counts. A start drawn from the first quarter keeps enemies made
  // together from having to bob in step.
  MotionCounter = Random().Random(64);
  HitCounter = 0;
  VanishCounter = 0;
  BurstCounter = 0;
}

const TLcfMonsterItem* TLcfgMonsterItem::Monster() const { return DataBase().LcfMonster.Find(MonsterId); }

// Looked up again at each call, so callers need no refresh after MonsterId changes. The fallback
// record is shared by all enemies.
const TLcfMonsterItem& TLcfgMonsterItem::Data() const {
  // An enemy always holds a monster the database has (SetMonster and TransformTo raise otherwise);
  // before that it reads a default one.
  static const TLcfMonsterItem none;
  const TLcfMonsterItem* monster = Monster();
  return monster ? *monster : none;
}

std::string TLcfgMonsterItem::GetName() const { return Data().Name; }
int32_t TLcfgMonsterItem::GetMaxHp() const { return Data().MaxHp; }
int32_t TLcfgMonsterItem::GetMaxSp() const { return Data().MaxSp; }
int32_t TLcfgMonsterItem::GetBaseAttack() const { return Data().Attack; }
int32_t TLcfgMonsterItem::GetBaseDefense() const { return Data().Defense; }
int32_t TLcfgMonsterItem::GetBaseSpirit() const { return Data().Spirit; }
int32_t TLcfgMonsterItem::GetBaseAgility() const { return Data().Agility; }
int32_t TLcfgMonsterItem::GetAttributeRank(int32_t attributeId) const { return Data().GetAttribRank(attributeId); }
int32_t TLcfgMonsterItem::GetConditionRank(int32_t conditionId) const {
  return Data().GetConditionRank(conditionId);
}

// The answer is a percentage: a rate of 25 gives 100.0 / 25 = 4.0. The rate is tested ahead of the
// division, so zero never becomes the divisor.
double TLcfgMonsterItem::GetCriticalChance() const {
  const TLcfMonsterItem& monster = Data();
  // Chunks 21 and 22: critical hits enabled, one in this many. A rate at or below 0 gives nothing.
  return monster.Field21 != 0 && monster.Field22 > 0 ? 100.0 / monster.Field22 : 0.0;
}

// Chunk 26: misses often.
int32_t TLcfgMonsterItem::GetHitRate() const { return Data().Field26 != 0 ? 70 : 90; }

// Chunks 11-14.
int32_t TLcfgMonsterItem::GetExpReward() const { return Data().Field11; }
int32_t TLcfgMonsterItem::GetGoldReward() const { return Data().Field12; }
int32_t TLcfgMonsterItem::GetDropItem() const { return Data().Field13; }
int32_t TLcfgMonsterItem::GetDropChance() const { return Data().Field14; }

// Both sheets go through the same load and hue turn, so they differ only in direction. Setup reads
// their size, so this has to run before an enemy is placed.
void TLcfgMonsterItem::LoadSheets() {
  const TLcfMonsterItem& monster = Data();
  for (TLumenSheet* sheet : {&Sheet, &MirrorSheet}) {
    // A monster without a picture draws nothing.
    sheet->FreeImage();
    sheet->AutoSize = true;
    LoadMaterialSheet(*sheet, "Monster", monster.Graphic);
    // Chunk 3: the hue.
    sheet->RotateHue(monster.Field3);
  }
  // Mirrored once, after the loop: loading again would bring back the plain picture.
  MirrorSheet.Mirror();
}

// The lookup comes before Initialize, so a missing monster raises while the enemy is still
// unchanged. HP and SP are filled after it, so the reset cannot overwrite them.
void TLcfgMonsterItem::SetMonster(int32_t monsterId) {
  const TLcfMonsterItem& monster = *DataBase().LcfMonster.GetByID(monsterId);
  Initialize();
  MonsterId = monsterId;
  Hp = monster.MaxHp;
  Sp = monster.MaxSp;
  LoadSheets();
}

// Leaves out Initialize, unlike SetMonster, so the hover and the blink, vanish and burst counters
// run on through the change.
void TLcfgMonsterItem::TransformTo(int32_t monsterId) {
  const TLcfMonsterItem& monster = *DataBase().LcfMonster.GetByID(monsterId);
  MonsterId = monsterId;
  // With a new maximum of 120, an enemy at 300 HP drops to 120 and one at 80 stays at 80.
  Hp = std::min(Hp, monster.MaxHp);
  // The new maximum, also when it is lower than what the enemy had.
  Sp = monster.MaxSp;
  LoadSheets();
  StartFlash(31, 31, 31, 31, 20);
}

void TLcfgMonsterItem::UpdateBattle() {
  UpdateEffects();
  for (int32_t* counter : {&HitCounter, &VanishCounter, &BurstCounter}) {
    if (*counter > 0) --*counter;
  }
  // The timer may end below zero: 6 goes to 2, then to -2, where the test stops it. Readers must
  // take any value at or below 0 as finished.
  if (PopupTimer > 0) PopupTimer -= 4;
  // Only the low byte is the hover's angle: wrapping below 2^31 keeps it.
  MotionCounter = static_cast<int32_t>((static_cast<uint32_t>(MotionCounter) + 1u) & 0x7FFFFFFFu);
}

bool TLcfgMonsterItem::IsDrawn() const { return IsAlive() || VanishCounter > 0 || BurstCounter > 0; }

// A picture 60 high centred at Y 100 has depth 130, or 1130 while it bursts.
int32_t TLcfgMonsterItem::GetDrawOrder() const {
  const TWide bottom = TWide{Y} + Sheet.Height() / 2;
  return Saturate32(BurstCounter > 0 ? bottom + kBurstDepth : bottom);
}

void TLcfgMonsterItem::DrawBattler(TLumenBoard& board) {
  if (Hp == 0 && VanishCounter == 0) return;
  // The hit blink: hidden for the second half of every ten frames.
  if (HitCounter % 10 >= 5) return;
  const TLcfMonsterItem& monster = Data();

  int32_t opacity = 255;
  // The vanish fades from 36 * 7 = 252 down to 7, the burst from 20 * 12 = 240 down to 12. When
  // both counters run, the vanish decides.
  if (VanishCounter > 0) {
    opacity = Saturate32(TWide{VanishCounter} * 7);
  } else if (BurstCounter > 0) {
    opacity = Saturate32(TWide{BurstCounter} * 12);
  }
  // Chunk 10: semi-transparent.
  if (monster.Field10 != 0) opacity = Saturate32(TWide{opacity} * 160 / 255);

  const int32_t flash = RoundToInt32(FlashStrength);
  // Both sheets get the flash, so a change of facing in the middle of it shows no break.
  for (TLumenSheet* sheet : {&Sheet, &MirrorSheet}) sheet->ColorControl1.SetFlash(FlashRed, FlashGreen, FlashBlue, flash, true);

  // The burst grows as its counter falls: 20 gives 1.0, 10 gives 1.5 and 1 gives 1.95.
  const double zoom = BurstCounter > 0 ? (kBurstFrames - BurstCounter) / static_cast<double>(kBurstFrames) + 1 : 1.0;
  // Chunk 28: flies, lifted along the sine of the hover counter.
  const int32_t lift = monster.Field28 != 0 ? RoundToInt32(LumenSin(static_cast<uint8_t>(MotionCounter & 0xFF)) * 4) : 0;

  const IGameLinks& links = owner_.Save.Links();
  TLumenSheet& sheet = Facing == 1 ? MirrorSheet : Sheet;
  sheet.Opacity = opacity;
  const int32_t x = Saturate32(TWide{X} + links.GetShakeX() + ShakeOffset);
  const int32_t y = Saturate32(TWide{Y} + links.GetShakeY() - lift);
  // X and Y are the picture's middle, so half its size is passed as the origin and the burst grows
  // evenly to all sides.
  board.ZoomDraw(x, y, sheet, sheet.GetBounds(), sheet.Width() / 2, sheet.Height() / 2, zoom);
}

// The animation is centred on the enemy and moved by half the picture's height for the top or
// bottom position. With Y 100 and height 60 that is 70 or 130. An unknown animation ID leaves it
// at the centre.
void TLcfgMonsterItem::DrawBattleAnimation(TLumenBoard& board, TLcfAnimationGraphic& graphic, int32_t animationId,
                                           int32_t frame) {
  const TLcfAnimationItem* animation = DataBase().LcfAnimation.Find(animationId);
  const int32_t half = Sheet.Height() / 2;
  TWide y = Y;
  if (animation && AnimationPosition(*animation) == apTop) y -= half;
  if (animation && AnimationPosition(*animation) == apBottom) y += half;
  graphic.DrawCells(board, X, Saturate32(y), frame);
}

// ---- the troop

TLcfgMonster::TLcfgMonster(TLcfgSaveData& save)
    : TCatalogOf<TLcfgMonsterItem>([this](int32_t id) { return std::make_unique<TLcfgMonsterItem>(id, *this); }),
      Save(save),
      Context{save.Services, *save.LcfgSystem, save.Hooks} {}

void TLcfgMonster::Clear() {
  TCatalog::Clear();
  GroupId = 0;
  BattleAnimationId = 0;
  BattleAnimationTarget = 0;
  BattleAnimationFrame = 0;
  BattleAnimationRunning = false;
}

// The index is one less than the enemy's ID, since Setup numbers the enemies from 1.
TLcfgMonsterItem* TLcfgMonster::GetEnemy(int32_t index) const {
  TLcfgMonsterItem* enemy = Items(index);
  if (!enemy) throw Exception(kNoMonster);
  return enemy;
}

void TLcfgMonster::Setup(int32_t groupId) {
  // Fetched before Clear, so a missing group raises while the former troop is still whole.
  const TLcfMonGroupItem& group = *Save.Services.DataBase.LcfMonGroup.GetByID(groupId);
  Clear();
  GroupId = groupId;
  RandomGenerator& random = Save.Services.Random;
  const TLcfMonGroupMonster& members = group.Members;
  int32_t present = 0;
  for (int32_t i = 0; i < members.Count(); ++i) {
    const TLcfMonGroupMonsterItem& member = *members.Items(i);
    TLcfgMonsterItem& enemy = *GetOrCreate(i + 1);
    // SetMonster runs Initialize, so Present is set only after it.
    enemy.SetMonster(member.MonsterID);
    // A hidden member starts absent and takes no draw below. With random appearance, each present
    // member after the first stays away on a draw of 9 to 14 out of 0 to 14, a chance of 6 in 15
    // or 40 percent.
    enemy.Present = member.Hidden == 0 ? 1 : 0;
    // Chunk 6: random appearance; the first present member always stays.
    if (group.Field6 != 0 && enemy.Present != 0 && present > 0 && random.Random(15) >= 9) enemy.Present = 0;
    if (enemy.Present != 0) ++present;
  }

  IBattleScene& battle = Save.Hooks.Battle();
  const TLcfBattle& settings = Save.Services.DataBase.LcfBattle;
  const bool placed = settings.AutoPlacement != 0;
  int32_t condition = battle.BattleCondition();
  // Surround and pincer need automatic placement and at least two on the side that is split: party
  // members for surround, present enemies for pincer. A pincer with one present enemy becomes a
  // back attack. This must follow the first loop, which settles the present count.
  if (condition == bcSurround && (!placed || Save.LcfgPartyInfo->MemberCount < 2)) condition = bcInitiative;
  if (condition == bcPincer && (!placed || present < 2)) condition = bcBackAttack;
  battle.SetBattleCondition(condition);

  const int32_t formation = battle.Formation();
  const int32_t terrain = battle.TerrainId();
  const bool firstStrike = battle.FirstStrike();
  // The place among the present enemies. It advances only after a present one, so with the second
  // of three members hidden the places are 0, 1, 1 and no gap is left.
  int32_t k = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TLcfgMonsterItem& enemy = *Items(i);
    const TLcfMonGroupMonsterItem& member = *members.Items(i);
    const int32_t h = enemy.Sheet.Height();
    // Chunk 3: arranged by the battle settings.
    if (group.Field3 != 0 || condition > bcBackAttack) {
      const int32_t n = enemy.Present != 0 ? present : members.Count();
      enemy.X = settings.GetMonsterX(condition, formation, enemy.Sheet.Width() / 2, k, n, terrain);
      // The settings' Y is used as the bottom edge; taking off half the height gives the centre.
      enemy.Y = Saturate32(TWide{settings.GetMonsterY(condition, formation, k, n, terrain)} - h / 2);
    } else {
      // A back attack mirrors the member's place on a width of 320: X 80 becomes 240.
      enemy.X = condition == bcBackAttack ? Saturate32(TWide{320} - member.X) : member.X;
      enemy.Y = member.Y;
    }
    // A picture taller than the field keeps its top half on the screen.
    const int32_t low = h / 2;
    // A picture 60 high may have its centre from 30 to 200. One 240 high gives a low of 120 and a
    // high of 110, and std::clamp requires low not to exceed high, hence the test before it.
    const int32_t high = kLowestY - h / 2;
    enemy.Y = high < low ? low : std::clamp(enemy.Y, low, high);
    enemy.Facing = settings.GetMonsterDirection(condition, k);

    // Present enemies start full in a back attack or pincer and half full in a normal battle
    // without a first strike. In all other cases, and when absent, they start at zero.
    int32_t gauge = 0;
    if (enemy.Present != 0) {
      if (condition == bcBackAttack || condition == bcPincer) {
        gauge = kFullGauge;
      } else if (condition == bcNormal && !firstStrike) {
        gauge = kFullGauge / 2;
      }
      ++k;
    }
    enemy.ActionGauge = gauge;
  }
}

// Compares each enemy's X with those of the present heroes. With no hero present both searches
// find nothing, which gives 0 in a back attack and 1 in the ordinary case.
void TLcfgMonster::UpdateFacing() {
  const int32_t condition = Save.Hooks.BattleCondition();
  std::vector<int32_t> heroes;
  const TLcfgPartyInfo& party = *Save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    const TLcfgPlayerItem* hero = Save.LcfgPlayer->Find(party.GetMemberId(i));
    if (hero && hero->Present != 0) heroes.push_back(hero->X);
  }
  int32_t k = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TLcfgMonsterItem& enemy = *Items(i);
    if (condition == bcSurround || condition == bcPincer) {
      // Present enemies alternate, starting with 1 for the first; a hidden one does not advance
      // the count.
      enemy.Facing = (k + 1) % 2;
    } else if (condition == bcBackAttack) {
      const bool rightOfSome = std::any_of(heroes.begin(), heroes.end(), [&](int32_t x) { return enemy.X >= x; });
      enemy.Facing = rightOfSome ? 1 : 0;
    } else {
      const bool someRight = std::any_of(heroes.begin(), heroes.end(), [&](int32_t x) { return x >= enemy.X; });
      enemy.Facing = someRight ? 0 : 1;
    }
    if (enemy.Present != 0) ++k;
  }
}

void TLcfgMonster::ShowBattleAnimation(int32_t animationId, bool mirrored, int32_t target) {
  // For ID 0 the graphic keeps its former animation, which is harmless because UpdateBattle does
  // not play it for that ID.
  if (animationId != 0) {
    BattleAnimation.SetAnimation(Save.Services.DataBase.LcfAnimation.GetByID(animationId), mirrored, false);
  }
  BattleAnimationId = animationId;
  BattleAnimationTarget = target;
  BattleAnimationFrame = 0;
  BattleAnimationRunning = true;
}

void TLcfgMonster::ForEachTarget(const std::function<void(TLcfgUnitItem&)>& fn) {
  // Both -1 and -2 reach every member, hidden and defeated ones included; fn has to sort them out
  // if it must.
  if (BattleAnimationTarget < 0) {
    for (int32_t i = 0; i < Count(); ++i) fn(*Items(i));
  } else if (TLcfgMonsterItem* enemy = Items(BattleAnimationTarget)) {
    // A target outside the troop reaches nobody.
    fn(*enemy);
  }
}

void TLcfgMonster::UpdateBattle() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->UpdateBattle();
  if (!BattleAnimationRunning) return;
  if (BattleAnimationId == 0) {
    // No animation: the enemy's attack sound and a pause.
    BattleAnimationFrame = AddSaturated(BattleAnimationFrame, 1);
    // The counter starts at 0 and is raised first, so the sound plays once, on the first frame,
    // and the pause ends on the twentieth.
    if (BattleAnimationFrame == 1) Save.LcfgSystem->PlaySound(Save.LcfgSystem->GetEnemyAttackSound());
    if (BattleAnimationFrame >= kEnemyAttackSoundFrames) BattleAnimationRunning = false;
    return;
  }
  BattleAnimationRunning = PlayBattleAnimationFrame(BattleAnimation, BattleAnimationFrame, Save.Links(),
                                                    [this](const auto& fn) { ForEachTarget(fn); });
}

// Hidden and defeated members count too. The division drops the fraction: 10 and 15 give 12.
int32_t TLcfgMonster::GetAverageAgility() const {
  if (Count() == 0) return 1;
  TWide sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += Items(i)->GetAgility();
  const TWide mean = sum / Count();
  return mean == 0 ? 1 : Saturate32(mean);
}

int32_t TLcfgMonster::CountAlive() const {
  int32_t alive = 0;
  for (int32_t i = 0; i < Count(); ++i) alive += Items(i)->IsAlive() ? 1 : 0;
  return alive;
}

void TLcfgMonster::ResetTurnCounts() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->TurnCounter = 0;
}

}  // namespace kestrel

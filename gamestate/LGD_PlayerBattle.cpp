// Heroes in the side-view battle: the strips, the party's places and facing, the party animation and
// the drawing of a hero.
#include <algorithm>
#include <cmath>

#include "database/BattlerAnimationData.h"
#include "gamestate/BattleAnimationFrame.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Monster.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/LumenAngle.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

// Sets up and draws the heroes in a side-view battle. PrepareSprites clears the motion state and
// loads strips of three frames with mirrored copies, and PlaceMember then sets where a hero
// stands; both happen at the start of a battle and again for a hero who joins later. From then on
// UpdateBattle advances motion and the party animation each frame, and DrawBattler turns the
// resulting MotionState, Facing, FrameIndex and MotionCounter into images. Nothing is drawn for a
// hero until Sprites exists, so loading has to come before drawing.
constexpr int32_t kPoseFrame = 48;
constexpr int32_t kWeaponFrame = 64;
// FrameIndex is multiplied by the frame size when drawing, so it must stay within 0 to 2.
// UpdateFrameIndex keeps to that through its own kLastFrame, and the two have to change together.
constexpr int32_t kStripFrames = 3;
// The same distance as kRowStep in the motion code, so a hero who changes rows in battle moves as
// far as one placed in the other row.
constexpr int32_t kRowOffset = 24;
constexpr int32_t kLeftmostHomeX = 24;
// Half a pose frame: the hero's spot is the centre of its frame.
constexpr int32_t kHalfBody = 24;


// Adds in the wide type and clamps to 32 bits, so extreme coordinates stop at the limit instead of
// wrapping to the other side.
int32_t Sum(int64_t a, int64_t b) { return Saturate32(TWide{a} + b); }

}  // namespace

// The loops take the sheets by reference; a copy would leave the members themselves unchanged.
THeroBattleSprites::THeroBattleSprites() {
  for (TLumenSheet& sheet : Poses) sheet.Transparent = true;
  for (TLumenSheet& sheet : MirroredPoses) sheet.Transparent = true;
  for (TLumenSheet& sheet : Weapons) sheet.Transparent = true;
}

// Gives the place of a missile t counts into its flight. Kind 1 follows an ellipse around the
// midpoint of the two places; the other kinds fly in a straight line.
TPoint MissilePosition(int32_t kind, TPoint from, TPoint to, int32_t t, int32_t flightTime) {
  // At least 1, because both paths divide by it.
  const int64_t time = std::max(flightTime, 1);
  const int64_t dx = int64_t{to.X} - from.X;
  const int64_t dy = int64_t{to.Y} - from.Y;
  // Each axis is interpolated alone. From X 200 to X 100, count 10 of 40 gives 200 - 1000 / 40 =
  // 175.
  if (kind != 1) return {Saturate32(from.X + dx * t / time), Saturate32(from.Y + dy * t / time)};
  const int64_t midX = (int64_t{from.X} + to.X) / 2;
  const int64_t midY = (int64_t{from.Y} + to.Y) / 2;
  // The factors become double before they are multiplied, since the square of a 32-bit difference
  // may not fit in 64 bits.
  const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / 2;
  // The angle runs from 0 at launch to 255 at the end of the flight; count 20 of 40 gives 127.
  const auto angle = static_cast<uint8_t>((int64_t{t} * 255 / time) & 0xFF);
  const int64_t across = RoundToInt32(LumenCos(angle) * r);
  const int64_t up = RoundToInt32(LumenSin(angle) * r * 0.5);
  // The sign of the horizontal part makes the curve begin on the thrower's side. From X 200 to X
  // 100 the middle is 150 and the radius 50, so angle 0 gives 150 + 50 = 200; thrown the other way
  // it is 150 - 50 = 100. The vertical part was halved above, which flattens the curve.
  return {Saturate32(to.X < from.X ? midX + across : midX - across), Saturate32(midY - up)};
}

// ---- strips

const TLcfAnimation2Item* TLcfgPlayerItem::BattlerSet() const {
  // The result can be null, and the callers here treat that as a hero without images.
  return DataBase().LcfAnimation2.Find(GetBattlerAnimation());
}

// Returns a reference even for an empty slot, which is why the fallback entry is static. It
// doesn't check that the item is a weapon; callers that care do so themselves.
const TLcfCBADataItem& TLcfgPlayerItem::WeaponData(int32_t slot) const {
  static const TLcfCBADataItem absent;
  const TLcfItemItem* item = EquippedItem(slot);
  return item ? BattlerDataFor(item->BattlerAnimations, GetBattlerAnimation()) : absent;
}

// Cuts one row of a material into the plain strip and builds the mirrored strip from that, so both
// always show the same row.
void TLcfgPlayerItem::LoadStrip(TLumenSheet& plain, TLumenSheet& mirrored, std::string_view folder,
                                const std::string& name, int32_t row, int32_t frameSize) {
  plain.SetSize(kStripFrames * frameSize, frameSize);
  mirrored.SetSize(kStripFrames * frameSize, frameSize);
  // The row becomes a vertical offset in pixels: row 2 of 48-pixel frames begins at 96.
  LoadMaterialSheet(plain, folder, name, {0, Saturate32(TWide{row} * frameSize)});
  mirrored.Clear();
  // Frames in reverse order, then the whole strip mirrored: frame j shows frame j mirrored.
  for (int32_t j = 0; j < kStripFrames; ++j) {
    // With 48-pixel frames, j = 0 copies the last frame from X 96 to X 0, and flipping the whole
    // strip carries it back to X 96. FrameIndex therefore means the same frame in both strips.
    mirrored.Draw(frameSize * j, 0, Bounds(frameSize * (kStripFrames - 1 - j), 0, frameSize, frameSize), plain);
  }
  // Has to come after the loop, as it flips the finished strip and not the single frames.
  mirrored.Mirror();
  mirrored.Palette = plain.Palette;
  mirrored.UpdatePalette();
}

// Fills four neighbouring sheets starting at the given one: weapon, mirrored weapon, missile,
// mirrored missile. DrawWeapon and DrawMissiles add 1 for a hero with Facing 1, so this order must
// hold.
void TLcfgPlayerItem::LoadHandStrips(int32_t slot, int32_t sheet) {
  std::array<TLumenSheet, 8>& weapons = Sprites->Weapons;
  // All four go first, because the returns below would otherwise leave the images of a weapon no
  // longer held.
  for (int32_t i = sheet; i < sheet + 4; ++i) weapons[static_cast<size_t>(i)].FreeImage();
  const TLcfItemItem* item = EquippedItem(slot);
  const TLcfAnimation2Item* set = BattlerSet();
  if (!item || !item->IsWeapon() || !set) return;
  const TLcfCBADataItem& data = WeaponData(slot);
  // A strip the set's weapon list lacks is no strip.
  if (const TLcfCBAWeaponItem* strip = set->Weapons.Items(WeaponStrip(data))) {
    LoadStrip(weapons[static_cast<size_t>(sheet)], weapons[static_cast<size_t>(sheet) + 1], "BattleWeapon",
              strip->Graphic, strip->Index, kWeaponFrame);
  }
  if (!IsRanged(data)) return;
  if (const TLcfCBAWeaponItem* missile = set->Weapons.Items(MissileStrip(data))) {
    LoadStrip(weapons[static_cast<size_t>(sheet) + 2], weapons[static_cast<size_t>(sheet) + 3], "BattleWeapon",
              missile->Graphic, missile->Index, kWeaponFrame);
  }
}

// Creates Sprites when needed, so it can also run without LoadBattleStrips before it.
void TLcfgPlayerItem::LoadWeaponStrips() {
  if (!Sprites) Sprites = std::make_unique<THeroBattleSprites>();
  LoadHandStrips(0, THeroBattleSprites::wsFirstWeapon);
  LoadHandStrips(1, THeroBattleSprites::wsSecondWeapon);
}

void TLcfgPlayerItem::LoadBattleStrips() {
  // Comes before UpdateIdlePose, which picks the state from the worst condition and would miss one
  // that worn armor adds.
  PutOnWornArmorConditions();
  UpdateIdlePose();
  if (!Sprites) Sprites = std::make_unique<THeroBattleSprites>();
  const TLcfAnimation2Item* set = BattlerSet();
  for (int32_t i = 0; i < THeroBattleSprites::kPoseCount; ++i) {
    TLumenSheet& plain = Sprites->Poses[static_cast<size_t>(i)];
    TLumenSheet& mirrored = Sprites->MirroredPoses[static_cast<size_t>(i)];
    // Freed before the lookup, so a pose the set lacks ends up with no image, not with an earlier
    // one.
    plain.FreeImage();
    mirrored.FreeImage();
    const TLcfBattleMyCharacterItem* pose = set ? set->Poses.Items(i) : nullptr;
    if (pose) LoadStrip(plain, mirrored, "BattleCharSet", pose->Graphic, PoseRow(*pose), kPoseFrame);
  }
  LoadWeaponStrips();
}

void TLcfgPlayerItem::ClearBattleMotion() {
  MotionState = hmIdle;
  RequestedState = 0;
  // Differs from the state set above, so the next UpdatePoseAnimation sees a change and starts the
  // pose's animation from its beginning.
  LastState = hmNone;
  PoseAnimationId = 0;
  PoseAnimationFrame = 0;
  FrameIndex = 0;
  HitCount = 0;
  HitLimit = 0;
  MissileTarget = 0;
  SkillStage = 0;
  WeaponRanged = 0;
  AttackMovement = 0;
  AttackAfterimages = 0;
  PastPositions = {};
  Prepared = false;
}

// Brings a hero into battle. Prepared is set last, since ClearBattleMotion resets it.
void TLcfgPlayerItem::PrepareSprites(bool partyAuto) {
  // Also clears RequestedState before UpdateIdlePose reads it. A hero without a condition then
  // gets hmActionEnd, which the first SettleState turns into defending or idle.
  ClearBattleMotion();
  PopupTimer = 0;
  // The condition covers both tests: either the party's setting or the hero's own turns it on.
  BattleAuto = partyAuto || AutoBattle != 0 ? 1 : 0;
  // Equal rows mean no row change is pending; ChangeRow acts as soon as the two differ.
  BattleRow = Row;
  FlashStrength = 0;
  FlashFrames = 0;
  LoadBattleStrips();
  Prepared = true;
}

// ---- placement and facing

TLcfgPlayerItem* TLcfgPlayer::Member(int32_t place) const { return Find(Save.LcfgPartyInfo->GetMemberId(place)); }

// Works out the hero's home and puts the hero there at once, dropping any walk in progress. Row
// must be final before the call, as it decides the offset.
void TLcfgPlayer::PlaceMember(TLcfgPlayerItem& hero, int32_t k, bool atBattleStart) {
  const TLcfDataBase& db = Save.Services.DataBase;
  const IBattleScene& battle = Save.Hooks.Battle();
  const int32_t condition = battle.BattleCondition();
  const int32_t offset = hero.Row == 0 ? kRowOffset : 0;
  int64_t homeX = 0;
  int64_t homeY = 0;
  bool leftmost = true;
  if (db.LcfBattle.AutoPlacement != 0) {
    const int32_t count = Save.LcfgPartyInfo->MemberCount;
    homeX = db.LcfBattle.GetHeroX(condition, battle.Formation(), offset, k, count, battle.TerrainId());
    // The value is raised by half a frame because Y stands for the centre of the hero's frame.
    homeY = int64_t{db.LcfBattle.GetHeroY(condition, battle.Formation(), k, count, battle.TerrainId())} - kHalfBody;
  } else {
    const TLcfPlayerItem& data = *db.LcfPlayer.GetByID(hero.ID);
    // With manual places the row offset counts at the start of battle only; later placements use
    // the place from the database as it is.
    const int64_t o = atBattleStart ? offset : 0;
    // A back attack mirrors the place across a width of 320: without an offset, 220 becomes 100.
    homeX = condition == bcBackAttack ? 320 - o - HeroBattleX(data) : HeroBattleX(data) - o;
    homeY = HeroBattleY(data);
    leftmost = atBattleStart;
  }
  // A home at 10 moves to 24, which leaves room for the left half of the frame. Manual places set
  // later in battle skip this limit.
  if (leftmost) homeX = std::max<int64_t>(homeX, kLeftmostHomeX);
  hero.HomeX = Saturate32(homeX);
  hero.HomeY = Saturate32(homeY);
  hero.X = hero.HomeX;
  hero.Y = hero.HomeY;
}

// Readies the party in a fixed order: rows, sprites, places, then facing and gauges.
void TLcfgPlayer::PrepareBattle() {
  const TLcfgPartyInfo& party = *Save.LcfgPartyInfo;
  bool frontFree = false;
  for (int32_t k = 0; k < party.MemberCount; ++k) {
    const TLcfgPlayerItem* hero = Member(k);
    // Looks for one front-row hero whom no condition blocks.
    frontFree = frontFree || (hero && hero->Row == 0 && !hero->HasBlockingCondition());
  }
  if (!frontFree) {
    for (int32_t k = 0; k < party.MemberCount; ++k) {
      // Without such a hero the whole party moves to the front row. This precedes PrepareSprites,
      // which copies Row into BattleRow, and PlaceMember, which turns it into an offset.
      if (TLcfgPlayerItem* hero = Member(k)) hero->Row = 0;
    }
  }
  // A new battle: nobody is prepared for it yet.
  for (int32_t i = 0; i < Count(); ++i) Items(i)->Prepared = false;

  const IBattleScene& battle = Save.Hooks.Battle();
  const int32_t condition = battle.BattleCondition();
  for (int32_t k = 0; k < party.MemberCount; ++k) {
    TLcfgPlayerItem* hero = Member(k);
    if (!hero) continue;
    if (!hero->Prepared) hero->PrepareSprites(battle.AutoBattle());
    PlaceMember(*hero, k, true);
    // When surrounded, heroes face alternately by place: 0, 1, 0, 1.
    hero->Facing = condition == bcSurround ? k % 2 : 0;
    // A blocked hero is placed and turned like the others but keeps the gauge as it was.
    if (hero->HasBlockingCondition()) continue;
    if (condition == bcInitiative || condition == bcSurround) {
      hero->ActionGauge = kFullGauge;
    } else if (condition == bcBackAttack || condition == bcPincer) {
      hero->ActionGauge = 0;
    } else if (condition == bcNormal && (battle.FirstStrike() || hero->HasInitiative())) {
      hero->ActionGauge = kFullGauge;
    } else {
      // Reached by a normal battle without first strike or initiative, and by conditions not named
      // above.
      hero->ActionGauge = kFullGauge / 2;
    }
  }
}

// Puts the party back in place during battle, preparing heroes who are new to it.
void TLcfgPlayer::ReplaceBattlers() {
  const TLcfgPartyInfo& party = *Save.LcfgPartyInfo;
  const bool partyAuto = Save.Hooks.Battle().AutoBattle();
  for (int32_t k = 0; k < party.MemberCount; ++k) {
    TLcfgPlayerItem* hero = Member(k);
    if (!hero) continue;
    // A hero who joins in battle is prepared once, like those at its start.
    if (!hero->Prepared) hero->PrepareSprites(partyAuto);
    PlaceMember(*hero, k, false);
  }
  // Comes last, since FaceEnemies compares the enemies' X with the one PlaceMember has just set.
  UpdateFacing();
}

void TLcfgPlayer::UpdateFacing() {
  for (int32_t k = 0; k < Save.LcfgPartyInfo->MemberCount; ++k) {
    if (TLcfgPlayerItem* hero = Member(k)) hero->FaceEnemies(k);
  }
}

// Facing 0 draws the plain strips and 1 the mirrored ones. In a surround or pincer it follows the
// place in the party, otherwise where the enemies stand.
void TLcfgPlayerItem::FaceEnemies(int32_t k) {
  const TSceneHooks& hooks = Context().Hooks;
  const int32_t condition = hooks.BattleCondition();
  if (condition == bcSurround || condition == bcPincer) {
    Facing = k % 2;
    return;
  }
  bool enemyAtOrRight = false;
  bool enemyAtOrLeft = false;
  for (int32_t i = 0; i < hooks.EnemyCount(); ++i) {
    const TLcfgUnitItem* enemy = hooks.EnemyAt(i);
    if (!enemy || enemy->Present == 0) continue;
    // An enemy at the same X counts for both sides.
    enemyAtOrRight = enemyAtOrRight || enemy->X >= X;
    enemyAtOrLeft = enemyAtOrLeft || X >= enemy->X;
  }
  // With the hero at 100 and enemies at 60 and 150, a back attack gives 1 and other battles give
  // 0. With no enemy present the results swap: 0 in a back attack, 1 otherwise.
  if (condition == bcBackAttack) {
    Facing = enemyAtOrRight ? 1 : 0;
  } else {
    Facing = enemyAtOrLeft ? 0 : 1;
  }
}

// ---- the party animation

void TLcfgPlayer::ShowBattleAnimation(int32_t animationId, bool mirrored, int32_t target) {
  // Id 0 only stops the animation; its id, target and frame keep their last values.
  if (animationId == 0) {
    BattleAnimationRunning = false;
    return;
  }
  BattleAnimation.SetAnimation(Save.Services.DataBase.LcfAnimation.GetByID(animationId), mirrored, false);
  BattleAnimationId = animationId;
  // A place in the party, or a negative number for every member.
  BattleAnimationTarget = target;
  BattleAnimationFrame = 0;
  BattleAnimationRunning = true;
}

void TLcfgPlayer::ResetBattleAnimation() {
  BattleAnimationRunning = false;
  BattleAnimationId = 0;
  BattleAnimationTarget = 0;
  BattleAnimationFrame = 0;
}

// HitReady and RunSkill wait on this, so an animation on either side holds up the hero's next
// step.
bool TLcfgPlayer::AnyBattleAnimationRuns() const {
  return BattleAnimationRunning || (Save.LcfgMonster && Save.LcfgMonster->BattleAnimationRunning);
}

void TLcfgPlayer::ForEachAnimationTarget(const std::function<void(TLcfgUnitItem&)>& fn) {
  if (BattleAnimationTarget < 0) {
    for (int32_t k = 0; k < Save.LcfgPartyInfo->MemberCount; ++k) {
      if (TLcfgPlayerItem* hero = Member(k)) fn(*hero);
    }
  } else if (TLcfgPlayerItem* hero = Member(BattleAnimationTarget)) {
    // A target outside the party reaches nobody.
    fn(*hero);
  }
}

void TLcfgPlayer::UpdateBattle() {
  for (int32_t k = 0; k < Save.LcfgPartyInfo->MemberCount; ++k) {
    // Heroes move first, so a party animation that one of them starts here plays its first frame
    // in this same call.
    if (TLcfgPlayerItem* hero = Member(k)) hero->UpdateMotion();
  }
  if (!BattleAnimationRunning) return;
  // The result becomes the running flag; false ends the animation and releases the heroes waiting
  // for it.
  BattleAnimationRunning = PlayBattleAnimationFrame(BattleAnimation, BattleAnimationFrame, Save.Links(),
                                                    [this](const auto& fn) { ForEachAnimationTarget(fn); });
}

// ---- drawing

int32_t TLcfgPlayerItem::GetBattleBottomY() const { return Sum(Y, kHalfBody); }

// Skills and conditions can bring their own pose, with a fixed one if their entry is missing. The
// other states map straight to a pose, partly by facing.
int32_t TLcfgPlayerItem::GetStatePose() const {
  const TLcfDataBase& db = DataBase();
  if (MotionState == hmSkill) {
    const TLcfSkillItem* skill = db.LcfSkill.Find(Action.SkillId);
    return skill ? SkillPose(BattlerDataFor(skill->BattlerAnimations, GetBattlerAnimation())) : poSkillUse;
  }
  if (MotionState == hmAfflicted) {
    const TLcfStatusItem* condition = db.LcfStatus.Find(GetWorstCondition());
    return condition ? condition->BattlerPose : poBadCondition;
  }
  return FixedPoseOfState(MotionState, Facing);
}

// The hero's place with the screen shake and the hero's own sideways shake added. It serves
// drawing only, so X and Y stay free of shaking.
TPoint TLcfgPlayerItem::Spot() const {
  const IGameLinks& links = owner_.Save.Links();
  return {Sum(int64_t{X} + links.GetShakeX(), ShakeOffset), Sum(Y, links.GetShakeY())};
}

// Draws the hero at full opacity or an afterimage below it, either from a strip or from a pose
// animation.
void TLcfgPlayerItem::DrawBody(TLumenBoard& board, TPoint spot, int32_t opacity) {
  const TLcfAnimation2Item* set = BattlerSet();
  const int32_t pose = GetStatePose();
  const TLcfBattleMyCharacterItem* item = set ? set->Poses.Items(pose) : nullptr;
  // A pose can come from the database, so it is checked against the number of sheets before it is
  // used as an index.
  if (!item || pose >= THeroBattleSprites::kPoseCount) return;
  const int32_t flash = RoundToInt32(FlashStrength);
  if (PoseIsAnimation(*item)) {
    // The animation is drawn once, at the hero's place.
    if (opacity < 255) return;
    // Each animation frame lasts two counts: counts 6 and 7 both show frame 3.
    Sprites->PoseAnimation.DrawCellsTinted(board, spot.X, spot.Y, PoseAnimationFrame / 2,
                                           TAnimationFlash{FlashRed, FlashGreen, FlashBlue, flash});
    return;
  }
  TLumenSheet& sheet = (Facing == 1 ? Sprites->MirroredPoses : Sprites->Poses)[static_cast<size_t>(pose)];
  const TScreenTone tone = owner_.Save.Links().GetScreenTone();
  sheet.ColorControl1.SetColors(tone.Red, tone.Green, tone.Blue, tone.Gray, FlashRed, FlashGreen, FlashBlue, flash,
                                true);
  // Afterimages and body share this sheet, so opacity is set at every draw; otherwise the body
  // would keep the value of the last afterimage.
  sheet.Opacity = opacity;
  board.Draw(Sum(spot.X, -kHalfBody), Sum(spot.Y, -kHalfBody), sheet,
             Bounds(FrameIndex * kPoseFrame, 0, kPoseFrame, kPoseFrame));
}

// Draws the weapon of the hand now attacking. Only meaningful in the two hand states, as any state
// but the first counts as the second hand.
void TLcfgPlayerItem::DrawWeapon(TLumenBoard& board, TPoint spot) {
  const int32_t slot = MotionState == hmFirstHand ? 0 : 1;
  const TLcfItemItem* item = EquippedItem(slot);
  if (!item || !item->IsWeapon()) return;
  if (ShownAsAnimation(WeaponData(slot))) {
    // MotionCounter grows by 2 per update, so half of it advances one animation frame per update.
    Sprites->WeaponAnimation.DrawCells(board, spot.X, spot.Y, MotionCounter / 2);
    return;
  }
  const int32_t pair = slot == 0 ? THeroBattleSprites::wsFirstWeapon : THeroBattleSprites::wsSecondWeapon;
  TLumenSheet& sheet = Sprites->Weapons[static_cast<size_t>(pair + (Facing == 1 ? 1 : 0))];
  const int32_t half = kWeaponFrame / 2;
  board.Draw(Sum(spot.X, -half), Sum(spot.Y, -half), sheet,
             Bounds(FrameIndex * kWeaponFrame, 0, kWeaponFrame, kWeaponFrame));
}

void TLcfgPlayerItem::DrawMissiles(TLumenBoard& board) {
  if (MotionState != hmFirstHand && MotionState != hmSecondHand) return;
  // The counter restarts at 0 for every hit and rises by 2, so a flight of 40 shows the missile
  // from count 2 to count 38.
  if (WeaponRanged == 0 || HasRestriction3() || MotionCounter <= 1 || MotionCounter >= FlightTime) return;
  const int32_t pair = MotionState == hmFirstHand ? THeroBattleSprites::wsFirstMissile
                                                  : THeroBattleSprites::wsSecondMissile;
  TLumenSheet& sheet = Sprites->Weapons[static_cast<size_t>(pair + (Facing == 1 ? 1 : 0))];
  const int32_t half = kWeaponFrame / 2;
  for (const TPoint& at : MissilePositions()) {
    board.Draw(Sum(at.X, -half), Sum(at.Y, -half), sheet,
               Bounds(FrameIndex * kWeaponFrame, 0, kWeaponFrame, kWeaponFrame));
  }
}

void TLcfgPlayerItem::DrawBattler(TLumenBoard& board) {
  // Heroes have no hit blink.
  if (!Sprites || !BattlerSet()) return;
  const TPoint spot = Spot();
  if (AttackMovement > 0 && AttackAfterimages != 0) {
    // The current shake, added to old places so the afterimages shake along with the body.
    const TPoint shift{spot.X - X, spot.Y - Y};
    // Oldest first, so newer images cover older ones. Opacity is 64 for the oldest, then 128 and
    // 192.
    for (int32_t back = 3; back >= 1; --back) {
      const TPoint at = PastPositions[static_cast<size_t>(back - 1)];
      const TPoint next = back == 1 ? TPoint{X, Y} : PastPositions[static_cast<size_t>(back - 2)];
      // An image at the same place as the next newer one is skipped, so a hero who stands still
      // leaves none.
      if (at == next) continue;
      DrawBody(board, {Sum(at.X, shift.X), Sum(at.Y, shift.Y)}, 64 * (4 - back));
    }
  }
  // The first weapon is behind the body at Facing 0 and the second at Facing 1. Behind means drawn
  // before DrawBody.
  const bool weaponBehind = (MotionState == hmFirstHand && Facing == 0) || (MotionState == hmSecondHand && Facing == 1);
  const bool attacking = MotionState == hmFirstHand || MotionState == hmSecondHand;
  if (attacking && weaponBehind) DrawWeapon(board, spot);
  DrawBody(board, spot, 255);
  if (attacking && !weaponBehind) DrawWeapon(board, spot);
  DrawMissiles(board);
}

void TLcfgPlayerItem::DrawBattleAnimation(TLumenBoard& board, TLcfAnimationGraphic& graphic, int32_t animationId,
                                          int32_t frame) {
  const TLcfAnimationItem* animation = DataBase().LcfAnimation.Find(animationId);
  int32_t y = Y;
  // Moves the animation by half a body, 24 up or down. Other positions and a missing animation
  // keep the hero's centre.
  if (animation && AnimationPosition(*animation) == apTop) y = Sum(Y, -kHalfBody);
  if (animation && AnimationPosition(*animation) == apBottom) y = Sum(Y, kHalfBody);
  graphic.DrawCells(board, X, y, frame);
}

}  // namespace kestrel

/*
 * Moves, turns, animates and draws a character of the map. Update runs one frame; Move turns the
 * character, asks CanPass and takes the new square at once, while StepRemaining counts down the
 * slide that the screen position follows. CanPass lets occupants of the target that have not moved
 * yet go first, so updates nest, and Updated must be cleared between frames. Changes of x_ and y_
 * end in PositionChanged, which keeps the map's square lists true. The map, party and system are
 * reached through save_ and must exist before movement or drawing.
 */
#include "gamestate/LGD_Character.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "database/DataBaseObj.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"

namespace kestrel {

namespace {

// Indexed by frequency 1 to 8: the wait halves from 256 down to 4 at frequency 7, then drops to 0.
constexpr std::array<int32_t, 8> kFrequencyWait{256, 128, 64, 32, 16, 8, 4, 0};
constexpr std::array<int32_t, 6> kMovingPatternFrames{12, 10, 8, 6, 5, 4};
constexpr std::array<int32_t, 6> kStandingPatternFrames{16, 12, 10, 8, 7, 6};
constexpr std::array<int32_t, 6> kQuarterTurnFrames{24, 16, 12, 8, 6, 4};
constexpr std::array<int32_t, 6> kWalkUnits{4, 8, 16, 32, 64, 128};
// Against kWalkUnits a jump is quicker at speeds 1 and 2, equal at 3 and slower from 4 on: at
// speed 4 a step of 256 units takes 8 frames walked and 11 jumped.
constexpr std::array<int32_t, 6> kJumpUnits{8, 12, 16, 24, 32, 64};

// Tables are counted from 1, and an index outside takes the nearest end: speed 0 reads as 1, speed
// 9 as 6.
template <size_t N>
int32_t Entry(const std::array<int32_t, N>& table, int32_t index) {
  return table[static_cast<size_t>(std::clamp<int32_t>(index, 1, static_cast<int32_t>(N)) - 1)];
}

// Stops at the largest value, as a signed overflow would be undefined and a counter turned
// negative would upset the comparisons in UpdateAnimation.
void CountUp(int32_t& counter) {
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

}  // namespace

int32_t DirectionDx(int32_t direction) {
  if (direction == drRight || direction == drUpRight || direction == drDownRight) return 1;
  if (direction == drLeft || direction == drDownLeft || direction == drUpLeft) return -1;
  return 0;
}

int32_t DirectionDy(int32_t direction) {
  if (direction == drUp || direction == drUpRight || direction == drUpLeft) return -1;
  if (direction == drDown || direction == drDownRight || direction == drDownLeft) return 1;
  return 0;
}

int32_t SaturatedInt32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t FrequencyWait(int32_t frequency) { return Entry(kFrequencyWait, frequency); }
int32_t MovingPatternFrames(int32_t speed) { return Entry(kMovingPatternFrames, speed); }
int32_t StandingPatternFrames(int32_t speed) { return Entry(kStandingPatternFrames, speed); }
int32_t QuarterTurnFrames(int32_t speed) { return Entry(kQuarterTurnFrames, speed); }
int32_t WalkUnitsPerFrame(int32_t speed) { return Entry(kWalkUnits, speed); }
int32_t JumpUnitsPerFrame(int32_t speed) { return Entry(kJumpUnits, speed); }

// ---- lifecycle and chunks

TLcfgCharacter::TLcfgCharacter(TLcfgSaveData& save, int32_t id) : TCatalogItem(id), save_(save) {
  TLcfgCharacter::Initialize();
}

TLcfgCharacter::~TLcfgCharacter() = default;

// The table lets the base class read and write members directly, x_ and y_ among them. That goes
// past SetPosition, so Initialize and LoadFromStream must report the change of square themselves.
const TCatalogFields& TLcfgCharacter::Fields() const {
  using C = TLcfgCharacter;
  // Built on the first call and shared by all characters, since its entries name members and not
  // objects.
  static const TCatalogFields fields{
      field::Byte<&C::Active>(1, 1),
      field::IntAlways<&C::MapId>(11),
      field::IntAlways<&C::x_>(12),
      field::IntAlways<&C::y_>(13),
      field::Fixed<&C::Direction>(21),
      field::Fixed<&C::Facing>(22),
      field::Int<&C::Pattern>(23, 1),
      field::Int<&C::Transparency>(24),
      field::Int<&C::StepRemaining>(31),
      field::Int<&C::Frequency>(32, 2),
      field::Fixed<&C::Layer>(33),
      field::Byte<&C::OverlapForbidden>(34),
      field::Fixed<&C::AnimationType>(35),
      field::Byte<&C::FacingLocked>(36),
      field::IntAlways<&C::Speed>(37, 3),
      field::Item<&C::MoveRoute>(41),
      field::Byte<&C::ForcedRouteActive>(42),
      field::Int<&C::RoutePosition>(43),
      field::Byte<&C::RouteFinished>(44),
      field::Byte<&C::Hidden>(46),
      field::Byte<&C::Through>(47),
      field::Byte<&C::AnimationStopped>(48),
      field::Byte<&C::EffectiveThrough>(51),
      field::Int<&C::IdleFrames>(52),
      field::Int<&C::AnimationCounter>(53),
      field::Int<&C::WaitFrames>(54),
      field::Byte<&C::Jumping>(61),
      field::Int<&C::JumpStartX>(62),
      field::Int<&C::JumpStartY>(63),
      field::Byte<&C::Started>(71),
      field::Byte<&C::Flying>(72),
      field::String<&C::SpriteName>(73),
      field::Int<&C::SpriteIndex>(74),
      field::Byte<&C::Updated>(75),
      field::Int<&C::FlashRed>(81, 100),
      field::Int<&C::FlashGreen>(82, 100),
      field::Int<&C::FlashBlue>(83, 100),
      field::Double<&C::FlashStrength>(84),
      field::Int<&C::FlashFrames>(85),
  };
  return fields;
}

void TLcfgCharacter::Initialize() {
  // Kept before the base class resets the fields, because PositionChanged compares the old square
  // with the new one.
  const int32_t oldX = x_;
  const int32_t oldY = y_;
  TCatalogItem::Initialize();
  // The one-byte blocks start at their own values, not 0.
  Direction = drDown;
  Facing = drDown;
  Layer = 1;
  PositionChanged(oldX, oldY);
}

void TLcfgCharacter::LoadFromStream(TStream& stream) {
  const int32_t oldX = x_;
  const int32_t oldY = y_;
  try {
    TCatalogItem::LoadFromStream(stream);
  } catch (...) {
    // A load that fails halfway may already have replaced x_ or y_. The square lists are brought
    // up to date before the error goes on, or the map would look for this character on its old
    // square.
    PositionChanged(oldX, oldY);
    throw;
  }
  // A save can hold any number, while later code indexes tables and sheets with these values, so
  // they are brought into range here.
  Speed = std::clamp(Speed, 1, 6);
  Frequency = std::clamp(Frequency, 1, 8);
  // SavedFrequency has no entry in Fields; without this line a load would leave the value from
  // before.
  SavedFrequency = 2;
  Transparency = std::clamp(Transparency, 0, 7);
  Facing = std::min<uint8_t>(Facing, 3);
  Direction = std::min<uint8_t>(Direction, 7);
  Pattern = std::clamp(Pattern, 0, 3);
  Layer = std::min<uint8_t>(Layer, 2);
  // More than a whole step would give the landing square a negative weight in the jump formula of
  // RawScreenX.
  StepRemaining = std::clamp(StepRemaining, 0, kStepUnits);
  RoutePosition = std::max(RoutePosition, 0);
  FlashFrames = std::max(FlashFrames, 0);
  if (!std::isfinite(FlashStrength)) FlashStrength = 0;
  PositionChanged(oldX, oldY);
}

void TLcfgCharacter::SetPosition(int32_t x, int32_t y) {
  const int32_t oldX = x_;
  const int32_t oldY = y_;
  x_ = x;
  y_ = y;
  PositionChanged(oldX, oldY);
}

// A negative squareSlot_ marks a character that the square lists do not hold, and the map may not
// exist yet while the save data is being set up. An unchanged position needs no relinking.
void TLcfgCharacter::PositionChanged(int32_t oldX, int32_t oldY) {
  if ((oldX != x_ || oldY != y_) && squareSlot_ >= 0 && save_.LcfgMap) {
    save_.LcfgMap->squares_.Place(squareSlot_, x_, y_);
  }
}

// ---- simple operations

bool TLcfgCharacter::IsOnScreen() const {
  const int32_t x = GetScreenX();
  const int32_t y = GetScreenY();
  // The view is 320 x 240 pixels, with a margin of 32 on each side for sprites that reach in from
  // outside.
  return x >= -32 && x <= 352 && y >= -32 && y <= 272;
}

// Puts the character down without asking for passability; with no step remaining it is drawn on
// the new square at once instead of sliding there.
void TLcfgCharacter::MoveTo(int32_t mapId, int32_t x, int32_t y) {
  MapId = mapId;
  SetPosition(x, y);
  StepRemaining = 0;
}

void TLcfgCharacter::SetSprite(const std::string& name, int32_t index) {
  // An empty name means that a tile is drawn instead of a sprite, so there is no sheet to fetch.
  if (!name.empty()) save_.Services.CharSetGraphic.Use(name);
  SpriteName = name;
  SpriteIndex = index;
}

// IsBlockedBy looks at EffectiveThrough and not at Hidden, so hiding a character does not by
// itself free its square.
void TLcfgCharacter::SetHidden(bool hidden) {
  Hidden = hidden;
  EffectiveThrough = Through;
}

void TLcfgCharacter::SetFlash(int32_t red, int32_t green, int32_t blue, double strength, int32_t frames) {
  FlashRed = red;
  FlashGreen = green;
  FlashBlue = blue;
  FlashStrength = std::isfinite(strength) ? strength : 0;
  FlashFrames = std::max(frames, 0);
}

bool TLcfgCharacter::IsSameSquare(const TLcfgCharacter& other) const {
  // The square changes at the start of a step, so equal coordinates are not enough: both
  // characters must also have finished sliding.
  return x_ == other.x_ && y_ == other.y_ && StepRemaining <= 0 && other.StepRemaining <= 0;
}

// ---- screen position

int64_t TLcfgCharacter::RawScreenX() const {
  const int64_t scroll = save_.LcfgMap->ScrollX / 16;
  const int64_t s = StepRemaining;
  // Weighs start and landing square by the units left. With 256 units to a step, a jump from 2 to
  // 6 with 64 left gives (192 * 6 + 64 * 2) / 16 = 80 pixels, three quarters of the way. The 8
  // added is the middle of the square.
  if (s > 0 && Jumping) return ((kStepUnits - s) * x_ + s * JumpStartX) / 16 - scroll + 8;
  int64_t x = int64_t{x_} * 16 - scroll + 8;
  if (s > 0) {
    const int32_t dx = DirectionDx(Direction);
    // x_ is already the target square, so the units left pull the picture back toward the start.
    // Both cases round to the left: with 20 units left a step right is drawn 2 pixels short and a
    // step left 1.
    if (dx > 0) x -= (s + 15) / 16;
    if (dx < 0) x += s / 16;
  }
  return x;
}

int64_t TLcfgCharacter::RawScreenY() const {
  const int64_t scroll = save_.LcfgMap->ScrollY / 16;
  const int64_t s = StepRemaining;
  // Like RawScreenX, but the 16 added puts y on the lower edge of the square, where the
  // character's feet are.
  if (s > 0 && Jumping) return ((kStepUnits - s) * y_ + s * JumpStartY) / 16 - scroll + 16;
  int64_t y = int64_t{y_} * 16 - scroll + 16;
  if (s > 0) {
    const int32_t dy = DirectionDy(Direction);
    if (dy < 0) y += s / 16;
    if (dy > 0) y -= (s + 15) / 16;
  }
  return y;
}

int32_t TLcfgCharacter::GetScreenX() const {
  int64_t x = RawScreenX();
  const TLcfgMap& map = *save_.LcfgMap;
  if (map.LoopsHorizontally() && map.GetWidth() > 0) {
    // Into -8 <= x < width x 16 + 8: below -8 move up by whole widths, at or past the end move down.
    const int64_t w = int64_t{map.GetWidth()} * 16;
    // The range starts at -8 so that a character half over the left edge stays there. On a map 20
    // squares wide, -9 becomes 311 and 328 becomes 8.
    if (x < -8) x += ((-8 - x + w - 1) / w) * w;
    if (x >= w + 8) x -= ((x - (w + 8)) / w + 1) * w;
  }
  return SaturatedInt32(x);
}

int32_t TLcfgCharacter::GetScreenY() const {
  int64_t y = RawScreenY();
  const TLcfgMap& map = *save_.LcfgMap;
  // On a map 15 squares high at scroll 0, the bottom row has y = 240, which becomes 0; the copy
  // that Draw adds one map height lower shows it at the bottom.
  if (map.LoopsVertically() && map.GetHeight() > 0) y = FloorMod(y, int64_t{map.GetHeight()} * 16);
  return SaturatedInt32(y);
}

int32_t TLcfgCharacter::GetJumpHeight() const {
  if (!Jumping) return 0;
  // A parabola over the units left: 0 at 256 and at 0, the full 16 pixels at 128, and 16 - 64 * 64
  // / 1024 = 12 at 64 or 192.
  const int64_t d = std::abs(int64_t{StepRemaining} - 128);
  return SaturatedInt32(16 - d * d / 1024);
}

// For a character without a sprite name, SpriteIndex counts tiles from the first upper one.
int32_t TLcfgCharacter::UpperTileId() const { return SaturatedInt32(int64_t{kFirstUpperTile} + SpriteIndex); }

// ---- terrain

int32_t TLcfgCharacter::GetTerrain() const { return save_.LcfgMap->TerrainAt(x_, y_); }

int32_t TLcfgCharacter::GetBushDepth() const {
  if (Jumping || Flying || Layer != 1) return 0;
  return save_.LcfgMap->TerrainRecord(GetTerrain()).Field11;
}

// ---- facing and turns

void TLcfgCharacter::UpdateFacing() {
  if (FacingLocked) return;
  switch (Direction) {
    case drUp:
    case drRight:
    case drDown:
    case drLeft:
      Facing = Direction;
      break;
    // A diagonal step keeps a facing that is one of its two parts and reverses one that is not:
    // going up and right, a character facing down turns up, while one facing up or right stays as
    // it is.
    case drUpRight:
      if (Facing == drDown) Facing = drUp;
      if (Facing == drLeft) Facing = drRight;
      break;
    case drDownRight:
      if (Facing == drUp) Facing = drDown;
      if (Facing == drLeft) Facing = drRight;
      break;
    case drDownLeft:
      if (Facing == drUp) Facing = drDown;
      if (Facing == drRight) Facing = drLeft;
      break;
    case drUpLeft:
      if (Facing == drRight) Facing = drLeft;
      if (Facing == drDown) Facing = drUp;
      break;
    default:
      break;
  }
}

// The three turns change Direction and leave Facing to UpdateFacing. Their default case covers the
// one straight direction not listed, here left, and also sends the diagonals to down.
void TLcfgCharacter::TurnLeft() {
  switch (Direction) {
    case drUp:
      Direction = drLeft;
      break;
    case drRight:
      Direction = drUp;
      break;
    case drDown:
      Direction = drRight;
      break;
    default:
      Direction = drDown;
      break;
  }
}

void TLcfgCharacter::TurnRight() {
  switch (Direction) {
    case drUp:
      Direction = drRight;
      break;
    case drDown:
      Direction = drLeft;
      break;
    case drLeft:
      Direction = drUp;
      break;
    default:
      Direction = drDown;
      break;
  }
}

void TLcfgCharacter::TurnAround() {
  switch (Direction) {
    case drRight:
      Direction = drLeft;
      break;
    case drDown:
      Direction = drUp;
      break;
    case drLeft:
      Direction = drRight;
      break;
    default:
      Direction = drDown;
      break;
  }
}

void TLcfgCharacter::TurnRandom() {
  if (save_.Services.Random.Random(2) != 0) {
    TurnRight();
  } else {
    TurnLeft();
  }
}

// Unlike TurnRandom, this may pick the direction the character already has.
void TLcfgCharacter::FaceRandom() {
  static constexpr std::array<uint8_t, 4> kFaces{drUp, drRight, drLeft, drDown};
  Direction = kFaces[static_cast<size_t>(std::clamp(save_.Services.Random.Random(4), 0, 3))];
}

void TLcfgCharacter::FaceToward(int32_t x, int32_t y) {
  const TLcfgMap& map = *save_.LcfgMap;
  // On a looping axis the copy of the square one map size away may be nearer.
  auto nearest = [](int64_t target, int64_t own, int64_t size) {
    int64_t best = target;
    for (int64_t candidate : {target + size, target - size}) {
      // On a map 20 squares wide, a character at 1 looking for 18 compares distances 17, 37 and 3
      // and settles on -2, so it turns left across the edge. A tie keeps the square itself.
      if (std::abs(candidate - own) < std::abs(best - own)) best = candidate;
    }
    return best;
  };
  int64_t tx = x;
  int64_t ty = y;
  if (map.LoopsHorizontally()) tx = nearest(tx, x_, map.GetWidth());
  if (map.LoopsVertically()) ty = nearest(ty, y_, map.GetHeight());
  const int64_t dx = tx - x_;
  const int64_t dy = ty - y_;
  // Equal distances go to the vertical axis, and a target on the character's own square gives
  // down.
  if (std::abs(dy) < std::abs(dx)) {
    Direction = dx < 0 ? drLeft : drRight;
  } else {
    Direction = dy < 0 ? drUp : drDown;
  }
}

void TLcfgCharacter::FaceParty() {
  const TLcfgParty& party = *save_.LcfgParty;
  FaceToward(party.X(), party.Y());
}

void TLcfgCharacter::FaceAwayFromParty() {
  // FaceToward yields one of the four straight directions, which TurnAround can reverse exactly.
  FaceParty();
  TurnAround();
}

TPassageSide TLcfgCharacter::DirectionBetween(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) const {
  const TLcfgMap& map = *save_.LcfgMap;
  // Neighbours across the map's edge differ by almost its whole size: from 19 to 0 on 20 squares
  // is -19, which becomes 1, a step to the right.
  auto near = [](int64_t d, int64_t size) {
    if (d < -1) return d + size;
    if (d > 1) return d - size;
    return d;
  };
  const int64_t dx = near(int64_t{toX} - fromX, map.GetWidth());
  const int64_t dy = near(int64_t{toY} - fromY, map.GetHeight());
  // Squares that are not straight neighbours have no single side between them.
  if (dx != 0 && dy != 0) return TPassageSide::Any;
  if (dy > 0) return TPassageSide::Down;
  if (dy < 0) return TPassageSide::Up;
  if (dx > 0) return TPassageSide::Right;
  if (dx < 0) return TPassageSide::Left;
  return TPassageSide::Any;
}

// ---- passability and steps

bool TLcfgCharacter::IsBlockedBy(const TLcfgCharacter& other, bool tileFlag) const {
  if (!Active || !other.Active || Flying || other.Flying || EffectiveThrough || other.EffectiveThrough) return false;
  // Between two characters with positive IDs, a ban on overlapping set on either one blocks
  // whatever their layers are.
  if (ID > 0 && other.ID > 0 && (OverlapForbidden || other.OverlapForbidden)) return true;
  return other.Layer == Layer || (tileFlag && other.Layer == 1);
}

// Checks the map's edge, the side the character leaves by, the occupants of the target and the
// side it enters by, in that order. With kNoStartSquare as fromX only the target is checked, for
// any side. The call can move other characters, as IsBlockedAt updates them.
bool TLcfgCharacter::CanPass(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  TLcfgMap& map = *save_.LcfgMap;
  if (!map.IsInside(toX, toY)) return false;
  if (EffectiveThrough) return true;
  const bool hasStart = fromX != kNoStartSquare;
  bool tileFlag = false;
  if (hasStart) {
    fromX = map.WrapX(fromX);
    fromY = map.WrapY(fromY);
    const TPassageSide side = DirectionBetween(fromX, fromY, toX, toY);
    // A tile on the lowest layer brings its own passage flags: when the bit of the side it moves
    // to is missing, characters on layer 1 block it as well.
    if (Layer == 0 && SpriteName.empty()) {
      const int32_t flags = map.PassageTable().GetUpperPassage(UpperTileId());
      tileFlag = (flags & (1 << static_cast<int32_t>(side))) == 0;
    }
    if (!map.CanStep(fromX, fromY, ID, side)) return false;
  }
  toX = map.WrapX(toX);
  toY = map.WrapY(toY);
  if (IsBlockedAt(toX, toY, tileFlag)) return false;

  // The target is asked about the side that faces the start: a step to the right enters through
  // the left side.
  const TPassageSide back = hasStart ? DirectionBetween(toX, toY, fromX, fromY) : TPassageSide::Any;
  return map.CanStep(toX, toY, ID, back);
}

bool TLcfgCharacter::IsBlockedAt(int32_t x, int32_t y, bool tileFlag) {
  TLcfgMap& map = *save_.LcfgMap;
  // Whoever stands on the square moves first, once a frame; a long line of characters each waiting
  // on the next would nest without end, so past a depth the rest are taken where they stand.
  constexpr int32_t kMaxNestedUpdates = 256;
  auto blocks = [&](TLcfgCharacter& other) {
    if (&other == this || other.x_ != x || other.y_ != y) return false;
    if (!other.Updated && map.nestedUpdates_ < kMaxNestedUpdates) {
      // The destructor also counts down when Update throws, so the depth cannot stay raised for
      // later frames.
      struct Nesting {
        explicit Nesting(int32_t& depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        int32_t& depth_;
      } nesting(map.nestedUpdates_);
      other.Update();
    }
    // The update may have taken the other character elsewhere, so its square is compared again
    // before it counts as blocking.
    return other.x_ == x && other.y_ == y && IsBlockedBy(other, tileFlag);
  };
  // NextAt searches from the head of the list on each call, so the loop survives updates that
  // relink the lists while it runs.
  for (int32_t slot = map.squares_.NextAt(x, y, -1); slot >= 0; slot = map.squares_.NextAt(x, y, slot)) {
    if (TLcfgEventItem* other = map.Events.Items(slot); other && blocks(*other)) return true;
  }
  // The characters listed after the events are not found through the square lists and are tried
  // one by one.
  for (int32_t i = map.Events.Count(); i < map.CharacterCount(); ++i) {
    if (TLcfgCharacter* other = map.CharacterAt(i); other && blocks(*other)) return true;
  }
  return false;
}

void TLcfgCharacter::Move(int32_t direction) {
  if (StepRemaining > 0) return;
  if (direction < drUp || direction > drUpLeft) {
    StepRemaining = kStepUnits;
    return;
  }
  Direction = static_cast<uint8_t>(direction);
  // Turning comes before the passability test, so a blocked character still looks the way it tried
  // to go.
  UpdateFacing();
  const TLcfgMap& map = *save_.LcfgMap;
  const int32_t dx = DirectionDx(direction);
  const int32_t dy = DirectionDy(direction);
  const int32_t nx = map.WrapX(int64_t{x_} + dx);
  const int32_t ny = map.WrapY(int64_t{y_} + dy);
  bool free;
  if (dx == 0 || dy == 0) {
    free = CanPass(x_, y_, nx, ny);
  } else {
    const int32_t vy = ny;  // the vertical neighbour (x, y + dy)
    const int32_t hx = nx;  // the horizontal neighbour (x + dx, y)
    // A diagonal step needs one of the two ways around the corner to be free in both halves; the
    // way over the horizontal neighbour is tried when the vertical one fails.
    free = (CanPass(x_, y_, x_, vy) && CanPass(x_, vy, nx, ny)) || (CanPass(x_, y_, hx, y_) && CanPass(hx, y_, nx, ny));
  }
  if (!free) return;
  // The new square is taken before the slide begins, so others find it occupied from now on.
  SetPosition(nx, ny);
  StepRemaining = kStepUnits;
}

void TLcfgCharacter::AdvanceStep(int32_t units) {
  StepRemaining = SaturatedInt32(int64_t{StepRemaining} - units);
  if (StepRemaining <= 0) {
    StepRemaining = 0;
    Jumping = 0;
    // The route's end is noticed when its last step has finished, not when that step is taken from
    // the list. The position goes back to 0, from where a repeating route goes on.
    if (ForcedRouteActive && RoutePosition >= MoveRoute.Count()) {
      RouteFinished = 1;
      RoutePosition = 0;
      if (!MoveRoute.Repeat) EndForcedRoute();
    }
  }
  // Zero marks a frame of movement, for which UpdateAnimation uses the shorter moving intervals.
  IdleFrames = 0;
}

void TLcfgCharacter::UpdateAnimation() {
  const int32_t s = Speed;
  bool counts = false;
  switch (AnimationType) {
    case 0:
    case 2:
      // A standing character comes to rest on pattern 1 or 3: the counter halts one short of the
      // moving interval, which is below the standing one. At speed 4 it holds at 5 and does not
      // reach 8, and the first frame of the next step brings it to 6 and changes the pattern.
      counts = !Jumping && !(IdleFrames > 0 && (Pattern & 1) != 0 && AnimationCounter >= MovingPatternFrames(s) - 1);
      break;
    // These types have no resting rule, so their pattern goes on changing while they stand.
    case 1:
    case 3:
      counts = !Jumping;
      break;
    case 5:
      counts = true;
      break;
    default:
      break;
  }
  if (counts) CountUp(AnimationCounter);
  if (AnimationType <= 3) {
    if ((IdleFrames == 0 && AnimationCounter >= MovingPatternFrames(s)) ||
        (IdleFrames > 0 && AnimationCounter >= StandingPatternFrames(s))) {
      Pattern = (Pattern + 1) & 3;
      AnimationCounter = 0;
    }
    // In the air or with its animation stopped, the character is held on pattern 1.
    if (Jumping || AnimationStopped) {
      Pattern = 1;
      AnimationCounter = 0;
    }
  } else if (AnimationType == 5 && AnimationCounter >= QuarterTurnFrames(s)) {
    Facing = static_cast<uint8_t>((Facing + 1) & 3);
    AnimationCounter = 0;
  }
}

void TLcfgCharacter::Update() {
  if (!Active || Updated) return;
  // Set before anything moves: passability tests may update other characters that in turn ask
  // about this one, and the mark ends that circle.
  Updated = 1;
  if (StepRemaining == 0) UpdateSelfMovement();
  if (FlashFrames > 0) --FlashFrames;
  // Dividing by the frames left plus one makes the fade even: strength 30 over 3 frames goes to
  // 20, 10 and 0.
  FlashStrength = FlashFrames >= 0 ? FlashStrength - FlashStrength / (FlashFrames + 1) : 0;
  // Tested after the self movement, so a step begun in this frame also advances in it.
  if (StepRemaining > 0) {
    AdvanceStep(Jumping ? JumpUnitsPerFrame(Speed) : WalkUnitsPerFrame(Speed));
  } else if (ForcedRouteActive || IdleFrames == 0 ||
             (!Started && (!save_.Links().IsInterpreterRunning() || save_.LcfgSystem->EventsMoveDuringMessage))) {
    CountUp(IdleFrames);
  }
  UpdateAnimation();
}

// ---- drawing

void TLcfgCharacter::DrawPosition(int32_t& x, int32_t& y) const {
  const IGameLinks& links = save_.Links();
  // Far off the board every place draws nothing; held there, the copies' offsets cannot overflow.
  constexpr int64_t kFar = 1 << 20;
  x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{GetScreenX()} + links.GetShakeX(), -kFar, kFar));
  y = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{GetScreenY()} + links.GetShakeY() - GetJumpHeight(), -kFar, kFar));
}

void TLcfgCharacter::Draw() {
  if (!Active) return;
  int32_t x = 0;
  int32_t y = 0;
  DrawPosition(x, y);
  if (SpriteName.empty()) {
    TLcfChipSetGraphic& tiles = save_.Services.ChipSetGraphic;
    if (!tiles.ChipSet || SpriteIndex < 0) return;
    tiles.SetTransparencyLevel(Transparency);
    // Turns the middle of the lower edge into the upper left corner of a 16 x 16 tile.
    tiles.DrawTile(save_.Services.GameDraw.Board, x - 8, save_.LcfgSystem->FrameCount, UpperTileId(), 16, y - 16);
    // The tile graphic is shared, so its transparency goes back to 0 for whatever is drawn next.
    tiles.SetTransparencyLevel(0);
    return;
  }
  DrawSprite(x, y);
  const TLcfgMap& map = *save_.LcfgMap;
  const int32_t w = map.GetWidth() * 16;
  const int32_t h = map.GetHeight() * 16;
  // A looping map this small can show the same square at both edges of the view. At 20 squares, a
  // character at x = 0 needs its copy at 320 to appear at the right edge too.
  if (map.LoopsHorizontally() && map.GetWidth() <= 21) {
    DrawSprite(x + w, y);
    if (map.LoopsVertically() && map.GetHeight() <= 16) DrawSprite(x + w, y + h);
  }
  if (map.LoopsVertically() && map.GetHeight() <= 16) DrawSprite(x, y + h);
}

void TLcfgCharacter::DrawSprite(int32_t x, int32_t y) {
  // A sheet holds characters 0-7; any other lies off its picture.
  if (SpriteIndex < 0 || SpriteIndex > 7) return;
  TLcfCharSetGraphic& sprites = save_.Services.CharSetGraphic;
  int32_t index = sprites.IndexOf(SpriteName);
  // Loading a save sets SpriteName without fetching its sheet, so a name not listed yet is fetched
  // at the first drawing.
  if (index < 0) index = sprites.Use(SpriteName);
  TLumenSheet* sheet = sprites.GetSheet(index);
  if (!sheet) return;
  // The sprite cache keeps the second control for its gray mode; tones add up, so the screen's tone
  // goes beside the flash in the first.
  const TScreenTone tone = save_.Links().GetScreenTone();
  // The finite test comes first because clamp would pass NaN on, and converting that to an integer
  // is undefined.
  const double level = std::isfinite(FlashStrength) ? std::clamp(std::nearbyint(FlashStrength), 0.0, 32.0) : 0;
  sheet->ColorControl1.SetColors(tone.Red, tone.Green, tone.Blue, tone.Gray, std::clamp(FlashRed, 0, 31),
                                 std::clamp(FlashGreen, 0, 31), std::clamp(FlashBlue, 0, 31),
                                 static_cast<int32_t>(level), true);
  sprites.TransparencyLevel = Transparency;
  sprites.DrawCharacter(save_.Services.GameDraw.Board, x, y, GetBushDepth(), Pattern, Facing, SpriteIndex, index);
}

}  // namespace kestrel

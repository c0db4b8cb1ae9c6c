// Jumps, forced routes and the move route interpreter of map characters.
#include <algorithm>

#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"

namespace kestrel {

// Turns toward the target first, then starts a step of kStepUnits with Jumping set. The square
// changes at once, so only the drawing still has to travel. A refused jump returns false but
// leaves Direction, and maybe Facing, turned; JumpCommand puts them back where the route asks for
// it.
bool TLcfgCharacter::Jump(int32_t x, int32_t y) {
  FaceToward(x, y);
  const TLcfgMap& map = *save_.LcfgMap;
  const int32_t wx = map.WrapX(x);
  const int32_t wy = map.WrapY(y);
  // A jump on the spot needs no passage check and keeps Facing.
  if (wx != x_ || wy != y_) {
    if (!FacingLocked) Facing = Direction;
    if (!CanPass(kNoStartSquare, 0, x, y)) return false;
  }
  // The start is shifted by as much as wrapping shifted the target, so the distance survives the
  // map's edge. On a looping map 20 wide, a jump from 19 to 21 lands on 1 and starts at 1 + 19 -
  // 21 = -1, still two columns away. This needs the old x_ and y_, so it comes before SetPosition.
  JumpStartX = SaturatedInt32(int64_t{wx} + x_ - x);
  JumpStartY = SaturatedInt32(int64_t{wy} + y_ - y);
  Jumping = 1;
  StepRemaining = kStepUnits;
  SetPosition(wx, wy);
  return true;
}

void TLcfgCharacter::SetForcedRoute(const uint8_t* data, size_t length, int32_t frequency, bool repeat, bool skip) {
  // A route that replaces a running one must not save the forced frequency. With 3 before the
  // first route, 8 in it and 5 in the second, 3 is still what comes back.
  if (!ForcedRouteActive) SavedFrequency = Frequency;
  Started = 0;
  RoutePosition = 0;
  ForcedRouteActive = 1;
  RouteFinished = 0;
  // RunMoveRoute holds while IdleFrames is below WaitFrames, so this high count lets the first
  // command run without sitting out a wait.
  IdleFrames = 65535;
  Frequency = std::clamp(frequency, 1, 8);
  if (Frequency != SavedFrequency) WaitFrames = FrequencyWait(Frequency);
  MoveRoute.Repeat = repeat;
  MoveRoute.Skippable = skip;
  try {
    MoveRoute.SetData(data, length);
  } catch (const EReadError&) {
    // A route that ends inside a command has none.
  }
  // ForcedRouteActive is already 1 here, so an empty route also gives the saved frequency back.
  if (MoveRoute.Count() == 0) EndForcedRoute();
}

// Without an active route this only clears the two flags and leaves Frequency and WaitFrames
// alone.
void TLcfgCharacter::EndForcedRoute() {
  if (ForcedRouteActive) {
    Frequency = std::clamp(SavedFrequency, 1, 8);
    WaitFrames = FrequencyWait(Frequency);
  }
  ForcedRouteActive = 0;
  RouteFinished = 0;
}

void TLcfgCharacter::RunMoveRoute(const TLcfMoveRoute& route, int32_t& counter, bool forced) {
  if ((forced && !ForcedRouteActive) || route.Count() == 0) return;
  const int32_t start = counter;
  // Positions passed this run: a pass ends at start, and also once past a full pass when a jump
  // carried the counter over start.
  int64_t passed = 0;
  for (;;) {
    // Checked before each command: a step or wait started by the previous one ends the run here,
    // while instant commands go on in the same frame.
    if (StepRemaining > 0 || IdleFrames < WaitFrames) return;
    if (counter < 0 || counter >= route.Count()) {
      if (forced) RouteFinished = 1;
      if (!route.Repeat) {
        if (forced) EndForcedRoute();
        return;
      }
      counter = 0;
      // A run that began at 0 has now made a full pass. Stopping keeps a repeating route of
      // instant commands from looping forever.
      if (start == 0) return;
    }
    const int32_t c = counter;
    if (!RunMoveCommand(route, *route.Commands(c), counter, forced)) return;
    // An unmoved counter means a blocked move that is not skippable; it is tried again on a later
    // run.
    if (counter == c || counter == start) return;
    // With five commands, a start at 2 and a blocked skippable jump from 0 to 4, the run passes 3
    // and then 4 positions; 7 is over 5, so it stops although counter never equalled start.
    passed += counter > c ? counter - c : 1;
    if (passed > route.Count()) return;
  }
}

bool TLcfgCharacter::RunMoveCommand(const TLcfMoveRoute& route, const TLcfMoveRouteItem& command, int32_t& counter,
                                    bool /*forced*/) {
  const uint8_t keepDirection = Direction;
  const uint8_t keepFacing = Facing;
  const int32_t code = command.Code;
  switch (code) {
    case mcMoveUp:
    case mcMoveRight:
    case mcMoveDown:
    case mcMoveLeft:
    case mcMoveUpRight:
    case mcMoveDownRight:
    case mcMoveDownLeft:
    case mcMoveUpLeft:
      Direction = static_cast<uint8_t>(code);
      MoveStep(route, counter, keepDirection, keepFacing);
      return true;
    case mcMoveRandom:
      FaceRandom();
      MoveStep(route, counter, keepDirection, keepFacing);
      return true;
    case mcMoveTowardParty:
      FaceParty();
      MoveStep(route, counter, keepDirection, keepFacing);
      return true;
    case mcMoveAwayFromParty:
      FaceAwayFromParty();
      MoveStep(route, counter, keepDirection, keepFacing);
      return true;
    case mcMoveForward:
      Move(Direction);
      // Works as in MoveStep, except that Facing is put back even after a successful step.
      if (StepRemaining > 0 || route.Skippable) ++counter;
      if (StepRemaining == 0 && route.Skippable) Direction = keepDirection;
      Facing = keepFacing;
      WaitFrames = FrequencyWait(Frequency);
      return true;
    case mcWait:
      ++counter;
      WaitFrames = FrequencyWait(Frequency) / 2 + 20;
      IdleFrames = 0;
      return true;
    case mcBeginJump:
      return JumpCommand(route, counter, keepDirection, keepFacing);
    case mcSwitchOn:
    case mcSwitchOff:
      save_.LcfgSystem->SetSwitch(command.SwitchID, code == mcSwitchOn ? 1 : 0);
      ++counter;
      save_.Links().RefreshEventPages();
      // counter may refer to RoutePosition, which the refresh can reach. After the increment, 0
      // means the position was reset, so the run must not go on with the old route.
      return counter != 0;
    default:
      break;
  }
  if (code >= mcFaceUp && code <= mcFaceAwayFromParty) {
    // Turns start from Facing, because Direction may be a diagonal left by a step. Facing then
    // follows even when FacingLocked is set.
    Direction = Facing;
    ApplyTurn(code);
    Facing = Direction;
    WaitFrames = FrequencyWait(Frequency) / 2;
    IdleFrames = 0;
  }
  switch (code) {
    case mcLockFacing:
      FacingLocked = 1;
      break;
    case mcUnlockFacing:
      // Animation types 2 to 4 keep their facing lock.
      if (AnimationType < 2 || AnimationType > 4) FacingLocked = 0;
      break;
    case mcSpeedUp:
      if (Speed < 6) ++Speed;
      break;
    case mcSpeedDown:
      if (Speed > 1) --Speed;
      break;
    case mcFrequencyUp:
      if (Frequency < 8) ++Frequency;
      break;
    case mcFrequencyDown:
      if (Frequency > 1) --Frequency;
      break;
    case mcChangeSprite:
      SetSprite(command.SpriteName, command.SpriteIndex);
      break;
    case mcPlaySound: {
      TLcfSound sound;
      sound.Name = command.SoundName;
      sound.Volume = command.Volume;
      sound.Tempo = command.Tempo;
      sound.Balance = command.Balance;
      save_.LcfgSystem->PlaySound(sound);
      break;
    }
    case mcThroughOn:
      Through = 1;
      EffectiveThrough = 1;
      break;
    case mcThroughOff:
      Through = 0;
      EffectiveThrough = 0;
      break;
    case mcStopAnimation:
      AnimationStopped = 1;
      break;
    case mcResumeAnimation:
      AnimationStopped = 0;
      break;
    case mcTransparencyUp:
      if (Transparency < 7) ++Transparency;
      break;
    case mcTransparencyDown:
      if (Transparency > 0) --Transparency;
      break;
    default:
      break;
  }
  // The turns, EndJump outside a jump, the settings above and unknown codes.
  ++counter;
  return true;
}

// Tries the step and moves the counter on if it started or may be skipped. A blocked step that is
// not skippable keeps both the counter and the new direction. The wait is set in every case.
void TLcfgCharacter::MoveStep(const TLcfMoveRoute& route, int32_t& counter, uint8_t keepDirection,
                              uint8_t keepFacing) {
  Move(Direction);
  if (StepRemaining > 0 || route.Skippable) ++counter;
  if (StepRemaining == 0 && route.Skippable) {
    Direction = keepDirection;
    Facing = keepFacing;
  }
  WaitFrames = FrequencyWait(Frequency);
}

void TLcfgCharacter::ApplyTurn(int32_t code) {
  switch (code) {
    case mcFaceUp:
    case mcFaceRight:
    case mcFaceDown:
    case mcFaceLeft:
      // mcFaceDown gives 14 - 12 = 2, which is drDown.
      Direction = static_cast<uint8_t>(code - mcFaceUp);
      break;
    case mcTurnRight:
      TurnRight();
      break;
    case mcTurnLeft:
      TurnLeft();
      break;
    case mcTurnAround:
      TurnAround();
      break;
    case mcTurnRandom:
      TurnRandom();
      break;
    case mcFaceRandom:
      FaceRandom();
      break;
    case mcFaceParty:
      FaceParty();
      break;
    case mcFaceAwayFromParty:
      FaceAwayFromParty();
      break;
    default:
      break;
  }
}

bool TLcfgCharacter::JumpCommand(const TLcfMoveRoute& route, int32_t& counter, uint8_t keepDirection,
                                 uint8_t keepFacing) {
  const int32_t begin = counter;
  ++counter;
  // The moves up to EndJump only aim the jump: each turns the direction and moves the target.
  int64_t tx = x_;
  int64_t ty = y_;
  for (;;) {
    const TLcfMoveRouteItem* command = route.Commands(counter);
    // Without an EndJump the counter has run past the last command, which the next run handles as
    // the end of the route.
    if (!command) return false;
    const int32_t code = command->Code;
    if (code == mcEndJump) break;
    if (code >= mcMoveUp && code <= mcMoveUpLeft) {
      Direction = static_cast<uint8_t>(code);
    } else if (code == mcMoveRandom) {
      FaceRandom();
    } else if (code == mcMoveTowardParty) {
      FaceParty();
    } else if (code == mcMoveAwayFromParty) {
      FaceAwayFromParty();
    } else if (code >= mcFaceUp && code <= mcFaceAwayFromParty) {
      ApplyTurn(code);
    }
    // Forward repeats the current aim, so one move right and two forward aim three columns to the
    // right. Other commands, such as switches or sounds, are passed over without effect.
    if (code >= mcMoveUp && code <= mcMoveForward) {
      tx += DirectionDx(Direction);
      ty += DirectionDy(Direction);
    }
    ++counter;
  }
  ++counter;
  WaitFrames = FrequencyWait(Frequency);
  if (Jump(SaturatedInt32(tx), SaturatedInt32(ty))) return true;
  if (route.Skippable) {
    Direction = keepDirection;
    Facing = keepFacing;
  } else {
    // Back on BeginJump, the counter shows RunMoveRoute no progress, and the whole jump is tried
    // again later.
    counter = begin;
  }
  return true;
}

}  // namespace kestrel

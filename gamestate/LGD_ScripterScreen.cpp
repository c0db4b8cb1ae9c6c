// The commands that erase, show, tint, flash and shake the screen, scroll the view, set the weather,
// show and move pictures, play animations on the map, flash and move characters, wait, play music,
// sounds and movies, and read keys.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "database/ByteCodec.h"
#include "database/DataBaseObj.h"
#include "database/RuntimeData.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"
#include "graphics/LumenDraw.h"
#include "graphics/MultiInput.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// Each handler reads the numbered parameters of one script line and passes them to the screen,
// party, picture, character or sound objects reached through save_, System() or Hooks(). A handler
// that makes the script wait leaves a count or flag in the scripter, such as WaitFrames,
// WaitAllMoves, WaitDecisionKey or WaitKeyInput, and then returns. Timed effects turn tenths into
// frames once and use the same count for the effect and for WaitFor, so both end together. Some
// trailing parameters are read only after ParamCount shows that the line is long enough; shorter
// lines get a default.
constexpr const char* kSoundOff = "(OFF)";

// Times in script parameters are tenths of a second.
int64_t TenthsToFrames(int32_t tenths) { return int64_t{tenths} * 6; }
int32_t FramesOf(int32_t tenths) { return Saturate32(TenthsToFrames(tenths)); }

// Move command codes whose operands follow them in a route.
enum TRouteOperands : int32_t { kSwitchOn = 32, kSwitchOff = 33, kChangeSprite = 34, kPlaySound = 35 };

// The route of a SetMoveRoute line: the values from p4 on, one per field of the stored form, encoded
// as that form. A command whose operands the line cuts short is dropped with everything after it.
std::vector<uint8_t> EncodeRoute(const TLcfEventScriptLine& line) {
  const std::span<const int32_t> values = line.Params();
  // The count is unsigned, so i must not pass the end. It cannot: each read below is checked
  // first, and on a line with fewer than four values the loop is not entered.
  std::vector<uint8_t> out;
  size_t i = 4;
  const auto left = [&] { return values.size() - i; };
  // The name's length and bytes, or false when the line ends inside them.
  const auto name = [&](std::vector<uint8_t>& command, size_t after) {
    // Without this test the left() - 1 below would wrap round when nothing remains.
    if (left() < 1) return false;
    const int32_t length = values[i];
    // The negative test must come before the cast, since -1 would become a huge size and wrap back
    // to a small sum. The name and the operands after it have to fit behind the length value: a
    // sound with a 3-letter name and 3 numbers needs left() to be 7, and with 6 the test 3 + 3 > 5
    // rejects it.
    if (length < 0 || static_cast<size_t>(length) + after > left() - 1) return false;
    ++i;
    AppendVarInt(command, static_cast<uint32_t>(length));
    // Each character takes up a whole parameter in the line but a single byte in the stored form.
    for (int32_t k = 0; k < length; ++k) command.push_back(static_cast<uint8_t>(values[i++]));
    return true;
  };
  while (i < values.size()) {
    // The command is built apart and joins the route only when complete, so an early return leaves
    // whole commands in out.
    std::vector<uint8_t> command;
    const int32_t code = values[i++];
    // Codes and operands are encoded as unsigned 32-bit patterns, so -1 goes in as 4294967295.
    AppendVarInt(command, static_cast<uint32_t>(code));
    size_t operands = 0;
    switch (code) {
      case kSwitchOn:
      case kSwitchOff:
        operands = 1;
        break;
      case kChangeSprite:
        if (!name(command, 1)) return out;
        operands = 1;
        break;
      case kPlaySound:
        if (!name(command, 3)) return out;
        operands = 3;
        break;
      default:
        break;
    }
    // For the named commands name() has already counted these operands; the check decides for the
    // switch commands.
    if (left() < operands) return out;
    for (size_t k = 0; k < operands; ++k) AppendVarInt(command, static_cast<uint32_t>(values[i++]));
    out.insert(out.end(), command.begin(), command.end());
  }
  return out;
}

}  // namespace

// At least one frame is waited, so a duration of 0 or less still leaves a count of 1. The 64-bit
// parameter lets callers pass products that have not been narrowed.
void TLcfgBaseScripter::WaitFor(int64_t frames) { WaitFrames = Saturate32(std::max<int64_t>(1, frames)); }

// ---- the screen

void TLcfgBaseScripter::CmdEraseScreen(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  Window().Hide();
  // A screen erased already stays so.
  if (save_.Services.GameDraw.Board.Brightness <= 0) return;
  // A negative parameter asks for the transition set in the system for teleports; 0 and above is
  // used as given.
  const int32_t transition = line.GetParam(0);
  Hooks().Field().TransitionOut(transition < 0 ? System().GetTeleportEraseTransition() : transition);
}

// Unlike CmdEraseScreen this does not look at the brightness first, so the transition is started
// on a visible screen too.
void TLcfgBaseScripter::CmdShowScreen(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  Window().Hide();
  const int32_t transition = line.GetParam(0);
  Hooks().Field().TransitionIn(transition < 0 ? System().GetTeleportShowTransition() : transition);
}

void TLcfgBaseScripter::CmdTintScreen(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // With p4 at 0 the tone gets 0 frames, while a requested wait still lasts one.
  const int32_t frames = FramesOf(line.GetParam(4));
  save_.LcfgScreen->StartTone(line.GetParam(0), line.GetParam(1), line.GetParam(2), line.GetParam(3), frames);
  if (line.GetParam(5)) WaitFor(frames);
}

void TLcfgBaseScripter::CmdFlashScreen(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgScreen& screen = *save_.LcfgScreen;
  // Lines with fewer than seven parameters have no mode and count as a single flash.
  const int32_t mode = line.ParamCount() >= 7 ? line.GetParam(6) : 0;
  const int32_t frames = FramesOf(line.GetParam(4));
  switch (mode) {
    case 0:
    case 1:
      screen.StartFlash(line.GetParam(0), line.GetParam(1), line.GetParam(2), line.GetParam(3), frames, mode);
      // A repeating flash never ends: it is not waited for.
      if (mode == 0 && line.GetParam(5)) WaitFor(frames);
      break;
    case 2:
      screen.StopFlash();
      break;
    default:
      break;
  }
}

void TLcfgBaseScripter::CmdShakeScreen(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgScreen& screen = *save_.LcfgScreen;
  // As with the flash, a line too short to hold a mode means a single shake.
  const int32_t mode = line.ParamCount() >= 5 ? line.GetParam(4) : 0;
  switch (mode) {
    case 0: {
      const int32_t frames = FramesOf(line.GetParam(2));
      screen.StartShake(line.GetParam(0), line.GetParam(1), frames, 0);
      if (line.GetParam(3)) WaitFor(frames);
      break;
    }
    case 1:
      // The length in p2 and the wait flag in p3 are not read in this mode, so the script goes
      // straight on.
      screen.StartShake(line.GetParam(0), line.GetParam(1), TLcfgScreen::kEndlessShakeFrames, 1);
      break;
    case 2:
      screen.StopShake();
      break;
    default:
      break;
  }
}

void TLcfgBaseScripter::CmdScrollMap(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgParty& party = *save_.LcfgParty;
  switch (line.GetParam(0)) {
    case 0:
    case 1:
      // These two cases return at once because no pan was started that p4 could wait for.
      party.CameraFollows = line.GetParam(0) == 1 ? 1 : 0;
      return;
    case 2:
      party.PanCamera(line.GetParam(1), line.GetParam(2), line.GetParam(3));
      break;
    case 3:
      party.ResetCameraPan(line.GetParam(3));
      break;
    default:
      return;
  }
  // Read after the pan call, since the party works out the length. The count is stored directly,
  // without the one-frame minimum of WaitFor.
  if (line.GetParam(4)) WaitFrames = party.GetPanFramesLeft();
}

void TLcfgBaseScripter::CmdSetWeather(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgScreen->SetWeather(line.GetParam(0), line.GetParam(1));
}

// ---- pictures and animations

void TLcfgBaseScripter::CmdShowPicture(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgPictureItem* picture = save_.LcfgPicture->GetPicture(line.GetParam(0));
  if (!picture) return;
  // With p1 at 1, p2 and p3 are ids of variables holding the position; with other values they are
  // the position itself.
  const bool byVariables = line.GetParam(1) == 1;
  const int32_t x = byVariables ? System().GetVariable(line.GetParam(2)) : line.GetParam(2);
  const int32_t y = byVariables ? System().GetVariable(line.GetParam(3)) : line.GetParam(3);
  // Longer lines carry a separate lower value in p14; shorter ones use p6 for both.
  const int32_t lower = line.ParamCount() >= 16 ? line.GetParam(14) : line.GetParam(6);
  picture->Show(line.Text, x, y, line.GetParam(4) != 0, line.GetParam(5), line.GetParam(6), lower,
                line.GetParam(7) != 0, line.GetParam(8), line.GetParam(9), line.GetParam(10), line.GetParam(11),
                line.GetParam(12), line.GetParam(13));
}

void TLcfgBaseScripter::CmdMovePicture(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgPictureItem* picture = save_.LcfgPicture->GetPicture(line.GetParam(0));
  if (!picture) return;
  const bool byVariables = line.GetParam(1) == 1;
  const int32_t x = byVariables ? System().GetVariable(line.GetParam(2)) : line.GetParam(2);
  const int32_t y = byVariables ? System().GetVariable(line.GetParam(3)) : line.GetParam(3);
  // Here p14 and p15 are the duration and the wait flag, so the separate lower value sits in p16
  // and needs 17 parameters.
  const int32_t lower = line.ParamCount() >= 17 ? line.GetParam(16) : line.GetParam(6);
  const int32_t frames = FramesOf(line.GetParam(14));
  picture->Move(x, y, frames, line.GetParam(5), line.GetParam(6), lower, line.GetParam(8), line.GetParam(9),
                line.GetParam(10), line.GetParam(11), line.GetParam(12), line.GetParam(13));
  if (line.GetParam(15)) WaitFor(frames);
}

void TLcfgBaseScripter::CmdErasePicture(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  if (TLcfgPictureItem* picture = save_.LcfgPicture->GetPicture(line.GetParam(0))) picture->Erase();
}

void TLcfgBaseScripter::CmdShowAnimation(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  const int32_t animationId = line.GetParam(0);
  // "This event" has a meaning only inside the running frame, so it is replaced by the real event
  // id before the screen gets it.
  const int32_t target = line.GetParam(1) == crThisEvent ? frame.EventId : line.GetParam(1);
  save_.LcfgScreen->ShowAnimation(animationId, false, line.GetParam(3) != 0, target);
  if (line.GetParam(2)) {
    // Two frames are waited for each frame of the animation: one with 20 frames holds the script
    // for 40.
    WaitFor(int64_t{2} * save_.Services.DataBase.LcfAnimation.GetByID(animationId)->FrameCount());
  }
}

// ---- characters

void TLcfgBaseScripter::CmdSetPartyHidden(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // The parameter is inverted: 0 hides the party and other values show it.
  save_.LcfgParty->SetHidden(line.GetParam(0) == 0);
}

void TLcfgBaseScripter::CmdFlashCharacter(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  TLcfgCharacter* character = ResolveCharacter(line.GetParam(0), frame);
  // With no character found the wait is skipped as well.
  if (!character) return;
  const int32_t frames = FramesOf(line.GetParam(5));
  character->SetFlash(line.GetParam(1), line.GetParam(2), line.GetParam(3), line.GetParam(4), frames);
  if (line.GetParam(6)) WaitFor(frames);
}

void TLcfgBaseScripter::CmdSetMoveRoute(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // The vehicle test below subtracts crParty from the reference, so the vehicle references must
  // follow crParty with the same numbers as VehicleKind.
  int32_t ref = line.GetParam(0);
  TLcfgParty& party = *save_.LcfgParty;
  // The vehicle the party rides moves as the party.
  if (ref >= crBoat && ref <= crAirship && party.VehicleKind == ref - crParty) ref = crParty;
  TLcfgCharacter* character = ResolveCharacter(ref, frame);
  if (!character) return;
  const std::vector<uint8_t> route = EncodeRoute(line);
  // The value in p1 is held to 1..8, so 0 becomes 1 and 12 becomes 8. A route that came out empty
  // is still handed over, with size 0.
  character->SetForcedRoute(route.data(), route.size(), std::clamp(line.GetParam(1), 1, 8), line.GetParam(2) != 0,
                            line.GetParam(3) != 0);
}

void TLcfgBaseScripter::CmdWaitForAllMoves(TLcfgScriptData&, const TLcfEventScriptLine&) { WaitAllMoves = 1; }

void TLcfgBaseScripter::CmdStopAllMoves(TLcfgScriptData&, const TLcfEventScriptLine&) {
  const TLcfgMap& map = *save_.LcfgMap;
  for (int32_t i = 0; i < map.CharacterCount(); ++i) {
    if (TLcfgCharacter* character = map.CharacterAt(i)) character->EndForcedRoute();
  }
}

void TLcfgBaseScripter::CmdWait(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // With the key flag set the duration in p0 is not used.
  if (line.ParamCount() >= 2 && line.GetParam(1) != 0) {
    WaitDecisionKey = 1;
    // A press from before the command does not count.
    save_.Services.GameInput.Update();
  } else {
    WaitFor(TenthsToFrames(line.GetParam(0)));
  }
}

// ---- music, sounds and movies

void TLcfgBaseScripter::CmdPlayMusic(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfMusic music;
  music.Name = line.Text;
  music.FadeIn = line.GetParam(0);
  music.Volume = line.GetParam(1);
  music.Tempo = line.GetParam(2);
  music.Balance = line.GetParam(3);
  System().PlayMusic(music, false);
}

void TLcfgBaseScripter::CmdFadeOutMusic(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  System().FadeOutMusic(line.GetParam(0));
}

void TLcfgBaseScripter::CmdStoreMusic(TLcfgScriptData&, const TLcfEventScriptLine&) {
  System().StoredMusic.Assign(System().CurrentMusic);
}

void TLcfgBaseScripter::CmdPlayStoredMusic(TLcfgScriptData&, const TLcfEventScriptLine&) {
  TLcfgSystem& system = System();
  // The zero stays in StoredMusic, so playing it again later has no fade-in either.
  system.StoredMusic.FadeIn = 0;
  system.PlayMusic(system.StoredMusic, false);
}

void TLcfgBaseScripter::CmdPlaySound(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // This text is a command to stop the sound, not a file name, and must be caught before a sound
  // is built from it.
  if (line.Text == kSoundOff) {
    CantorStopSound();
    return;
  }
  TLcfSound sound;
  sound.Name = line.Text;
  sound.Volume = line.GetParam(0);
  sound.Tempo = line.GetParam(1);
  sound.Balance = line.GetParam(2);
  System().PlaySound(sound);
}

void TLcfgBaseScripter::CmdPlayMovie(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  // Music in a RIFF file, such as a WAV, is ended with a fade of 0 before the wave output is
  // closed; other music is left alone here.
  if (IsRiffFile(TLcfgSystem::GetMusicPath(system.CurrentMusic.Name))) system.FadeOutMusic(0);
  const bool byVariables = line.GetParam(0) == 1;
  const int32_t x = byVariables ? system.GetVariable(line.GetParam(1)) : line.GetParam(1);
  const int32_t y = byVariables ? system.GetVariable(line.GetParam(2)) : line.GetParam(2);
  // The movie has the wave output to itself; the system sounds come back whether it played or not.
  const auto reopenWave = [&system] {
    CantorInitWave();
    system.PreloadSystemSounds();
  };
  CantorTermWave();
  try {
    save_.Services.GameDraw.PlayMovie(FindGameFile(line.Text, "Movie", MovieExtensions), x, y, line.GetParam(3),
                                      line.GetParam(4));
    // Taken in here so that keys pressed during the movie do not count for later commands.
    save_.Services.GameInput.Update();
  } catch (...) {
    // Looking up the file is inside the try as well, so a failure there also reopens the output.
    // The exception then goes on to the caller, and the music restart below is skipped.
    reopenWave();
    throw;
  }
  reopenWave();
  // A local object takes the zero fade-in, so CurrentMusic is not edited directly.
  TLcfMusic music;
  music.Assign(system.CurrentMusic);
  music.FadeIn = 0;
  system.PlayMusic(music, false);
}

// ---- keys

void TLcfgBaseScripter::CmdKeyInput(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // The number of parameters decides which layout the flags from p5 on have; p0 to p4 mean the
  // same in every layout, though p2 may be overridden.
  const int32_t n = line.ParamCount();
  const auto flag = [&line](int32_t index) { return static_cast<uint8_t>(line.GetParam(index) != 0 ? 1 : 0); };
  KeyVariable = line.GetParam(0);
  AcceptDirections = flag(2);
  AcceptDecision = flag(3);
  AcceptCancel = flag(4);
  // These fields keep their values between commands, so what an earlier, longer line set must be
  // cleared before a shorter one is read.
  AcceptNumbers = AcceptOperators = AcceptShift = 0;
  AcceptDown = AcceptLeft = AcceptRight = AcceptUp = 0;
  TimeVariable = 0;
  MeasureTime = 0;
  if (n > 10) {
    AcceptNumbers = flag(5);
    AcceptOperators = flag(6);
    TimeVariable = line.GetParam(7);
    MeasureTime = flag(8);
    // Each direction has its own flag in this layout, so the class flag read from p2 is dropped.
    AcceptDirections = 0;
    AcceptShift = flag(9);
    AcceptDown = flag(10);
    AcceptLeft = flag(11);
    AcceptRight = flag(12);
    AcceptUp = flag(13);
  } else if (n == 10) {
    AcceptDirections = 0;
    // The ten-parameter layout has no number, operator or time entries, so shift and the
    // directions start at p5.
    AcceptShift = flag(5);
    AcceptDown = flag(6);
    AcceptLeft = flag(7);
    AcceptRight = flag(8);
    AcceptUp = flag(9);
  } else if (n >= 6) {
    // Lines of six to nine parameters have no single directions and keep the class flag from p2.
    AcceptNumbers = flag(5);
    AcceptOperators = flag(6);
    TimeVariable = line.GetParam(7);
    MeasureTime = flag(8);
  }
  // The four single directions together are the direction class.
  if (n > 5 && AcceptDown && AcceptLeft && AcceptRight && AcceptUp) {
    // A ten-parameter line with p6 to p9 all set ends up with AcceptDirections at 1 and the four
    // single flags at 0.
    AcceptDown = AcceptLeft = AcceptRight = AcceptUp = 0;
    AcceptDirections = 1;
  }
  if (MeasureTime) TimeCount = 0;
  if (line.GetParam(1)) {
    WaitKeyInput = 1;
    save_.Services.GameInput.Update();
  } else {
    // Without the wait the key is read now, which is why the accepted keys had to be set above.
    // The event pages are refreshed because they may depend on the variable.
    System().SetVariable(line.GetParam(0), ReadKeyCode(false));
    save_.Links().RefreshEventPages();
  }
}

}  // namespace kestrel

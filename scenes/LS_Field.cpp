/*
 * Runs the map: Update advances one frame of game logic, Draw paints the result, and the teleport,
 * battle, inn and game-over sequences are called from elsewhere through the save data's
 * field-scene hook. Those sequences run to their end inside one call, fades included. A change of
 * scene is made by writing the system's SceneState, and Started being false makes the next Update
 * fade the map in. Draw first sorts the characters into lists and reads the tiles around the
 * camera into a grid, then paints tiles and characters in alternating layers from both.
 */
#include "scenes/LS_Field.h"

#include <algorithm>

#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Panorama.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Picture.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Screen.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameMessageWindow.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// Brightness per frame out of 100: a step of 10 fades in ten frames, the slow step of 3 in about
// 33.
constexpr double kFieldFadeStep = 10;
constexpr double kSlowFadeStep = 3;
constexpr int32_t kInnMusicFadeMs = 800;
// Passage flag of a tile drawn above the characters.
constexpr int32_t kAboveFlag = 0x10;
// The message box's closing step one before the box is gone.
constexpr int32_t kLastClosingStep = 7;
// Tile edge in pixels. The camera arithmetic in Draw has the same size built into its 256 and 16,
// so they must change together.
constexpr int32_t kTile = 16;
// Timer places.
constexpr int32_t kTimer1X = 4;
constexpr int32_t kTimer2X = 276;
constexpr int32_t kTimerTopY = 4;
constexpr int32_t kTimerBottomY = 220;

// Clamps before the cast, so that -1 becomes 0 and 300 becomes 255.
TTransitionType TransitionOf(int32_t value) { return static_cast<TTransitionType>(std::clamp(value, 0, 255)); }

}  // namespace

// The party is tested before screen x, so on an equal y it covers the others wherever they stand
// in the row. Two characters equal in every key give false both ways, as a sort requires, and the
// stable sort in BuildDrawLists then decides between them.
bool CompareCharacterDrawOrder(const TLcfgCharacter* a, const TLcfgCharacter* b, const TLcfgCharacter* party) {
  if (a->Layer != b->Layer) return a->Layer < b->Layer;
  const int32_t ay = a->GetScreenY();
  const int32_t by = b->GetScreenY();
  if (ay != by) return ay < by;
  const bool aParty = a == party;
  const bool bParty = b == party;
  if (aParty != bParty) return bParty;
  return a->GetScreenX() < b->GetScreenX();
}

TLcfFieldScene::TLcfFieldScene(TSceneServices& services) : TLcfScene(services) {
  grid_.resize(static_cast<size_t>(kGridColumns * kGridRows));
  if (services_.SaveData) services_.SaveData->Hooks.FieldScene = this;
  // The callback holds this scene's pointer, so the destructor has to take it out of the services
  // again. It looks the party up at each call and therefore follows a party object that has been
  // replaced.
  services_.PartyScreenPoint = [this]() -> TPoint {
    const TLcfgParty& party = *Save().LcfgParty;
    return TPoint{party.GetScreenX(), party.GetScreenY()};
  };
}

TLcfFieldScene::~TLcfFieldScene() {
  // The hook is emptied only while it still names this scene; one that has been plugged in since
  // stays in place.
  if (services_.SaveData && services_.SaveData->Hooks.FieldScene == this) services_.SaveData->Hooks.FieldScene = nullptr;
  services_.PartyScreenPoint = nullptr;
}

// The cast gives null both for an empty hook and for another kind of message window, so callers
// test the result before they use it.
TLcfMessageWindow* TLcfFieldScene::MessageBox() const {
  return dynamic_cast<TLcfMessageWindow*>(Save().Hooks.MessageWindow);
}

IMessageWindow& TLcfFieldScene::MessageHook() const { return Save().Hooks.Message(); }

// Drops a reserved teleport too, so that one left from an earlier game cannot move the party in
// the next.
void TLcfFieldScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  TeleportPending = false;
  TeleportMapId = 0;
  TeleportX = 0;
  TeleportY = 0;
  TeleportFacing = 0;
}

// ---- the frame

void TLcfFieldScene::Update() {
  TLcfgSaveData& save = Save();
  TLcfgSystem& system = services_.System;
  // True on the first frame after Reset or after another scene. ReturnedFromBattle sets Started in
  // advance and so skips this fade.
  if (!Started) {
    TLcfScene::FadeIn(kFieldFadeStep);
    Started = true;
  }
  TLcfMessageWindow* box = MessageBox();
  if (box && box->IsClosing()) box->StayOpen = false;

  TLcfgMap& map = *save.LcfgMap;
  // Cleared in a pass of its own, before the first parallel event or character runs, so that none
  // of them meets a mark left from the last frame.
  for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Updated = 0;
  TLcfgCommonEvent& commonEvents = *save.LcfgCommonEvent;
  for (int32_t i = 0; i < commonEvents.Count(); ++i) commonEvents.Items(i)->UpdateParallel();
  for (int32_t i = 0; i < map.CharacterCount(); ++i) map.CharacterAt(i)->Update();
  if (box) box->Update();

  save.LcfgPartyInfo->UpdateTimers();
  save.LcfgScreen->Update();
  save.LcfgPicture->Update();
  save.LcfgScripter->Update();
  save.LcfgPanorama->UpdateAutoScroll();
  // Comes after the events and the interpreter, so a teleport they reserve is carried out in this
  // same frame.
  ExecuteTeleport();

  // The flag reaches the caller through ForcedDraw and lasts until the next Draw clears it.
  if (box && box->IsVisible() && box->CloseStep == kLastClosingStep) forcedDraw_ = true;

  // A step above may have chosen another scene. The map then fades out here, and clearing Started
  // makes it fade in on return. The debug key takes the other branch: no fade out, and Started
  // stays true.
  if (system.SceneState != ssField) {
    TLcfScene::FadeOut(kFieldFadeStep);
    Started = false;
  } else if (save.Hooks.TestPlay && services_.Game.GameInput.IsKeyDown(VK_F9)) {
    system.SceneState = ssDebug;
  }
}

// ---- teleports

void TLcfFieldScene::ReserveTeleport(int32_t mapId, int32_t x, int32_t y, int32_t facing) {
  // Only records the request; a second reservation made before ExecuteTeleport runs replaces the
  // first.
  TeleportPending = true;
  TeleportMapId = mapId;
  TeleportX = x;
  TeleportY = y;
  TeleportFacing = facing;
}

void TLcfFieldScene::ExecuteTeleport() {
  TLcfgSaveData& save = Save();
  TLcfgParty& party = *save.LcfgParty;
  // While the party is disembarking the reservation is kept, and the next frame tries again.
  if (!TeleportPending || party.Disembarking) return;
  MessageHook().Close();
  TLumenBoard& screen = Screen();
  TLcfgSystem& system = services_.System;
  // Read before the erase transition can darken the screen. A teleport that starts in the dark
  // neither erases nor shows the map, so whoever darkened the screen must also bring it back.
  const bool black = screen.Brightness <= 0;
  const TTransitionType erase = system.GetTeleportEraseTransition();
  // Kinds above 20 count as 20: no erase.
  if (!black && erase < ttNone) {
    party.ResetStepAnimation();
    TLcfScene::TransitionOut(erase);
  }
  // An event that reserves a teleport on every refresh would hold the frame for ever.
  for (int32_t pass = 0; TeleportPending && pass < kMaxTeleportPasses; ++pass) {
    // Cleared before the move, so that an event run by RefreshEvents can reserve the next
    // teleport. If one on the new map sends the party on, the second pass serves it at once, with
    // no transition between the two.
    TeleportPending = false;
    const int32_t oldMapId = party.MapId;
    party.MoveTo(TeleportMapId, TeleportX, TeleportY);
    // Only a change of map ends the flash, the pictures and the animation; a move within the same
    // map leaves them running.
    if (party.MapId != oldMapId) {
      save.LcfgScreen->StartFlash(0, 0, 0, 0, 0, 0);
      save.LcfgPicture->EraseAll();
      save.LcfgScreen->EndAnimation();
    }
    if (screen.Brightness == 0) party.ResetStepAnimation();
    // TeleportFacing counts from 1 and Direction from 0, so 3 (down) is stored as 2. A value
    // outside 1..4 leaves the direction alone.
    if (TeleportFacing >= 1 && TeleportFacing <= 4) party.Direction = static_cast<uint8_t>(TeleportFacing - 1);
    party.UpdateFacing();
    RefreshEvents();
    // Keeps the window answering the system while many passes run inside one call.
    Display().ProcessMessages();
  }
  if (black) return;
  TLcfScene::TransitionIn(system.GetTeleportShowTransition());
}

// Repeats the event part of Update in the same order: marks, parallel common events, map events.
// The party and the vehicles are not advanced. After a teleport this lets the events of the new
// place run once before the map is shown.
void TLcfFieldScene::RefreshEvents() {
  TLcfgSaveData& save = Save();
  TLcfgEvent& events = save.LcfgMap->Events;
  for (int32_t i = 0; i < events.Count(); ++i) events.Items(i)->Updated = 0;
  TLcfgCommonEvent& commonEvents = *save.LcfgCommonEvent;
  for (int32_t i = 0; i < commonEvents.Count(); ++i) commonEvents.Items(i)->UpdateParallel();
  for (int32_t i = 0; i < events.Count(); ++i) events.Items(i)->Update();
}

void TLcfFieldScene::TransitionOut(int32_t transition) { TLcfScene::TransitionOut(TransitionOf(transition)); }

void TLcfFieldScene::TransitionIn(int32_t transition) { TLcfScene::TransitionIn(TransitionOf(transition)); }

// The qualified name is needed: a plain FadeOut(step) with an int would choose this overload again
// and recurse without end.
void TLcfFieldScene::FadeOut(int32_t step) { TLcfScene::FadeOut(step); }

// ---- battle, inn, game over

void TLcfFieldScene::StartBattle() {
  TLcfgSaveData& save = Save();
  TLcfgSystem& system = services_.System;
  MessageHook().Close();
  if (system.GetTeleportEraseTransition() < ttNone) save.LcfgParty->ResetStepAnimation();
  RunFrame();

  // Copied before the battle music starts below, so that the map's music is still known after the
  // battle.
  system.BattleReturnMusic.Assign(system.CurrentMusic);
  CantorStopSound();
  system.PlaySound(system.GetBattleStartSound());
  system.PlayMusic(system.GetBattleMusic(), false);
  system.FaceName.clear();
  system.RefreshFace();

  TBattleSetup setup = save.Hooks.LastBattleSetup();
  // Read before the transition out, after which the brightness no longer tells whether the map was
  // visible. A dark map also gets no flash.
  setup.SkipMapShow = Screen().Brightness == 0;
  if (!setup.SkipMapShow) FlashScreen();
  TLcfScene::TransitionOut(system.GetBattleStartEraseTransition());
  system.SceneState = ssBattle;

  // Only a battle without a special condition, on a known terrain, rolls for one. The rules are
  // tried in order and the first success wins. With Field40 = 5 (bits 1 and 4), Field41 = 20 and
  // Field43 = 50, a roll below 20 gives the initiative; otherwise a second roll below 50 gives the
  // surround.
  if (setup.Condition == bcNormal && setup.TerrainId >= 1) {
    const TLcfGroundItem& terrain = *services_.Game.DataBase.LcfGround.GetByID(setup.TerrainId);
    RandomGenerator& random = services_.Game.Random;
    const struct {
      int32_t Bit;
      int32_t Chance;
      int32_t Condition;
    } rules[] = {{1, terrain.Field41, bcInitiative},
                 {2, terrain.Field42, bcBackAttack},
                 {4, terrain.Field43, bcSurround},
                 {8, terrain.Field44, bcPincer}};
    for (const auto& rule : rules) {
      if ((terrain.Field40 & rule.Bit) != 0 && random.Random(100) < rule.Chance) {
        setup.Condition = rule.Condition;
        break;
      }
    }
  }
  // Comes last because setup is a local copy: the hook has to receive the condition chosen above.
  save.Hooks.SetupBattle(setup);
}

void TLcfFieldScene::RestAtInn() {
  TLcfgSaveData& save = Save();
  TLcfgSystem& system = services_.System;
  TLcfMusic music;
  // Taken before the inn music replaces the current one, and played again at the end.
  music.Assign(system.CurrentMusic);
  system.FadeOutMusic(kInnMusicFadeMs);

  MessageHook().Close();
  save.LcfgParty->ResetStepAnimation();
  TLcfScene::FadeOut(kSlowFadeStep);

  system.PlayMusic(system.GetInnMusic(), false);
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    if (TLcfgPlayerItem* hero = save.LcfgPlayer->Find(party.GetMemberId(i))) hero->FullRecovery();
  }

  TLumenDraw& display = Display();
  int32_t frames = 0;
  // Shows at least one frame, then waits for the inn music to end, within the limit of kInnFrames.
  // Looping music would never end, so it stops the wait at once, as silence does.
  do {
    display.Present();
    display.WaitFrame();
    ++frames;
  } while (frames < kInnFrames && CantorGetMusicPlaying() != 0 && CantorGetMusicLooping() == 0);

  system.PlayMusic(music, false);
  TLcfScene::FadeIn(kSlowFadeStep);
}

void TLcfFieldScene::CheckGameOver() {
  TLcfgSaveData& save = Save();
  TLcfgSystem& system = services_.System;
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  // An empty party does not count as defeated; otherwise one living member is enough to go on.
  if (party.MemberCount <= 0) return;
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    const TLcfgPlayerItem* hero = save.LcfgPlayer->Find(party.GetMemberId(i));
    if (hero && hero->IsAlive()) return;
  }
  // The wait runs this scene's own Update, so it is made only while the map is the current scene;
  // from any other the music changes at once.
  if (system.SceneState == ssField) {
    IMessageWindow& box = MessageHook();
    box.Close();
    // The map goes on while the box closes.
    while (box.IsVisible()) {
      Update();
      RunFrame();
    }
  }
  system.PlayMusic(system.GetGameOverMusic(), false);
  system.SceneState = ssGameOver;
  TLcfScene::FadeOut(kSlowFadeStep);
}

// ---- drawing

bool TLcfFieldScene::OnTilesAbove(const TLcfgCharacter& character) const {
  const TLcfgMap& map = *Save().LcfgMap;
  const TLcfChipSetItem& passage = map.PassageTable();
  // The coordinates are 64 bits wide so that the square a step comes from can be computed without
  // overflow; WrapX and WrapY bring it back to the map before the lookup. A negative tile id
  // counts as not above.
  const auto above = [&](int64_t x, int64_t y) {
    const int32_t tile = map.LowerTile(map.WrapX(x), map.WrapY(y));
    return tile >= 0 && (passage.GetPassage(tile) & kAboveFlag) != 0;
  };
  if (above(character.X(), character.Y())) return true;
  if (!character.IsStepping()) return false;
  // The square the step comes from.
  if (character.Jumping) return above(character.JumpStartX, character.JumpStartY);
  // A stepping character already holds the square it is going to, so its origin is one step back:
  // at x 10 facing right, it comes from x 9.
  return above(int64_t{character.X()} - DirectionDx(character.Direction),
               int64_t{character.Y()} - DirectionDy(character.Direction));
}

// Refills the lists on each Draw. They hold borrowed pointers, so none may be used after the map's
// characters have changed.
void TLcfFieldScene::BuildDrawLists() {
  TLcfgSaveData& save = Save();
  lower_.clear();
  middle_.clear();
  upper_.clear();
  afloat_.clear();
  flyingAirship_ = nullptr;
  TLcfgEvent& events = save.LcfgMap->Events;
  for (int32_t i = 0; i < events.Count(); ++i) {
    TLcfgCharacter* event = events.Items(i);
    if (!event->IsOnScreen()) continue;
    if (event->Layer == 0) {
      lower_.push_back(event);
    } else if (event->Layer == 1) {
      middle_.push_back(event);
    } else {
      upper_.push_back(event);
    }
  }
  TLcfgParty* party = save.LcfgParty.get();
  // Boarding, aboard or stepping off the boat or the ship.
  const bool partyInVessel = party->VehicleKind == kBoat || party->VehicleKind == kShip || party->Disembarking;
  (partyInVessel && OnTilesAbove(*party) ? afloat_ : middle_).push_back(party);
  for (TLcfgShip* vehicle : {save.LcfgBoat.get(), save.LcfgShip.get()}) {
    if (vehicle && vehicle->IsOnScreen()) (OnTilesAbove(*vehicle) ? afloat_ : middle_).push_back(vehicle);
  }
  // An airship in flight stays out of the lists, so that Draw can put it above the upper tiles; a
  // landed one is sorted among the middle characters.
  if (TLcfgShip* airship = save.LcfgAirship.get(); airship && airship->IsOnScreen()) {
    if (airship->Flying) {
      flyingAirship_ = airship;
    } else {
      middle_.push_back(airship);
    }
  }
  const auto order = [party](const TLcfgCharacter* a, const TLcfgCharacter* b) {
    return CompareCharacterDrawOrder(a, b, party);
  };
  // Stable, so characters that compare equal keep the order in which they were added: events,
  // party, boat, ship, airship.
  for (auto* list : {&lower_, &middle_, &upper_, &afloat_}) std::stable_sort(list->begin(), list->end(), order);
}

void TLcfFieldScene::DrawTiles(TTilePass pass) {
  TLcfChipSetGraphic& chips = Save().LcfgMap->GetChipSetGraphic();
  TLcfgPanorama& panorama = *Save().LcfgPanorama;
  const TLcfgScreen& effects = *Save().LcfgScreen;
  TLumenBoard& board = Screen();
  const int32_t counter = services_.System.FrameCount;
  for (int32_t r = 0; r < kGridRows; ++r) {
    // Grid row 0 lies above the screen: with offsetY_ 5 it starts at y -21 and row 1 at -5. The
    // extra row and column fill the edge while the map scrolls.
    const int32_t y = kTile * (r - 1) - offsetY_;
    for (int32_t c = 0; c < kGridColumns; ++c) {
      const TGridSquare& square = grid_[static_cast<size_t>(r * kGridColumns + c)];
      // Without a lower tile the square keeps the cleared board; not even the panorama is drawn
      // there.
      if (square.Lower < 0) continue;
      const int32_t x = kTile * (c - 1) - offsetX_;
      if (pass == TTilePass::LowerAbove) {
        if (square.LowerAbove) chips.DrawTile(board, x, counter, square.Lower, kTile, y);
        continue;
      }
      if (pass == TTilePass::UpperAbove) {
        if (square.Upper >= 0 && square.UpperAbove) chips.DrawTile(board, x, counter, square.Upper, kTile, y);
        continue;
      }
      // The panorama goes down first, and only where the lower tile lets it show through.
      if (!chips.IsTileOpaque(square.Lower)) panorama.DrawCell(x, y, effects.ShakeX, effects.ShakeY);
      if (!square.LowerAbove) chips.DrawTile(board, x, counter, square.Lower, kTile, y);
      if (square.Upper >= 0 && !square.UpperAbove) chips.DrawTile(board, x, counter, square.Upper, kTile, y);
    }
  }
}

// In bands of one row, so that a character stands in front of the rows above it.
void TLcfFieldScene::DrawInBands(const std::vector<TLcfgCharacter*>& list) {
  std::vector<int32_t> screenY(list.size());
  for (size_t i = 0; i < list.size(); ++i) screenY[i] = list[i]->GetScreenY();
  // A band is open at its top and closed at its bottom, so a character is drawn at most once. With
  // offsetY_ 0, y 16 falls in band 0 and y 17 in band 1; below -15 or above 272 nothing is drawn.
  // Within a band the order of the sorted list holds.
  for (int32_t band = -1; band <= 16; ++band) {
    const int32_t top = kTile * band - offsetY_;
    for (size_t i = 0; i < list.size(); ++i) {
      if (screenY[i] > top && screenY[i] <= top + kTile) list[i]->Draw();
    }
  }
}

void TLcfFieldScene::Draw() {
  forcedDraw_ = false;
  TLcfgSaveData& save = Save();
  BuildDrawLists();
  TLumenBoard& board = Screen();
  board.Clear();

  // The camera: scroll in 1/16 pixel, shake in pixels.
  TLcfgMap& map = *save.LcfgMap;
  TLcfgScreen& effects = *save.LcfgScreen;
  const int64_t px = int64_t{map.ScrollX} - 16 * int64_t{effects.ShakeX};
  const int64_t py = int64_t{map.ScrollY} - 16 * int64_t{effects.ShakeY};
  // A tile is 256 sixteenths of a pixel wide. ScrollX 1000 without shake gives column 3 and offset
  // 62 % 16 = 14. Division and remainder both round toward zero, so a negative position stays
  // consistent: -32 gives column 0 and offset -2, which draws the map 2 pixels further right.
  const int32_t tx = static_cast<int32_t>(px / 256);
  const int32_t ty = static_cast<int32_t>(py / 256);
  offsetX_ = static_cast<int32_t>((px / 16) % 16);
  offsetY_ = static_cast<int32_t>((py / 16) % 16);

  const TLcfChipSetItem& passage = map.PassageTable();
  for (int32_t r = 0; r < kGridRows; ++r) {
    for (int32_t c = 0; c < kGridColumns; ++c) {
      TGridSquare& square = grid_[static_cast<size_t>(r * kGridColumns + c)];
      const int32_t mx = tx + c - 1;
      const int32_t my = ty + r - 1;
      square.Lower = map.LowerTile(mx, my);
      square.Upper = square.Lower < 0 ? -1 : map.UpperTile(mx, my);
      square.LowerAbove = square.Lower >= 0 && (passage.GetPassage(square.Lower) & kAboveFlag) != 0;
      square.UpperAbove = square.Upper >= 0 && (passage.GetUpperPassage(square.Upper) & kAboveFlag) != 0;
    }
  }

  TLcfChipSetGraphic& chips = map.GetChipSetGraphic();
  // Set before the tiles are drawn from these sheets; later, a colour change would show one frame
  // late.
  effects.ApplyColors(chips.Sheet.ColorControl1, true);
  effects.ApplyColors(save.LcfgPanorama->Sheet.ColorControl1, true);

  // The order of these calls decides what covers what. Vessels on covering water come after
  // LowerAbove, so the water does not hide them, and before UpperAbove, so a bridge in the upper
  // tiles still does.
  DrawTiles(TTilePass::Below);
  for (TLcfgCharacter* character : lower_) character->Draw();
  DrawInBands(middle_);
  DrawTiles(TTilePass::LowerAbove);
  DrawInBands(afloat_);
  DrawTiles(TTilePass::UpperAbove);
  for (TLcfgCharacter* character : upper_) character->Draw();
  if (flyingAirship_) flyingAirship_->Draw();

  effects.DrawWeather();
  save.LcfgPicture->Draw();
  effects.DrawAnimation();
  TLcfMessageWindow* box = MessageBox();
  if (box) box->Draw();

  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  TLcfSystemGraphic& graphic = *services_.System.SystemGraphic;
  // A message box at the top would cover the timers, so they move to the bottom while it is
  // visible.
  const bool boxAtTop = box && box->IsVisible() && box->Position == 0;
  const int32_t timerY = boxAtTop ? kTimerBottomY : kTimerTopY;
  if (party.Timer1Visible) graphic.DrawTimer(party.Timer1Frames, kTimer1X, timerY);
  if (party.Timer2Visible) graphic.DrawTimer(party.Timer2Frames, kTimer2X, timerY);
  if (services_.Game.DataBase.LcfSystem.ShowFrame == 1) graphic.DrawFrame();
}

}  // namespace kestrel

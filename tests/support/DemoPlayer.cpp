/*
 * Looks at the running game and presses keys in it on behalf of a scripted player. Walking is
 * decided afresh on each call: FirstStep searches the map from the party's present square and only
 * the first step is pressed, so a changed map or a blocked way is taken into account at the next
 * call. Each key goes through Press, which notes in busyUntil_ how long to pause; the methods here
 * don't test it, so the caller has to.
 */
#include "tests/support/DemoPlayer.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/LS_Title.h"

namespace kestrel::test {

TLcfgSaveData& TDemoPlayerBase::Save() const { return *run_.Game->SaveData; }

TLcfgParty& TDemoPlayerBase::Party() const { return *Save().LcfgParty; }

bool TDemoPlayerBase::Bright() const { return run_.Game->GameDraw->Board.Brightness == 100; }

bool TDemoPlayerBase::OnField() const { return run_.Game->LcfgSystem->SceneState == ssField && Bright(); }

bool TDemoPlayerBase::MessageUp() const { return run_.Game->MessageWindow && run_.Game->MessageWindow->IsVisible(); }

bool TDemoPlayerBase::TitleOpenAt(int32_t index) const {
  const auto* title = dynamic_cast<TLcfTitleScene*>(run_.Game->SceneOf(ssTitle));
  return run_.Game->LcfgSystem->SceneState == ssTitle && title && title->Started && title->CommandWindow.IsOpen() &&
         title->CommandWindow.Index == index && Bright();
}

void TDemoPlayerBase::Press(int key, int64_t pause) {
  // With wait_ at 10 and a pause of 2, the key goes down at wait 11 and busyUntil_ becomes 13.
  run_.Press(wait_ + 1, key, held_);
  busyUntil_ = wait_ + 1 + pause;
}

// A breadth-first search, so the first time a square is reached is by a shortest way. The map
// first marks the squares already reached and holds the direction in which the way to each of them
// leaves the start.
int TDemoPlayerBase::FirstStep(int32_t tx, int32_t ty) const {
  using Square = std::pair<int32_t, int32_t>;
  TLcfgParty& party = Party();
  const TLcfgMap& map = *Save().LcfgMap;
  const Square from{party.X(), party.Y()};
  if (from == Square{tx, ty}) return -1;
  std::map<Square, int> first;
  std::deque<Square> open{from};
  first[from] = -1;
  static constexpr int kDx[] = {0, 1, 0, -1}, kDy[] = {-1, 0, 1, 0};
  while (!open.empty()) {
    const Square at = open.front();
    open.pop_front();
    for (int d = 0; d < 4; ++d) {
      const Square next{at.first + kDx[d], at.second + kDy[d]};
      if (!map.IsInside(next.first, next.second) || first.count(next)) continue;
      const bool goal = next == Square{tx, ty};
      // The goal skips the passage test, so a way can end on a blocked square but never lead
      // through one.
      if (!goal && !party.CanPass(at.first, at.second, next.first, next.second)) continue;
      // Neighbours of the start take their own direction and farther squares inherit it: two
      // squares right and then one down still gives 1.
      first[next] = at == from ? d : first[at];
      if (goal) return first[next];
      open.push_back(next);
    }
  }
  return -1;
}

void TDemoPlayerBase::Move(int direction) {
  // Same order as kDx and kDy in FirstStep, whose result is the index here.
  static constexpr int kKeys[] = {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT};
  Press(kKeys[direction], 1);
}

void TDemoPlayerBase::WalkTo(int32_t tx, int32_t ty) {
  if (Party().IsStepping()) return;
  const int d = FirstStep(tx, ty);
  if (d >= 0) Move(d);
}

bool TDemoPlayerBase::FaceAndAct(int32_t x, int32_t y) {
  const TLcfgParty& party = Party();
  if (party.IsStepping()) return false;
  const int32_t dx = x - party.X(), dy = y - party.Y();
  if (std::abs(dx) + std::abs(dy) == 1) {
    const int facing = dy < 0 ? drUp : dx > 0 ? drRight : dy > 0 ? drDown : drLeft;
    if (party.Direction == facing) {
      Press(VK_RETURN, 6);
      return true;
    }
    // The key toward the neighbouring square turns the party; the decision key has to wait for a
    // later call that finds it facing that way.
    Move(facing);
    return false;
  }
  const int d = FirstStep(x, y);
  if (d >= 0) Move(d);
  return false;
}

}  // namespace kestrel::test

#pragma once
// Maps drawn as text and move routes written as words, for tests and benchmarks of map characters.
//
//   Rows: '.' floor, '#' a wall (an upper tile no side passes), '1'-'9' that map event on floor, its page
//   on the party's level.
//   Routes: "R R Jump U End" (see RouteBytes for every word).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/LD_MoveRoute.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Event.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel::test {

// The upper tile that no side passes.
inline constexpr int32_t kWallTile = kFirstUpperTile + 1;

// Map id of width x height with the rows drawn at its top left, and its events; tile set 1 makes
// kWallTile a wall. Not written yet.
TLcfMap& DrawMap(TGameFolderWriter& game, int32_t id, const std::vector<std::string>& rows, int32_t width = 20,
                 int32_t height = 15, uint8_t scrollType = 0);

// The stored form of the route of the words: U R D L UR DR DL UL (moves 0-7), Rnd To Away Fwd (8-11), ^U ^R ^D ^L
// (12-15), TurnR TurnL Back TurnRnd FaceRnd FaceP FaceAway (16-22), Wait Jump End (23-25), Lock
// Unlock Faster Slower Often Seldom (26-31), On:n Off:n (32, 33), Sprite:name:index (34),
// Sound:name (35), Thru NoThru Still Anim Fade Unfade (36-41), #n (code n).
std::vector<uint8_t> RouteBytes(std::string_view words);

// The character runs the route as its forced route.
void GiveRoute(TLcfgCharacter& character, std::string_view words, int32_t frequency, bool repeat = false,
               bool skip = false);

// An 8-bit picture of the given size filled with index, palette entry index white.
std::vector<uint8_t> SolidPicture(int32_t width, int32_t height, uint8_t index);

}  // namespace kestrel::test

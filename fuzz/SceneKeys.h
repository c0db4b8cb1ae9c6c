#pragma once
// The menu, shop, name entry and debug scenes under a key script, on a game read from a save file.
//
// Input: byte 0 picks the scene (mod 4: menu, shop, name entry, debug); bytes 1-7 its set-up:
//   shop: byte 1 the kind and byte 2 the message set (signed), bytes 3-7 the goods (b mod 14: 0 none,
//         13 an item the database lacks);
//   name entry: byte 1 the hero (b mod 6: 0 and 5 the database lacks), byte 2 the page, byte 3 bit 0
//         the current name shown;
// then a 16-bit little-endian length and that many bytes read as a save file through the save reader
// (a refused file gives the new game), then one byte a frame of keys for 600 frames (cycled; none
// when empty). Whenever the scene hands over it is set up and opened again; an error of the data
// (a lookup that fails) ends the run. Every frame: gold 0..999999 and counts 0..99; in the menu the
// held plus worn pieces of an item never grow (equipment's never change) and nothing tried on is
// worn outside its list; in the shop and the name entry nobody's equipment changes; a name takes at
// most 12 bytes; the debug scene writes variables only inside -9,999,999..9,999,999.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kestrel::fuzz {

enum TKeysScene : uint8_t { ksMenu = 0, ksShop = 1, ksName = 2, ksDebug = 3 };

// The key script's byte values: byte mod 8.
enum TKeysKey : uint8_t { kkNone = 0, kkDecision = 1, kkCancel = 3, kkUp = 4, kkDown = 5, kkLeft = 6, kkRight = 7 };

struct TSceneKeysInput {
  uint8_t Scene = ksMenu;
  uint8_t Setup[7] = {};
  std::vector<uint8_t> SaveFile;
  std::vector<uint8_t> Keys;

  std::vector<uint8_t> Bytes() const;
};

// What a run did.
struct TSceneKeysReport {
  // The scene's id of the frame loop.
  int32_t SceneId = -1;
  bool SaveRead = false;
  int32_t Frames = 0;
  // The message of the data error that ended the run; empty when all frames ran.
  std::string Error;
  // Menu sub-states, shop phases, name pages, debug windows (0 left, 1 right, 2 value) seen.
  std::set<int32_t> States;
  int32_t Handovers = 0;
  // Menu: items used up; shop: trades; name: names given; debug: switches and variables written.
  int32_t Changes = 0;
  // Frames with an item tried on in the menu's equipment list.
  int32_t Previews = 0;
};

// Runs the bytes; a broken rule aborts the process.
TSceneKeysReport RunSceneKeys(const uint8_t* data, size_t size);

// A save of the run's game with a party of four, a bag of everything, two places to teleport to, an
// escape point, gold, a hurt and a fallen member.
std::vector<uint8_t> SceneKeysSave();

}  // namespace kestrel::fuzz

// Writes seeds of the fuzz target script_run from the map, screen and hero command tables: flags, the
// script's length and stored form, then a byte of input a frame. Run by hand when the tables change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "graphics/MultiInput.h"
#include "tests/support/ScriptText.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// The DISABLED_ prefix makes gtest skip this test unless disabled tests are asked for, so an
// ordinary run leaves the corpus in the source tree alone.
TEST(EventCommandSeedsTest, DISABLED_WriteScriptRunSeeds) {
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / "script_run";
  // Each pair is the seed's file name and its script. Ordinary arguments are mixed with ones at or
  // past the edges, such as map position -1 99999 or damage of 2147483647 and -2147483648, so that
  // the fuzzer starts near the range checks.
  const std::vector<std::pair<const char*, std::string>> scripts{
      {"cmds-map",
       "Teleport 2 1 0\nTeleport 1 5 6 2\nStorePosition 5 6 7\nTeleportToStored 5 6 7 3\nBoardOrLeaveVehicle\n"
       "SetVehiclePosition 0 0 1 4 5 2\nSetVehiclePosition 2 1 5 6 7 4\nSetVehiclePosition 9 0 1 1 1\n"
       "SetEventPosition 2 0 5 6 1\nSetEventPosition 10005 1 5 6 4\nSwapEventPositions 10005 2\n"
       "GetTerrainId 0 3 2 8\nGetTerrainId 1 5 6 8\nGetTerrainId 0 -1 99999 8\nGetEventIdAt 0 2 0 8\n"
       "ChangeChipset 1\nSetPanorama \"Sky\" 1 0 1 3 1 -2\nSetEncounterRate 25\nReplaceTile 0 7 9\n"
       "ReplaceTile 0 9 3\nReplaceTile 1 144 -1\nSetTeleportTarget 0 3 1 2 1 6\nSetTeleportTarget 1 3\n"
       "SetTeleportTarget 0 0 7 7 1 7\nSetTeleportAllowed 0\nSetEscapeTarget 3 4 5 1 6\nSetEscapeAllowed 0"},
      {"cmds-screen",
       "EraseScreen -1\nShowScreen 5\nTintScreen 50 60 70 80 10 1\nTintScreen 0 0 0 0 1000000000 0\n"
       "FlashScreen 31 0 0 31 5 1\nFlashScreen 20 0 0 31 5 1 1\nFlashScreen 0 0 0 0 0 0 2\n"
       "ShakeScreen 5 6 10 1\nShakeScreen 5 6 10 1 1\nShakeScreen 0 0 0 0 2\nScrollMap 2 1 2 4 1\n"
       "ScrollMap 3 0 0 4 1\nScrollMap 0\nScrollMap 1\nSetWeather 2 1\nSetWeather 9 -4\n"
       "ShowPicture \"Star\" 3 0 160 120 1 150 30 0 100 100 100 100 1 5 70 0\n"
       "MovePicture 3 1 5 6 0 200 40 0 100 100 100 100 2 9 5 1 90\nErasePicture 3\nShowPicture \"Star\" 51\n"
       "ShowAnimation 1 10005 1 0\nShowAnimation 1 10001 0 1"},
      {"cmds-moves",
       "SetPartyHidden 0\nSetPartyHidden 1\nFlashCharacter 2 31 10 0 20 5 1\nFlashCharacter 10002 1 1 1 1 1 0\n"
       "SetMoveRoute 2 9 1 1 0 1 32 7 33 8 34 2 65 98 3 35 2 88 121 90 100 50 25\n"
       "SetMoveRoute 10001 8 0 0 3 34 5 65\nSetMoveRoute 10003 -3 0 0 1\nWaitForAllMoves\nStopAllMoves\n"
       "Wait 0\nWait 5 1\nKeyInput 5 1 1 1 1\nKeyInput 5 0 0 0 0 0 1 1 1 1\nKeyInput 5 1 1 0 0 1 0 6 1 1 0 1 1 0\n"
       "KeyInput 5 1 0 1 0 1 1 6 1"},
      {"cmds-sound",
       "PlayMusic \"Theme\" 500 80 110 40\nStoreMusic\nFadeOutMusic 1500\nPlayStoredMusic\n"
       "PlaySound \"Bell\" 70 120 30\nPlaySound \"(OFF)\"\nPlayMovie \"Intro\" 1 5 6 160 120\n"
       "PlayMovie \"Intro\" 0 0 0 320 240"},
      {"cmds-heroes",
       "ChangeExp 0 0 0 0 100 1\nChangeLevel 1 2 1 0 2\nChangeStats 2 7 0 2 0 5\nChangeStats 0 0 0 6 0 5\n"
       "ChangeSkills 0 0 0 0 1\nChangeEquipment 0 0 0 0 2\nChangeEquipment 1 1 1 5\nChangeEquipment 1 1 1 9\n"
       "ChangeHp 0 0 1 0 5 1\nChangeSp 0 0 1 0 5\nChangeCondition 0 0 0 1\nFullRecovery 0 0\n"
       "DealDamage 0 0 100 200 100 50 1 8\nDealDamage 1 1 2147483647 -2147483648 0 2147483647 1 8\n"
       "ChangeClass 1 1 1 1 0 0 0\nChangeBattleCommands 1 1 1 1\nSetCommandRepeat 2 4 3\nSetCommandRepeat 0 4 3\n"
       "SetHeroName 2 \"Bree\"\nSetHeroTitle 2 \"Scout\"\nSetHeroSprite 1 \"Walkers\" 6 1\nSetHeroFace 2 \"Faces\" 1\n"
       "SetVehicleSprite 1 \"Walkers\" 2\nSetSystemMusic 0 \"Fight\" 0 90 100 50\nSetSystemMusic 7 \"None\"\n"
       "SetSystemSound 0 \"Click\" 90 100 50\nSetSystemSound 12 \"None\"\nSetSystemGraphic \"Skin\" 1 1\n"
       "SetScreenTransition 0 4\nSetScreenTransition 2 21"},
  };
  // The same 200 input bytes follow every script, one for each frame; 0xFF fills the frames that
  // the lines below do not set.
  std::vector<uint8_t> input(200, 0xFF);
  // The shift binds before the OR, so a decision comes every seventh frame with 0, 32 or 64 added
  // in turn: i = 5 gives 5 % 3 = 2 and adds 64, i = 12 adds 0, i = 19 adds 32.
  for (size_t i = 5; i < input.size(); i += 7) input[i] = static_cast<uint8_t>(ibDecision | (i % 3) << 5);
  // Indices 30 and 60 are not of the form 5 + 7k, so these two keys replace no decision.
  input[30] = ibLeft;
  input[60] = ibNum0 + 4;
  uint8_t flags = 1;
  for (const auto& [name, text] : scripts) {
    const std::vector<uint8_t> script = test::ScriptBytes(text);
    // The header is the flags byte and the script length in two bytes, low byte first: 300 bytes
    // are stored as 0x2C 0x01. Two bytes hold at most 65535, so a script must stay below that. The
    // casts are required because a braced list refuses narrowing to char.
    std::string bytes{static_cast<char>(flags), static_cast<char>(script.size() & 0xFF),
                      static_cast<char>(script.size() >> 8)};
    bytes.append(script.begin(), script.end());
    bytes.append(input.begin(), input.end());
    test::WriteFileBytes(folder / name, bytes);
    // The flags differ from seed to seed: the five scripts get 1 to 5, and a longer table would
    // wrap from 7 to 0.
    flags = static_cast<uint8_t>((flags + 1) % 8);
  }
}

}  // namespace
}  // namespace kestrel

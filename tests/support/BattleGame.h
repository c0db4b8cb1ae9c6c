#pragma once
// A generated battle game for the soak test, the fuzz target and the benchmark: from one seed, a
// database with every kind of skill, weapon property, item, condition, negative attribute rate and
// action pattern, a random troop of 1-12 (some hidden, some appearing at random), battle event
// pages, a test party of 1-4 and a battle layout. Attacks always hurt, so no battle stalls.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/DataBaseObj.h"

namespace kestrel::test {

struct TBattleGameShape {
  uint32_t Seed = 1;
  // 1-12 enemies, 1-4 heroes, layout 0-2; -1: chosen by the seed.
  int32_t Enemies = -1;
  int32_t Heroes = -1;
  int32_t Layout = -1;
  // Heroes fight by themselves.
  bool Auto = false;
  // A page at the start runs a battle timer of a few seconds.
  bool Timer = false;
  // Script lines (script text) of an extra page run at the start; empty: none.
  std::string StartPage;
  // Pages that act on the battle through the battle commands (escapes, enemy HP, SP, conditions and
  // presence, the background, animations, branches, now and then an abort), and battle animation 1.
  bool BattleCommands = false;
};

// Fills the database (its catalogs cleared first) for troop 1 of the battle test.
void MakeBattleDatabase(TLcfDataBase& db, const TBattleGameShape& shape);
// A game folder holding that database and its art (monster pictures, a backdrop, the picture of
// battle animation 1), ready for "BattleTest HideTitle Window 1 0 <condition> 0".
void WriteBattleGame(const std::filesystem::path& folder, const TBattleGameShape& shape);
// The command line of the battle test in that condition.
std::vector<std::string> BattleTestWords(int32_t condition);

}  // namespace kestrel::test

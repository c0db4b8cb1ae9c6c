#pragma once
// The demo's battle: a troop of slimes and a bat, the test party of four and what they fight with.
#include "database/DataBaseObj.h"

namespace kestrel::demo {

// Monsters 1-3, troop 1, skills 20-22, items 30-33, heroes 5-8 as the battle-test party, switch 20,
// the five battle commands and the battle words; the backdrop "Field" and the monster pictures come
// from art/make_art.py.
void AddDemoBattle(TLcfDataBase& database);

}  // namespace kestrel::demo

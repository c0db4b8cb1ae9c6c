#pragma once
// A game for save files, shared by the save tests, the fuzz target and the benchmark: map 1 (30 x 20,
// two events), map 2 (20 x 15), the picture "Moon", heroes 1-5 named Alex, Brianna, Cid, Dora and
// Eli with the faces "Faces<id>" at cell id + 2, hero 1 alone in the starting party, battle animation 1
// ("Burst", 30 frames).
#include "tests/support/GameFolderWriter.h"
#include "tests/support/MapFrameDriver.h"

namespace kestrel::test {

void AddSaveGame(TGameFolderWriter& game);

// Everything away from a new game, with the party on map 1 at (4, 6): an interpreter halfway through a
// script, two pictures, layered weather and a tone, a running timer, the boat and the airship placed,
// a panned camera, hero 3 in the party, items, gold and 5,000 variables; then three frames run.
void EnrichSave(TMapFrameDriver& driver);

}  // namespace kestrel::test

#pragma once
// The demo's main menu content: a party of three (Tam fights with two weapons), medicines, a book,
// a seed, a teleport scroll, a switch item, weapons with a two-handed axe and a cursed ring, healing,
// teleport, escape and switch skills, and a quartermaster on the meadow who fills the bag, sets the
// teleport targets and the escape point, and leaves Tam hurt, once.
#include <cstdint>

namespace kestrel::test {
class TGameFolderWriter;
}

namespace kestrel::demo {

// Heroes 1-4, items 1-29, skills 1-19, switches 40-59, animation 20 and the meadow's event 40 at (9, 6).
void AddMenuDemo(test::TGameFolderWriter& game, int32_t meadowId);

}  // namespace kestrel::demo

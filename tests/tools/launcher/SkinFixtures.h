#pragma once
// Skins for the launcher's tests: members named and sized as our skin's, each of one colour of its
// own (the progress bar's pieces coloured by column), in the archive's name order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/launcher/LauncherSkin.h"

namespace kestrel::test {

// The colour of every pixel of the member with that id (but the bar's pieces).
uint32_t SolidColour(uint16_t id);
// The colour of column x of the bar's body or end piece.
uint32_t BarColour(uint16_t id, int x);

SkinMembers SolidSkinMembers();
LauncherSkin SolidSkin();

}  // namespace kestrel::test

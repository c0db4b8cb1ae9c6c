#pragma once
// Pictures of the game's material folders ("ChipSet", "CharSet", "System", ...) loaded into sheets.
#include <string_view>

#include "graphics/LumenSheet.h"
#include "platform/Rect.h"

namespace kestrel {

// Clears the sheet, then loads the picture that FindGameFile finds for name in folder (by the image
// extensions) from offset; an empty name loads nothing. Any failure, a picture found nowhere
// included, is raised with the sheet cleared.
void LoadMaterialSheet(TLumenSheet& sheet, std::string_view folder, std::string_view name, TPoint offset = {0, 0});
// The same, but a picture found nowhere leaves the sheet cleared without an error; answers whether
// a picture was loaded.
bool LoadMaterialSheetIfFound(TLumenSheet& sheet, std::string_view folder, std::string_view name,
                              TPoint offset = {0, 0});

}  // namespace kestrel

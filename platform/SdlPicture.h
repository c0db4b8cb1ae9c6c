#pragma once
// Showing a picture composed in memory in an SDL window (platform code only).
#include <SDL.h>

#include "platform/SkinImage.h"

namespace kestrel {

// Copies the picture to the window's top-left corner and shows it; nothing for an empty picture.
void ShowPictureInWindow(SDL_Window* window, const SkinImage& picture);

}  // namespace kestrel

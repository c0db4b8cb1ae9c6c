/*
 * Blits a picture held in memory onto an SDL window's own surface and then presents that surface.
 */
#include "platform/SdlPicture.h"

namespace kestrel {

void ShowPictureInWindow(SDL_Window* window, const SkinImage& picture) {
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (!screen || picture.Pixels.empty()) return;
  // The surface only borrows the pixels.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.Pixels.data()), picture.Width,
                                                           picture.Height, 32, picture.Width * 4, SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, screen, nullptr);
  // Frees only the surface header; the pixels stay with the picture.
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window);
}

}  // namespace kestrel

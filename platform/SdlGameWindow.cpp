/*
 * Shows 16-bit pictures in an SDL window, with an optional overlay on top. Create makes a hidden
 * window and its renderer; SetMode then shows the window and fixes the logical size, the
 * coordinate system for picture rectangles and mouse positions. Present and PresentOverlay each
 * fill a texture of their own and redraw both layers, and since the textures are kept, a mode
 * change or a read-back can rebuild the frame without new pixels. ShowMessage draws its text
 * without touching the layers.
 */
#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/FontFiles.h"
#include "platform/GameWindow.h"

namespace kestrel {

namespace {

SDL_Rect ToSdl(const TRect& rect) { return SDL_Rect{rect.Left, rect.Top, rect.Width(), rect.Height()}; }

// One line of text as 8-bit coverage, width x height.
bool RenderLine(const std::string& text, int pixelSize, std::vector<uint8_t>& coverage, int& width, int& height) {
  const std::string fontFile = FindFontFile("sans-serif");
  if (fontFile.empty()) return false;
  FT_Library library;
  if (FT_Init_FreeType(&library)) return false;
  FT_Face face;
  bool ok = false;
  if (!FT_New_Face(library, fontFile.c_str(), 0, &face)) {
    if (!FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize))) {
      // FreeType gives these metrics in 1/64 pixel, hence the shift by 6. The descender is
      // negative, so subtracting it adds the depth below the baseline: 704 and -192 give 896 >> 6
      // = 14 rows with the baseline at row 11.
      const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
      height = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
      width = 0;
      // A first pass adds up the advances, because the buffer needs its full width before anything
      // is drawn. A character that fails to load adds no width here and is skipped in the drawing
      // pass.
      for (unsigned char c : text) {
        if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT)) width += static_cast<int>(face->glyph->advance.x >> 6);
      }
      coverage.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
      int penX = 0;
      for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
          // bitmap_top counts upwards from the baseline: with an ascender of 11 and a top of 9,
          // the glyph's first row is row 2. Ink may reach beyond the measured box, so rows and
          // columns outside it are clipped.
          const int y = ascender - face->glyph->bitmap_top + static_cast<int>(row);
          if (y < 0 || y >= height) continue;
          for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = penX + face->glyph->bitmap_left + static_cast<int>(col);
            if (x < 0 || x >= width) continue;
            auto& cell = coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // Neighbouring glyph boxes can overlap; taking the larger value stops the empty edge
            // of one glyph from wiping out the ink of the one before.
            cell = std::max(cell, bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col]);
          }
        }
        penX += static_cast<int>(face->glyph->advance.x >> 6);
      }
      ok = width > 0 && height > 0;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}

}  // namespace

// Owns the SDL objects, which the window's destructor releases. hasPicture and hasOverlay are true
// only after a successful upload, so Draw may rely on the texture behind a set flag. A cleared
// overlay keeps its texture for the next one of that size.
struct SdlGameWindow::Impl {
  bool videoInitialized = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
  SDL_Rect pictureDest{};
  bool hasPicture = false;
  SDL_Texture* overlay = nullptr;
  int overlayWidth = 0, overlayHeight = 0;
  SDL_Rect overlayDest{};
  bool hasOverlay = false;
  std::string caption;

  // A streaming RGB565 texture of the given size, made again only when the size changes.
  bool Upload(SDL_Texture*& texture, int& texWidth, int& texHeight, const uint16_t* pixels, int width, int height,
              int pitchBytes) {
    // The callers store the result as the layer's flag, so null pixels or an empty size take the
    // layer off the screen.
    if (!renderer || !pixels || width <= 0 || height <= 0) return false;
    if (!texture || texWidth != width || texHeight != height) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
      texWidth = width;
      texHeight = height;
      if (!texture) return false;
    }
    // SDL copies the pixels during the call, so the caller's buffer need not outlive it.
    // pitchBytes is the distance between row starts and may be more than width * 2.
    return SDL_UpdateTexture(texture, nullptr, pixels, pitchBytes) == 0;
  }

  // Builds the frame without presenting it, which lets ReadBack read it. The caller must have
  // checked the renderer. The black clear fills whatever the rectangles leave uncovered.
  void Draw() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (hasPicture) SDL_RenderCopy(renderer, picture, nullptr, &pictureDest);
    if (hasOverlay) SDL_RenderCopy(renderer, overlay, nullptr, &overlayDest);
  }

  void Show() {
    if (!renderer) return;
    Draw();
    SDL_RenderPresent(renderer);
  }
};

SdlGameWindow::SdlGameWindow() : impl_(new Impl) {}

SdlGameWindow::~SdlGameWindow() {
  // Released from the inside out: textures belong to the renderer, the renderer to the window, and
  // the window to the video subsystem.
  if (impl_->overlay) SDL_DestroyTexture(impl_->overlay);
  if (impl_->picture) SDL_DestroyTexture(impl_->picture);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  if (impl_->videoInitialized) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  delete impl_;
}

HResult SdlGameWindow::Create() {
  if (impl_->window) return S_OK_RESULT;
  if (!impl_->videoInitialized) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return DDERR_NODIRECTDRAWHW;
    impl_->videoInitialized = true;
  }
  // Set ahead of the objects they act on: SDL reads the vsync hint when it creates a renderer and
  // the scale quality when it creates a texture. "nearest" keeps pixel edges sharp when the
  // picture is enlarged.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The size is provisional and the window hidden; SetMode gives it the real size and shows it.
  impl_->window = SDL_CreateWindow(impl_->caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240,
                                   SDL_WINDOW_HIDDEN);
  if (!impl_->window) return DDERR_NODIRECTDRAWHW;
  impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
  if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl_->renderer) return DDERR_GENERIC;
  return S_OK_RESULT;
}

// Stored even without a window, so that a caption set before Create becomes the title of the new
// window.
void SdlGameWindow::SetCaption(const std::string& caption) {
  impl_->caption = caption;
  if (impl_->window) SDL_SetWindowTitle(impl_->window, caption.c_str());
}

HResult SdlGameWindow::SetMode(bool fullScreen, int width, int height) {
  if (!impl_->window || !impl_->renderer) return DDERR_NODIRECTDRAWHW;
  if (width <= 0 || height <= 0) return DDERR_INVALIDMODE;
  if (fullScreen) {
    SDL_ShowWindow(impl_->window);
    // This kind of full screen keeps the desktop's resolution, and the logical size set below does
    // the scaling: 640x480 on a 1920x1080 desktop is drawn at 1440x1080 with bars of 240 pixels
    // left and right.
    if (SDL_SetWindowFullscreen(impl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return DDERR_UNSUPPORTEDMODE;
  } else {
    if (SDL_SetWindowFullscreen(impl_->window, 0) != 0) return DDERR_UNSUPPORTEDMODE;
    SDL_SetWindowSize(impl_->window, width, height);
    SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(impl_->window);
  }
  if (SDL_RenderSetLogicalSize(impl_->renderer, width, height) != 0) return DDERR_GENERIC;
  SDL_RaiseWindow(impl_->window);
  impl_->Show();
  return S_OK_RESULT;
}

void SdlGameWindow::Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) {
  impl_->hasPicture = impl_->Upload(impl_->picture, impl_->pictureWidth, impl_->pictureHeight, pixels, width, height,
                                    pitchBytes);
  impl_->pictureDest = ToSdl(dest);
  impl_->Show();
}

void SdlGameWindow::PresentOverlay(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) {
  impl_->hasOverlay = impl_->Upload(impl_->overlay, impl_->overlayWidth, impl_->overlayHeight, pixels, width, height,
                                    pitchBytes);
  impl_->overlayDest = ToSdl(dest);
  impl_->Show();
}

void SdlGameWindow::ClearOverlay() {
  if (!impl_->hasOverlay) return;
  impl_->hasOverlay = false;
  impl_->Show();
}

void SdlGameWindow::ShowMessage(const std::string& text) {
  if (!impl_->renderer) return;
  int outWidth = 0, outHeight = 0;
  SDL_RenderGetLogicalSize(impl_->renderer, &outWidth, &outHeight);
  // No logical size is in force before SetMode has succeeded; the message is then centred in real
  // output pixels.
  if (outWidth <= 0 || outHeight <= 0) SDL_GetRendererOutputSize(impl_->renderer, &outWidth, &outHeight);
  SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(impl_->renderer);
  std::vector<uint8_t> coverage;
  int width = 0, height = 0;
  if (RenderLine(text, 12, coverage, width, height)) {
    std::vector<uint32_t> argb(coverage.size());
    // Coverage becomes the alpha of a white pixel, so 0x80 turns into 0x80FFFFFF and blends to mid
    // grey over the black background.
    std::transform(coverage.begin(), coverage.end(), argb.begin(),
                   [](uint8_t a) { return (static_cast<uint32_t>(a) << 24) | 0xFFFFFFu; });
    SDL_Texture* texture =
        SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture) {
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_UpdateTexture(texture, nullptr, argb.data(), width * 4);
      const SDL_Rect dest{(outWidth - width) / 2, (outHeight - height) / 2, width, height};
      SDL_RenderCopy(impl_->renderer, texture, nullptr, &dest);
      SDL_DestroyTexture(texture);
    }
  }
  // Reached without a rendered text as well, in which case the screen is plain black. The layers
  // are unchanged, and the next Show replaces the message with them.
  SDL_RenderPresent(impl_->renderer);
}

int SdlGameWindow::DesktopBits() {
  SDL_DisplayMode mode;
  // SDL reports a failed lookup as a negative index; that case and a missing window both use the
  // first display.
  const int display = impl_->window ? std::max(SDL_GetWindowDisplayIndex(impl_->window), 0) : 0;
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return 32;  // unknown: assume it can show the game
  return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

TPoint SdlGameWindow::GetMousePos() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  if (!impl_->renderer) return TPoint{x, y};
  float logicalX = 0, logicalY = 0;
  // SDL reports window coordinates, while callers work in logical ones. floor keeps positions left
  // of or above the picture negative: -0.5 becomes -1, where a plain cast would give 0 and count
  // as inside.
  SDL_RenderWindowToLogical(impl_->renderer, x, y, &logicalX, &logicalY);
  return TPoint{static_cast<int32_t>(std::floor(logicalX)), static_cast<int32_t>(std::floor(logicalY))};
}

void SdlGameWindow::SetMousePos(TPoint position) {
  if (!impl_->window || !impl_->renderer) return;
  int x = 0, y = 0;
  SDL_RenderLogicalToWindow(impl_->renderer, static_cast<float>(position.X), static_cast<float>(position.Y), &x, &y);
  SDL_WarpMouseInWindow(impl_->window, x, y);
}

void SdlGameWindow::ShowCursor(bool show) {
  if (impl_->videoInitialized) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlGameWindow::ScreenSaverEnabled() {
  return impl_->videoInitialized ? SDL_IsScreenSaverEnabled() == SDL_TRUE : true;
}

void SdlGameWindow::SetScreenSaverEnabled(bool enabled) {
  if (!impl_->videoInitialized) return;
  if (enabled) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

std::vector<uint32_t> SdlGameWindow::ReadBack(int& width, int& height) {
  width = height = 0;
  std::vector<uint32_t> pixels;
  if (!impl_->renderer) return pixels;
  if (SDL_GetRendererOutputSize(impl_->renderer, &width, &height) != 0) return pixels;
  // Drawn afresh because a renderer's back buffer has no defined contents after a present.
  impl_->Draw();
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Read in output pixels, whatever logical size is in force.
  int logicalWidth = 0, logicalHeight = 0;
  SDL_RenderGetLogicalSize(impl_->renderer, &logicalWidth, &logicalHeight);
  SDL_RenderSetLogicalSize(impl_->renderer, 0, 0);
  const int status = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
  // Restored before the status is looked at, so a failed read leaves the mode as it was.
  SDL_RenderSetLogicalSize(impl_->renderer, logicalWidth, logicalHeight);
  if (status != 0) pixels.clear();
  return pixels;
}

TPoint SdlGameWindow::Position() {
  int x = 0, y = 0;
  if (impl_->window) SDL_GetWindowPosition(impl_->window, &x, &y);
  return TPoint{x, y};
}

}  // namespace kestrel

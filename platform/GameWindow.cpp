/*
 * Stands in for a real window by keeping what it was asked to show. Both picture calls go through
 * Copy, which detaches the frame from the caller's buffer, and a mode reaches Modes only when
 * FailingModes doesn't list it.
 */
#include "platform/GameWindow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kestrel {

namespace {

FakeGameWindow::Frame Copy(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) {
  FakeGameWindow::Frame frame;
  frame.Width = std::max(width, 0);
  frame.Height = std::max(height, 0);
  frame.Dest = dest;
  frame.Pixels.resize(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height));
  // A null picture leaves the frame zero-filled at the requested size. Rows are copied singly
  // because pitchBytes may exceed the packed width: at width 3 and pitch 8, each row copies 6
  // bytes and skips 2.
  for (int y = 0; y < frame.Height && pixels; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitchBytes;
    std::memcpy(&frame.Pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.Width)], row,
                static_cast<size_t>(frame.Width) * 2);
  }
  return frame;
}

}  // namespace

HResult FakeGameWindow::SetMode(bool fullScreen, int width, int height) {
  const Mode mode{fullScreen, width, height};
  if (std::find(FailingModes.begin(), FailingModes.end(), mode) != FailingModes.end()) return DDERR_UNSUPPORTEDMODE;
  Modes.push_back(mode);
  return S_OK_RESULT;
}

void FakeGameWindow::Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) {
  ++PresentCount;
  LastFrame = Copy(pixels, width, height, pitchBytes, dest);
}

void FakeGameWindow::PresentOverlay(const uint16_t* pixels, int width, int height, int pitchBytes,
                                    const TRect& dest) {
  ++OverlayCount;
  // Stays set through later Present calls until ClearOverlay resets it.
  OverlayShown = true;
  LastOverlay = Copy(pixels, width, height, pitchBytes, dest);
}

}  // namespace kestrel

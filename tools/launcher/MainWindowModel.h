#pragma once
// The launcher's main window as a model: the skin items it shows, the hovered button, and what a
// press or a release asks for. It composes its picture in memory; the window only shows it.
#include <cstdint>

#include "platform/SkinWindow.h"
#include "tools/launcher/LauncherSkin.h"

namespace kestrel {

// What a release on the main window asks of the launcher.
enum class MainAction { None, OpenGame, OpenUninstall, OpenManual, OpenWebSite, Quit, StartUpdate };

// What a press does.
struct MainPress {
  bool Beep = false;  // while busy
  bool Drag = false;  // no clickable item under the pointer
};

class MainWindowModel {
public:
  explicit MainWindowModel(LauncherSkin& skin) : skin_(skin) {}

  int Width() const;
  int Height() const;

  // Shown: the update button when an update is available, the normal buttons and the default info
  // frame; the cursor becomes the arrow.
  void ResetSkinItems();
  // The background, then every shown item in archive order.
  SkinImage Compose() const;

  // Moves ignored while busy. A new hovered id first resets the items, then highlights that
  // button and shows its info frame.
  void MouseMove(TPoint point);
  MainPress LeftDown(TPoint point) const;
  bool Draggable(TPoint point) const { return HitTestSkinItem(skin_, point) < 0; }
  // By the hovered id; ignored while busy. Starting the update makes the launcher busy.
  MainAction LeftUp(TPoint point);

  // A newer version was found.
  void OfferUpdate();

  // Launcher state that the window shows and obeys.
  bool UpdateAvailable = false;
  bool UpdateRunning = false;
  bool Busy = false;
  int Hovered = -1;
  SkinCursor Cursor = SkinCursor::Arrow;
  // Set by every change of the picture or the cursor; the window clears it when it shows them.
  bool Dirty = true;

private:
  void SetShown(uint16_t id, bool shown);

  LauncherSkin& skin_;
};

}  // namespace kestrel

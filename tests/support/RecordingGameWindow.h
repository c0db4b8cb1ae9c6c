#pragma once
// A game window that keeps a CRC-32 of every picture presented and writes chosen ones as PNG files.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/GameWindow.h"

namespace kestrel::test {

class TRecordingGameWindow : public GameWindow {
public:
  HResult Create() override;
  void SetCaption(const std::string& caption) override { Caption = caption; }
  HResult SetMode(bool fullScreen, int width, int height) override;
  void Present(const uint16_t* pixels, int width, int height, int pitchBytes, const TRect& dest) override;
  void PresentOverlay(const uint16_t*, int, int, int, const TRect&) override {}
  void ClearOverlay() override {}
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  int DesktopBits() override { return 32; }
  TPoint GetMousePos() override { return {}; }
  void SetMousePos(TPoint) override {}
  void ShowCursor(bool) override {}
  bool ScreenSaverEnabled() override { return true; }
  void SetScreenSaverEnabled(bool) override {}

  // The CRC-32 of width x height RGB565 pixels, row by row, little-endian words.
  static uint32_t Crc(const uint16_t* pixels, int width, int height, int pitchBytes);

  // Off: presents are only counted (for benchmarks).
  bool KeepCrcs = true;
  // Keeps the pixels of the last picture.
  bool KeepLastFrame = false;
  // Presents (numbered from 1) written as DumpFolder/frame-NNNNNN.png; DumpAll writes every one.
  std::filesystem::path DumpFolder;
  std::set<int64_t> DumpPresents;
  bool DumpAll = false;
  // For a look at the frames: with KESTREL_DUMP_FRAMES=<folder> set, every present is written to
  // <folder>/<name>.
  void DumpAllWhenAsked(const std::filesystem::path& name);

  bool Created = false;
  std::string Caption;
  struct Mode {
    bool FullScreen;
    int Width;
    int Height;
  };
  std::vector<Mode> Modes;
  std::vector<std::string> Messages;
  int64_t PresentCount = 0;
  std::vector<uint32_t> Crcs;
  std::vector<uint16_t> LastFrame;  // 320 x 240 when KeepLastFrame
};

// Writes RGB565 pixels as a 24-bit PNG file.
void WriteRgb565Png(const std::filesystem::path& path, const uint16_t* pixels, int width, int height, int pitchBytes);

}  // namespace kestrel::test

#pragma once
// The real platform services the program runs on: SDL window, events, joystick and sound, FluidSynth,
// FFmpeg movies, the file system and the file-backed registry.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/GameWindow.h"
#include "platform/GlyphRenderer.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "platform/MovieSound.h"
#include "platform/MoviePlayer.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "scenes/GameMain.h"

namespace kestrel {

class TKestrelPlatform {
public:
  // The code page, the registry folder and the fonts come from the environment (which raises when they
  // cannot). resourceFile: the program file that carries the program's resources. window: the game
  // window, an SDL window when none is given.
  TKestrelPlatform(const Environment& environment, const std::filesystem::path& resourceFile,
                   std::unique_ptr<SdlGameWindow> window = nullptr);
  TKestrelPlatform(const TKestrelPlatform&) = delete;
  TKestrelPlatform& operator=(const TKestrelPlatform&) = delete;

  // What RunKestrel needs to start the program at programPath with these words.
  TKestrelServices Services(std::filesystem::path programPath, std::vector<std::string> words, MessageBox& messages);

  Files GameFiles;
  Registry GameRegistry;
  SystemClock Clock;
  KeyState Keys;
  SdlJoystick Joystick;
  SdlEventLoop Application;
  std::unique_ptr<SdlGameWindow> Window;
  std::unique_ptr<AudioDevice> Device;
  MixerAudioSink MovieSound;
  FfmpegMovieSystem Movies;
  std::unique_ptr<FreeTypeGlyphRenderer> Glyphs;
  ElfResources ProgramResources;
};

}  // namespace kestrel

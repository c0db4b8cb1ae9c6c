/*
 * Creates the platform objects the game runs on, wires them together in the constructor and lets
 * Services lend them out as one bundle of references and pointers, keeping their ownership here.
 */
#include "scenes/KestrelPlatform.h"

#include "platform/MidiOut.h"

namespace kestrel {

// Members are built in the order the header declares them, whatever the order of this list. Clock,
// Keys and Joystick have to stand before Application there, and Device and Window before
// MovieSound and Movies, which take them as arguments.
TKestrelPlatform::TKestrelPlatform(const Environment& environment, const std::filesystem::path& resourceFile,
                                   std::unique_ptr<SdlGameWindow> window)
    : GameFiles(CodePage::FromEnvironment(environment), environment),
      GameRegistry(Registry::DefaultFolder(environment)),
      Application(Clock, &Keys, &Joystick),
      Window(window ? std::move(window) : std::make_unique<SdlGameWindow>()),
      Device(AudioDevice::Open()),
      MovieSound(*Device),
      Movies(Clock, *Window, &MovieSound),
      Glyphs(FreeTypeGlyphRenderer::FromEnvironment(environment)),
      ProgramResources(resourceFile) {}

TKestrelServices TKestrelPlatform::Services(std::filesystem::path programPath, std::vector<std::string> words,
                                            MessageBox& messages) {
  TSoundServices sound;
  sound.clock = &Clock;
  sound.timers = &Application;
  sound.device = Device.get();
  // Runs later and reaches Device through this, so the platform object has to outlive the returned
  // services; the same holds for the pointers and references beside it.
  sound.openMidiOut = [this] { return OpenSynthMidiOut(*Device); };
  return TKestrelServices{.ProgramPath = std::move(programPath),
                          .Words = std::move(words),
                          .GameClock = Clock,
                          .Application = Application,
                          .Window = *Window,
                          .Messages = messages,
                          .Movies = &Movies,
                          .Keys = Keys,
                          .GameJoystick = Joystick,
                          .GameFiles = GameFiles,
                          .GameRegistry = GameRegistry,
                          .Sound = std::move(sound),
                          .Glyphs = *Glyphs,
                          .ProgramResources = ProgramResources,
                          .Random = nullptr,
                          .Scenes = nullptr,
                          .OnFormCreate = nullptr};
}

}  // namespace kestrel

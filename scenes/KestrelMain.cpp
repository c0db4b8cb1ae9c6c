// The program Kestrel: makes the real platform services and runs the game from its folder.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/GameWindow.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "platform/MidiOut.h"
#include "platform/MovieSound.h"
#include "platform/MoviePlayer.h"
#include "platform/Registry.h"
#include "scenes/GameMain.h"

using namespace kestrel;

int main(int argc, char** argv) {
  SetProgramPath(argc > 0 ? argv[0] : "Kestrel");
  SdlMessageBox messages;
  try {
    const Environment environment = ProcessEnvironment();
    Files files(CodePage::FromEnvironment(environment), environment);
    Registry registry(Registry::DefaultFolder(environment));
    SystemClock clock;
    KeyState keys;
    SdlJoystick joystick;
    SdlEventLoop application(clock, &keys, &joystick);
    SdlGameWindow window;
    std::unique_ptr<AudioDevice> device = AudioDevice::Open();
    MixerAudioSink movieSound(*device);
    FfmpegMovieSystem movies(clock, window, &movieSound);

    TSoundServices sound;
    sound.clock = &clock;
    sound.timers = &application;
    sound.device = device.get();
    sound.openMidiOut = [&device] { return OpenSynthMidiOut(*device); };

    TKestrelServices services{
        .ProgramPath = ProgramPath(),
        .Words = std::vector<std::string>(argv + std::min(argc, 1), argv + argc),
        .GameClock = clock,
        .Application = application,
        .Window = window,
        .Messages = messages,
        .Movies = &movies,
        .Keys = keys,
        .GameJoystick = joystick,
        .GameFiles = files,
        .GameRegistry = registry,
        .Sound = sound,
        .Random = nullptr,
        .Scenes = nullptr,
        .OnFormCreate = nullptr,
    };
    return RunKestrel(services);
  } catch (...) {
    ReportStartError(messages, ProgramPath(), std::current_exception());
    return 1;
  }
}

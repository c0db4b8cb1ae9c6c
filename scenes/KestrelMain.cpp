// The program Kestrel: makes the real platform services and runs the game from its folder.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/Environment.h"
#include "platform/MessageBox.h"
#include "scenes/GameMain.h"
#include "scenes/KestrelPlatform.h"

using namespace kestrel;

int main(int argc, char** argv) {
  SetProgramPath(argc > 0 ? argv[0] : "Kestrel");
  // Its own texts are English; its event loop ends it on SIGTERM.
  SdlMessageBox messages({"OK", "Yes", "No"}, OnTerminate::QuitTheLoop);
  try {
    TKestrelPlatform platform(ProcessEnvironment(), ProgramPath());
    TKestrelServices services =
        platform.Services(ProgramPath(), std::vector<std::string>(argv + std::min(argc, 1), argv + argc), messages);
    return RunKestrel(services);
  } catch (...) {
    ReportStartError(messages, ProgramPath(), std::current_exception());
    return 1;
  }
}

// The game's launcher.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tools/common/JobRegister.h"
#include "tools/common/MessageLabels.h"
#include "tools/launcher/Launcher.h"

// Builds the platform services as locals, passes them to RunLauncher and returns its exit code.
// The declaration order matters: windows takes loop, and shell takes messages, so each must exist
// first, and destruction in reverse order lets the users go before what they use. A std::exception
// from the setup or the run is printed to stderr and gives exit code 1.
int main(int argc, char** argv) {
  using namespace kestrel;
  SetProgramPath(argv[0]);
  try {
    const Environment environment = ProcessEnvironment();
    SystemClock clock;
    SdlEventLoop loop(clock, nullptr, nullptr);
    SdlSkinWindowSystem windows(loop);
    FreeTypeTextRenderer text;
    SdlMessageBox messages(ToolMessageLabels(), OnTerminate::QuitTheLoop);
    SystemShell shell(environment, messages);
    Registry registry(Registry::DefaultFolder(environment));
    const Files files(CodePage(1252), environment);
    LauncherServices services{loop,     windows, text,  messages, shell, registry, clock,
                              [] { return std::make_unique<CurlDownload>(); }, files.PrivateTempFolder(),
                              DefaultJobsFolder(environment)};
    return RunLauncher(std::vector<std::string>(argv + 1, argv + argc), services, ProgramResources());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Launcher: %s\n", e.what());
    return 1;
  }
}

// The game's installer.
#include <cstdio>
#include <exception>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "tools/common/JobRegister.h"
#include "tools/common/MessageLabels.h"
#include "tools/installer/Installer.h"

// The services are locals built in the order they need one another: the windows take the loop, and
// the shell takes the message box. They live until RunInstaller has returned and are then
// destroyed in reverse order.
int main(int argc, char** argv) {
  using namespace kestrel;
  SetProgramPath(argc > 0 ? argv[0] : "");
  // The try also covers building the services, so a standard exception thrown there is printed too
  // and gives exit code 1.
  try {
    const Environment environment = ProcessEnvironment();
    SystemClock clock;
    SdlEventLoop loop(clock, nullptr, nullptr);
    SdlSkinWindowSystem windows(loop);
    FreeTypeTextRenderer text;
    SdlMessageBox messages(ToolMessageLabels(), OnTerminate::QuitTheLoop);
    messages.ShowOtherThreadsThrough(&loop);  // the job's copy failures
    SystemShell shell(environment, messages);
    Registry registry(Registry::DefaultFolder(environment));
    const ElfResources resources = ProgramResources();
    InstallerServices services{loop,     windows,  text, messages, shell, registry, resources,
                               DefaultJobsFolder(environment)};
    return RunInstaller(services, HomeFolder(environment));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Installer: %s\n", e.what());
    return 1;
  }
}

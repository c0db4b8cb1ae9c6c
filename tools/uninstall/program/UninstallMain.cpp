// Uninstall: without "-Run", writes its inner copy (resource 102) to the private temporary folder
// and starts it with "-Run"; with "-Run", uninstalls the game.
#include <algorithm>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "tools/common/ConfigRecords.h"
#include "tools/common/JobRegister.h"
#include "tools/common/MessageLabels.h"
#include "tools/uninstall/Uninstall.h"

int main(int argc, char** argv) {
  using namespace kestrel;
  SetProgramPath(argc > 0 ? argv[0] : "");
  const Environment environment = ProcessEnvironment();
  // No event loop: SIGTERM ends it at once and answers none of its questions.
  SdlMessageBox messages(ToolMessageLabels(), OnTerminate::EndProgram);
  SystemShell shell(environment, messages);
  const bool run = std::any_of(argv + 1, argv + argc, [](const char* word) { return std::string_view(word) == "-Run"; });
  if (!run) {
    try {
      const std::vector<uint8_t> inner = LoadResourceBlock(ProgramResources(), 102, "FILE");
      const Files files(CodePage(1252), environment);
      return StartInnerUninstall(inner, files.PrivateTempFolder(), shell);
    } catch (const Exception&) {
      return 1;
    }
  }
  try {
    Registry registry(Registry::DefaultFolder(environment));
    RunUninstall({registry, shell, messages, DefaultJobsFolder(environment)});
  } catch (const Exception& e) {
    messages.Show(e.Message(), "Skyforge Uninstall", MessageIcon::Error);
    return 1;
  }
  return 0;
}

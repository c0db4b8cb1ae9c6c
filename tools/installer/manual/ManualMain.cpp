// The game's manual: opens the manual page that lies beside the program in the user's browser.
#include "platform/Files.h"
#include "platform/Shell.h"
#include "tools/common/MessageLabels.h"

int main(int argc, char** argv) {
  using namespace kestrel;
  SetProgramPath(argc > 0 ? argv[0] : "");
  SdlMessageBox messages(ToolMessageLabels(), OnTerminate::EndProgram);
  SystemShell shell(ProcessEnvironment(), messages);
  return shell.OpenDocument((ProgramFolder() / "Manuel.html").string()) ? 0 : 1;
}

// Where the running program puts its save files: beside itself, or, when the program file or its
// folder cannot be written, in a folder named after the game folder inside the user's documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamestate/SaveData.h"
#include "scenes/GameMain.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/KestrelHarness.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TKestrelHarness;

TEST(SaveFolder, SlotThreeLiesBesideAWritableProgramElseInTheDocumentsSubfolder) {
  enum Lock { kNone, kProgram, kFolder };
  for (const Lock lock : {kNone, kProgram, kFolder}) {
    SCOPED_TRACE(lock);
    test::TempDir dir;
    const fs::path folder = dir / "Game";
    test::WriteSmallestGame(folder);
    const fs::path program = folder / "Kestrel";
    test::WriteFileBytes(program, "program");
    if (lock == kProgram) fs::permissions(program, fs::perms::owner_read, fs::perm_options::replace);
    if (lock == kFolder) {
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    }

    TKestrelHarness run(program);
    std::string name;
    run.OnWait = [&](int64_t wait) {
      if (wait != 1) return;
      name = run.Game->SaveData->SaveFileName(3);
      run.Game->SaveData->SaveSlot(3);
    };
    run.CloseAt(2);
    run.Run();
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);

    const fs::path documents = run.Scratch / "home" / "Game" / "Save03.lsd";
    const fs::path expected = lock == kNone ? folder / "Save03.lsd" : documents;
    EXPECT_EQ(fs::path(name), expected);
    EXPECT_TRUE(fs::is_regular_file(expected));
    EXPECT_EQ(fs::exists(documents), lock != kNone);
    EXPECT_EQ(fs::exists(folder / "Save03.lsd"), lock == kNone);
  }
}

}  // namespace
}  // namespace kestrel

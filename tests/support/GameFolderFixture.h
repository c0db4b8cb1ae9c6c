#pragma once
// A game folder in a temporary folder, with the file service and the game folder in force and a
// private temporary folder of its own.
#include <gtest/gtest.h>

#include "database/Folders.h"
#include "platform/Files.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

class GameFolderTest : public testing::Test {
protected:
  GameFolderTest()
      : files_(CodePage(1252), FixedEnvironment({{"XDG_RUNTIME_DIR", (dir_ / "run").string()}})),
        unit_(files_),
        game_((dir_ / "Game")) {
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::create_directories(dir_ / "Game");
    GameFolder = (dir_ / "Game").string() + "/";
  }
  ~GameFolderTest() override { GameFolder.clear(); }

  std::filesystem::path GamePath(std::string_view relative) const { return dir_ / "Game" / relative; }

  TempDir dir_;
  Files files_;
  TFolderUnit unit_;
  TGameFolderWriter game_;
};

}  // namespace kestrel::test

#pragma once
// Windows on fakes, for benchmarks and fuzz targets: the fake game services in one code page over an
// empty game folder, a system state and the scene services on them.
#include <memory>

#include "database/Folders.h"
#include "gamestate/LGD_System.h"
#include "platform/Files.h"
#include "scenes/LS_Base.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/TempDir.h"

namespace kestrel::test {

struct TWindowServices {
  explicit TWindowServices(int codePage = 1252) : files(CodePage(1252), FixedEnvironment({})), unit(files) {
    GameFolder = folder.Path().string() + "/";
    fake.GameCodePage = CodePage(codePage);
    system = std::make_unique<TLcfgSystem>(fake.Services);
    services = std::make_unique<TSceneServices>(TSceneServices{fake.Services, *system, nullptr});
  }
  ~TWindowServices() { GameFolder.clear(); }
  TWindowServices(const TWindowServices&) = delete;
  TWindowServices& operator=(const TWindowServices&) = delete;

  TempDir folder;
  Files files;
  TFolderUnit unit;
  TFakeGameServices fake;
  std::unique_ptr<TLcfgSystem> system;
  std::unique_ptr<TSceneServices> services;
};

}  // namespace kestrel::test

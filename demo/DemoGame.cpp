#include "demo/DemoGame.h"

#include "tests/support/GameFolderWriter.h"

namespace kestrel::demo {

namespace {

// Lower tiles of the demo's tile set picture, by their place in it.
constexpr int32_t kGrass = kFirstLowerTile;
constexpr int32_t kPath = kFirstLowerTile + 1;
constexpr int32_t kFlowers = kFirstLowerTile + 2;
constexpr int32_t kStone = kFirstLowerTile + 3;
// Upper tiles: 0 is empty, 1 a tree, 2 a bush.
constexpr int32_t kNoUpper = kFirstUpperTile;
constexpr int32_t kTree = kFirstUpperTile + 1;
constexpr int32_t kBush = kFirstUpperTile + 2;

void SetSound(TLcfSound& sound, const char* name) {
  sound.Name = name;
  sound.Volume = 80;
}

void WriteDataBase(TLcfDataBase& database) {
  TLcfSystem& system = database.LcfSystem;
  system.SystemGraphic = "System";
  system.System2Graphic = "System2";
  system.TitlePicture = "Title";
  system.TitleMusic.Name = "Theme";
  system.TitleMusic.Volume = 90;
  SetSound(system.CursorSound, "Cursor");
  SetSound(system.DecisionSound, "Decision");
  SetSound(system.CancelSound, "Cancel");
  SetSound(system.BuzzerSound, "Buzzer");

  TLcfChipSetItem* meadow = database.LcfChipSet.GetOrCreate(1);
  meadow->Name = "Meadow";
  meadow->Graphic = "Meadow";
  // Trees and bushes stop the party; the empty upper tile lets it pass.
  meadow->UpperPassage[1] = 0;
  meadow->UpperPassage[2] = 0;

  TLcfPlayerItem* hero = database.LcfPlayer.GetOrCreate(1);
  hero->Name = "Wren";
  hero->SpriteName = "Wren";
  hero->FaceName = "Wren";
}

void WriteMeadow(TLcfMap& map) {
  map.ChipSetId = 1;
  map.Width = 20;
  map.Height = 15;
  map.LowerLayer.Resize(20, 15);
  map.UpperLayer.Resize(20, 15);
  for (int32_t y = 0; y < 15; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      int32_t lower = (x * 7 + y * 3) % 11 == 0 ? kFlowers : kGrass;
      if (y == 7 || x == 10) lower = kPath;
      if (y == 7 && x == 10) lower = kStone;
      map.LowerLayer.SetTile(x, y, lower);
      const bool border = x == 0 || y == 0 || x == 19 || y == 14;
      map.UpperLayer.SetTile(x, y, border && lower != kPath ? kTree : ((x * 5 + y) % 17 == 3 ? kBush : kNoUpper));
    }
  }
}

}  // namespace

void WriteDemoGame(const std::filesystem::path& folder) {
  test::TGameFolderWriter game(folder);
  WriteDataBase(game.Database);
  WriteMeadow(game.AddMap(1));
  game.MapTree.GetOrCreate(1)->Name = "Meadow";
  game.SetStart(1, 10, 7);
  game.SetIni("FullPackageFlag", "1");
  game.SetIni("GameTitle", kDemoTitle);
  game.Write();
}

}  // namespace kestrel::demo
